/*
 * Puts the interpreter and the process-wide switches it reads into a known state around each test,
 * runs lists from game memory, and turns the recorder's output into values a test can compare.
 * Setup must attach the recorder before a list runs. The log of calls and the stored vertex
 * batches are read side by side, so a test that clears one must clear the other.
 */
#include "tests/renderer/interpreter/handlers_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/interp/screen.h"
#include "renderer/depth_record.h"
#include "renderer/zp2_hooks.h"
#include "tests/renderer/interpreter/interpreter_fixture.h"

namespace zp2test {

void HandlersFixture::SetUp() {
    in.mRapi = &rec;
    // These are globals that outlive a fixture, so a value left by an earlier test would otherwise
    // change this one.
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2MemReplace = nullptr;
    Fast::gZp2WidePerspective = false;
    Fast::gZp2DepthSpotCount = -1;
    Fast::Zp2DepthReset();
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex2);
    float id[4][4] = {};
    for (int i = 0; i < 4; ++i) id[i][i] = 1;
    std::memcpy(in.mRsp.P_matrix, id, sizeof id);
    std::memcpy(in.mRsp.MP_matrix, id, sizeof id);
    std::memcpy(in.mRsp.modelview_matrix_stack[0], id, sizeof id);
    in.mRsp.geometry_mode = 0;
    // The value is selector 4 in the last colour slot, 4 << 13, and in the last alpha slot, 4 << 9
    // << 16.
    in.mRdp.mState.combine_mode = 0x8008000;  // shade
}

void HandlersFixture::TearDown() {
    Fast::gZp2VtxSnap = 0;
    Fast::gZp2MemReplace = nullptr;
    Fast::gZp2WidePerspective = false;
    Fast::gfx_set_target_ucode(Fast::ucode_f3dex2);
}

// The list is taken by value, so the added end command does not reach the caller's copy.
size_t HandlersFixture::Run(DisplayList list) { return RunList(list.End().Place(kList).Host()); }

void HandlersFixture::Vtx(int i, float x, float y) {
    Fast::LoadedVertex& p = in.mRsp.loaded_vertices[i];
    p = {};
    p.x = x, p.y = y, p.w = 1;
    p.color = {255, 255, 255, 255};
}

// Walks the log and takes the next batch for each DrawTriangles line; at() throws if the log names
// more draws than there are batches.
std::vector<float> HandlersFixture::DrawnX() {
    in.Flush();
    std::vector<float> xs;
    size_t batch = 0;
    for (const std::string& line : *rec.calls) {
        size_t floats = 0, tris = 0;
        if (std::sscanf(line.c_str(), "DrawTriangles %zu %zu", &floats, &tris) != 2) continue;
        // Every vertex of a batch has the same number of floats, x first.
        const std::vector<float>& b = rec.batches.at(batch++);
        // For "DrawTriangles 36 2" this is 36 / 6 = 6, so x is read at 0, 6, 12 and so on.
        const size_t stride = floats / (3 * tris);
        for (size_t v = 0; v < 3 * tris; ++v) xs.push_back(b[v * stride]);
    }
    return xs;
}

size_t HandlersFixture::Count(const std::string& prefix) const {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    return size_t(std::count_if(rec.calls->begin(), rec.calls->end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

std::vector<std::string> HandlersFixture::Lines(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> out;
    for (const std::string& line : *rec.calls)
        for (const std::string& p : prefixes)
            if (line.rfind(p, 0) == 0) {
                out.push_back(line);
                // A line that fits two prefixes is still listed once.
                break;
            }
    return out;
}

}  // namespace zp2test
