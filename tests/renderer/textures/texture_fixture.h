// An interpreter on the recording back end with the texture import's state
// reset, and texture loads built through the RDP's own commands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "renderer/interpreter/interpreter.h"
#include "tests/portkit/core/log_capture.h"
#include "tests/support/recording_gfx.h"

namespace zp2test {

// A tile's clamp/mirror modes: wrap needs a mask (an unmasked wrap is stored as clamp).
enum class Wrap { Clamp, Repeat };

struct TextureFixture : ::testing::Test {
    void SetUp() override;
    void TearDown() override;

    // A block load of width x height texels at addr into TMEM (word address
    // tmem), with tile `tile` showing tileW x tileH of them.
    void Block(uint8_t fmt, uint8_t siz, uint32_t width, uint32_t height, const void* addr, int tile = 0,
               uint32_t tmem = 0, uint32_t palette = 0, Wrap wrap = Wrap::Repeat, uint32_t tileW = 0,
               uint32_t tileH = 0);
    // A rectangle load of texels (x0, y0)-(x1, y1) from an image `imageWidth` texels wide.
    void Rect(uint8_t fmt, uint8_t siz, uint32_t imageWidth, const void* addr, uint32_t x0, uint32_t y0, uint32_t x1,
              uint32_t y1, int tile = 0);
    // Loads 256 palette entries (512 big-endian bytes) into both halves.
    void Palette(const void* entries);
    void Tlut(uint32_t type) { in.mRdp.GfxDpSetOtherMode(type, 0); }
    void Import(int unit = 0, int tile = 0) { in.ImportTexture(unit, tile, false); }
    size_t Count(const std::string& call) const;
    const Fast::TextureCacheValue* Entry(int unit = 0) const {
        return in.mRenderingTextures[unit] ? &in.mRenderingTextures[unit]->second : nullptr;
    }

    RecordingRenderingAPI rec;
    Fast::Interpreter in;
    std::unique_ptr<KitLogCapture> log;
};

// Texels of an upload, as R, G, B, A quadruples.
std::vector<uint8_t> Texel(const RecordingRenderingAPI::Upload& up, uint32_t x, uint32_t y);

}  // namespace zp2test
