// The device calls as the game makes them, in a binary linked like the game
// (its buffers lie below 4 GB, as the game's 32-bit addresses need).
#include <gtest/gtest.h>

#include <cstring>

#include "port/romdata/image.h"
#include "port/ultra/devices.h"
#include "port/ultra/ultra64.h"
#include "tests/support/recording_audio.h"
#include "zp2_data.h"

namespace {

uint32_t Addr(const void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

TEST(DeviceCalls, SystemInitialisationSaysNtsc) {
    D_80000300 = 0;
    func_8007C9E8();
    EXPECT_EQ(D_80000300, 1u);
}

TEST(DeviceCalls, AudioHeapSetUpWritesItsFourWords) {
    static uint32_t heap[5] = {9, 9, 9, 9, 9};
    func_8007DAD8(Addr(heap), 0x80300000, 0x20000);
    EXPECT_EQ(heap[0], 0x80300000u);  // base
    EXPECT_EQ(heap[1], 0x80300000u);  // current
    EXPECT_EQ(heap[2], 0x20000u);     // length
    EXPECT_EQ(heap[3], 0u);           // count
    EXPECT_EQ(heap[4], 9u);
}

TEST(DeviceCalls, ControllerInitialisationWithTheStandInInput) {
    static uint8_t pattern = 0xFF;
    static ContStatus status[4];
    std::memset(status, 0x55, sizeof status);
    EXPECT_EQ(func_80088048(0, Addr(&pattern), Addr(status)), 0);
    EXPECT_EQ(pattern, 1u);  // one port until the input layer is written
    EXPECT_EQ(status[0].type, 5u);
    EXPECT_EQ(status[0].status, 1u);
    EXPECT_EQ(status[1].error, 8u);
}

TEST(DeviceCalls, CartridgeReadFromTheLoadedImage) {
    std::vector<uint8_t> rom(64);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(0x40 + i);
    Zp2InstallImage(std::move(rom), Image{});
    static uint8_t dst[32];
    std::memset(dst, 0, sizeof dst);
    EXPECT_EQ(func_8008E518(0, 0, 0, 0xB0000038, Addr(dst), 16, 0), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], i < 8 ? 0x40 + 0x38 + i : 0) << i;  // cut at the end
    std::memset(dst, 0, sizeof dst);
    func_8008E518(0, 0, 1, 0xB0000000, Addr(dst), 16, 0);  // a write copies nothing
    EXPECT_EQ(dst[0], 0);
    // A start past the end copies nothing, and the message still arrives.
    static uint32_t queue[6], messages[4], block[8], got;
    func_8007BCD8(Addr(queue), Addr(messages), 4);
    dst[0] = 0xEE;
    EXPECT_EQ(func_8008E518(Addr(block), 0, 0, 0xB0000040, Addr(dst), 16, Addr(queue)), 0);
    EXPECT_EQ(dst[0], 0xEE);
    ASSERT_EQ(func_8007CD08(Addr(queue), Addr(&got), 0), 0);
    EXPECT_EQ(got, Addr(block));
    Zp2InstallImage({}, Image{});
}

TEST(DeviceCalls, OnlyTheAudioLengthRegisterIsServed) {
    zp2test::RecordingAudioPlayer player;
    EXPECT_EQ(zp2_io_read32(0xA4500004), 0u);  // nothing queued
    EXPECT_EQ(zp2_io_read32(0xA4400010), 0u);
    player.alsoQueued = 2048;  // one period beyond the one being played
    EXPECT_EQ(zp2_io_read32(0xA4500004), 4096u);
    EXPECT_EQ(zp2_io_read32(0xA4400010), 0u);
    EXPECT_EQ(zp2_io_read32(0xA4500000), 0u);
    EXPECT_EQ(func_8007D688(0x80123456), 0x80123456u);
    EXPECT_EQ(func_800866E8(22050), 22050);
}

}  // namespace
