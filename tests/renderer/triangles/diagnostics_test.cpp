// The triangle path's diagnostics: textures watched on screen (ZP2_WATCH),
// render states audited (ZP2_AUDIT) and the triangle log. The switches are
// read once, so those cases run in children; textures sit in game memory so
// that their N64 addresses are known.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "port/romdata/romdata.h"
#include "renderer/interpreter/interpreter.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_gfx.h"

namespace {

// Puts triangles and textures straight into the interpreter and checks what it leaves in the watch
// table, the audit table and the triangle log. A case builds a Scene, fills slots with Texture and
// vertices with Place, then submits with Tri; both stay set until overwritten, so repeated Tri
// calls send the same triangle. The watch and audit cases run in a child and report through its
// exit code and error output. The log cases set the log pointer themselves, so they run in the
// test's own process.
struct Scene {
    Scene() {
        in.mRapi = &rec;
        in.mRdp.mState.combine_mode = 0x8008000;  // shade
        // This global outlives a Scene, so a record run left on by an earlier case in the same
        // process is switched off here.
        Fast::gZp2VtxSnap = 0;
    }
    // Vertices 0, 1, 2 at (x, y) offsets in clip space, w given.
    void Place(float x, float y, float w = 1) {
        const float xy[3][2] = {{0, 0}, {0.5f, 0}, {0, 0.5f}};
        for (int i = 0; i < 3; ++i) {
            Fast::LoadedVertex& v = in.mRsp.loaded_vertices[i];
            v = {};
            // Multiplying by w cancels the later division, so the triangle projects to the same
            // spot for any w but 0. Place(0.25, -0.5, 2) stores vertex 1 as (1.5, -1, 2), which
            // projects to (0.75, -0.5).
            v.x = (x + xy[i][0]) * w, v.y = (y + xy[i][1]) * w, v.w = w;
            v.color = {255, 255, 255, 0x80};
        }
    }
    void Texture(int slot, uint32_t n64) {
        // The slot holds a host pointer, which the diagnostics turn back into the N64 address that
        // the cases compare.
        in.mRdp.mState.loaded_texture[slot].addr = static_cast<const uint8_t*>(zp2_n64_to_pc(n64));
        in.mRdp.mState.loaded_texture[slot].size_bytes = 64;
    }
    void Tri() {
        in.MarkTriangleStateStale();  // the state is set directly, not by commands
        in.GfxSpTri1(0, 1, 2, false);
    }
    zp2test::RecordingRenderingAPI rec;
    Fast::Interpreter in;
};

// Runs fn in a child whose environment has the switch set to 1. The value fn returns becomes the
// exit code, so 0 means that it passed.
zp2test::ChildResult WithSwitch(const char* name, const std::function<int()>& fn) {
    zp2test::ChildOptions options;
    options.env = {{name, "1"}};
    return zp2test::RunInChild(fn, options);
}

TEST(TriangleDiagnostics, WatchCountsTexturesOfTrianglesOnScreen) {
    const auto r = WithSwitch("ZP2_WATCH", [] {
        Scene s;
        s.Texture(0, 0x80100000);
        s.Place(0, 0);
        s.Tri();
        s.Tri();
        // The size is checked before the lookup below because subscripting a map adds an entry for
        // a missing key.
        CHILD_EXPECT_EQ(g_zp2_watch_now.size(), 1);
        CHILD_EXPECT_EQ(g_zp2_watch_now[0x80100000], 2);
        // All three vertices off screen: right of it, above it, behind the eye.
        for (auto [x, y, w] : {std::tuple{1.5f, 0.0f, 1.0f}, {0.0f, 1.5f, 1.0f}, {0.0f, 0.0f, -1.0f}}) {
            // With w -1 the vertices project to the same points as Place(0, 0) gives, so only the
            // sign of w can keep that triangle out of the count.
            s.Place(x, y, w);
            s.Tri();
        }
        CHILD_EXPECT_EQ(g_zp2_watch_now[0x80100000], 2);
        // One vertex on screen is enough.
        s.Place(0.9f, 0);
        s.Tri();
        CHILD_EXPECT_EQ(g_zp2_watch_now[0x80100000], 3);
        // Only the first slot is watched, and only in drawing runs.
        s.Texture(0, 0);
        // An empty slot 0 leaves slot 1 as the only texture of the next triangle.
        s.in.mRdp.mState.loaded_texture[0].addr = nullptr;
        s.Texture(1, 0x80100800);
        s.Place(0, 0);
        s.Tri();
        s.Texture(0, 0x80100400);
        // Slot 0 now has a new address and the triangle is on screen, so only the record run keeps
        // a second entry out of the table.
        Fast::gZp2VtxSnap = 1;
        s.Tri();
        CHILD_EXPECT_EQ(g_zp2_watch_now.size(), 1);
        // A texture outside game memory is known by its host address's low half.
        Fast::gZp2VtxSnap = 0;
        auto host = std::make_unique<uint8_t[]>(64);
        s.in.mRdp.mState.loaded_texture[0].addr = host.get();
        s.Tri();
        CHILD_EXPECT_EQ(g_zp2_watch_now[uint32_t(reinterpret_cast<uintptr_t>(host.get()))], 1);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TriangleDiagnostics, WithoutTheSwitchNothingIsWatchedOrAudited) {
    zp2test::ChildOptions options;
    // A child would otherwise inherit switches set in the environment of whoever runs the tests.
    options.unsetEnv = {"ZP2_WATCH", "ZP2_AUDIT"};
    const auto r = zp2test::RunInChild(
        [] {
            Scene s;
            s.Texture(0, 0x80100000);
            s.Place(0, 0);
            s.Tri();
            CHILD_EXPECT(g_zp2_watch_now.empty());
            CHILD_EXPECT(g_zp2_audit_states.empty());
            return 0;
        },
        options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(TriangleDiagnostics, AuditKeepsEachRenderStatesFirstUse) {
    const auto r = WithSwitch("ZP2_AUDIT", [] {
        Scene s;
        s.Texture(0, 0x80100000);
        s.Texture(1, 0x80100800);
        s.in.mRdp.mState.texture_tile[1].uls = 8;  // s runs backwards on the second tile
        // The two triangles share one render state but come from different commands, so the entry
        // shows whether the first command is kept.
        g_zp2_last_cmd = zp2_n64_to_pc(0x80200010);
        s.Place(0, 0);
        s.Tri();
        g_zp2_last_cmd = zp2_n64_to_pc(0x80200018);
        s.Tri();
        CHILD_EXPECT_EQ(g_zp2_audit_states.size(), 1);
        const auto& [text, state] = *g_zp2_audit_states.begin();
        const std::string want =
            "cc 0000000008008000 omh 00000000 oml 00000000 geo 00000000"
            " | t0 fmt 0 siz 0 cm 0/0 mask 0/0 shift 0/0 line 0 tmem 0 pal 0 neg 0"
            " | t1 fmt 0 siz 0 cm 0/0 mask 0/0 shift 0/0 line 0 tmem 0 pal 0 neg 1";
        // The text is printed because the parent appends the child's error output to its failure
        // message.
        if (text != want) {
            std::fprintf(stderr, "state text: %s\n", text.c_str());
            return 1;
        }
        CHILD_EXPECT_EQ(state.triangles, 2);
        CHILD_EXPECT_EQ(state.tex0, 0x80100000);
        CHILD_EXPECT_EQ(state.tex1, 0x80100800);
        CHILD_EXPECT_EQ(state.command, 0x80200010);
        // Another combine mode is another state; a record run audits nothing.
        s.in.mRdp.mState.combine_mode = 0x8008001;
        s.Tri();
        Fast::gZp2VtxSnap = 1;
        s.in.mRdp.mState.combine_mode = 0x8008002;
        s.Tri();
        CHILD_EXPECT_EQ(g_zp2_audit_states.size(), 2);
        // The first state is still at the front, since its text with 8008000 sorts before the one
        // with 8008001.
        CHILD_EXPECT_EQ(g_zp2_audit_states.begin()->second.triangles, 2);
        return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Reads the log back from its start, wherever writing left the position. The character is held in
// an int so that EOF stays distinct from every byte.
std::string Contents(FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
    return text;
}

TEST(TriangleDiagnostics, TheLogHasAVertexLineForEachDrawnTriangle) {
    Scene s;
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    g_zp2_tri_log = log;
    s.Texture(0, 0x80100000);
    s.in.mRdp.mState.other_mode_h = 0x00102000;
    s.Place(0.25f, -0.5f, 2);
    s.Tri();
    // The record run adds no line, so three submissions leave two lines.
    Fast::gZp2VtxSnap = 1;
    s.Tri();
    Fast::gZp2VtxSnap = 0;
    // A vertex with w 0 cannot be projected. The log prints it as 0.00 0.00 and still writes the
    // line.
    s.in.mRsp.loaded_vertices[0].w = 0;
    s.Tri();
    // The log pointer is global and has to be cleared before the file is closed, or later
    // triangles would write to a closed file.
    g_zp2_tri_log = nullptr;
    EXPECT_EQ(Contents(log),
              "        tri (0.25 -0.50 w2 uv 0 0) (0.75 -0.50 w2 uv 0 0) (0.25 0.00 w2 uv 0 0)"
              " tex 80100000 00000000 om 00102000 00000000 a 808080\n"
              "        tri (0.00 0.00 w0 uv 0 0) (0.75 -0.50 w2 uv 0 0) (0.25 0.00 w2 uv 0 0)"
              " tex 80100000 00000000 om 00102000 00000000 a 808080\n");
    std::fclose(log);
}

TEST(TriangleDiagnostics, TheLogSaysEachTexturesSize) {
    Scene s;
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    g_zp2_tri_log = log;
    Fast::RdpState& rdp = s.in.mRdp.mState;
    rdp.combine_mode = 0x2002000;  // texel 0
    Fast::LoadedTexture& slot = rdp.loaded_texture[0];
    slot.addr = static_cast<const uint8_t*>(zp2_n64_to_pc(0x80100000));
    slot.line_size_bytes = slot.full_image_line_size_bytes = 64;
    slot.size_bytes = slot.orig_size_bytes = 64 * 16;
    Fast::TileDescriptor& td = rdp.texture_tile[0];
    // At 16 bits a texel, 64 bytes make a line of 32 texels, and 64 * 16 bytes make 16 lines. The
    // tile agrees: its corners are inclusive and in quarter texels, so 31 * 4 and 15 * 4 also give
    // 32 x 16.
    td.siz = 2;
    td.line_size_bytes = 64;
    td.lrs = 31 * 4;
    td.lrt = 15 * 4;
    s.Place(0, 0);
    s.Tri();
    g_zp2_tri_log = nullptr;
    const std::string text = Contents(log);
    EXPECT_NE(text.find("\n        texsize 0 tile 0: 32 x 16 (tile 32 x 16)\n"), std::string::npos) << text;
    std::fclose(log);
}

}  // namespace
