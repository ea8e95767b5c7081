// The game's screenshot command writes a PNG of the presented frame. The file is
// checked with checks of its own (the system's CRC32, a separate Adler-32), so a
// fault in the bench's encoder cannot hide behind itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/standin_layout.h"
#include "harness/game_process.h"

namespace kestrovan::bench {
namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t SystemCrc32(const uint8_t* data, size_t size) {
  using RtlCrc = DWORD(WINAPI*)(DWORD, const BYTE*, INT);
  static const auto crc = reinterpret_cast<RtlCrc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlComputeCrc32")));
  return crc != nullptr ? crc(0, data, static_cast<INT>(size)) : 0;
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// Splits the file into chunks, checking each CRC; empty on any fault.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<Chunk> chunks;
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0) return {};
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = Be32(&png[at]);
    if (at + 12 + length > png.size()) return {};
    const uint8_t* typeAndData = &png[at + 4];
    if (SystemCrc32(typeAndData, 4 + length) != Be32(typeAndData + 4 + length)) return {};
    chunks.push_back({std::string(reinterpret_cast<const char*>(typeAndData), 4),
                      std::vector<uint8_t>(typeAndData + 4, typeAndData + 4 + length)});
    at += 12 + length;
  }
  return at == png.size() ? chunks : std::vector<Chunk>{};
}

// The raw scanlines of a zlib stream made of stored blocks; false on any fault.
bool Inflate(const std::vector<uint8_t>& zlib, std::vector<uint8_t>* raw) {
  if (zlib.size() < 6 || (zlib[0] & 0x0F) != 8 || ((zlib[0] << 8) | zlib[1]) % 31 != 0) return false;
  size_t at = 2;
  bool last = false;
  while (!last) {
    if (at + 5 > zlib.size() || (zlib[at] & 0x06) != 0) return false;  // only stored blocks
    last = zlib[at] & 1;
    const uint16_t len = zlib[at + 1] | zlib[at + 2] << 8;
    const uint16_t nlen = zlib[at + 3] | zlib[at + 4] << 8;
    if (static_cast<uint16_t>(~nlen) != len || at + 5 + len > zlib.size()) return false;
    raw->insert(raw->end(), zlib.begin() + at + 5, zlib.begin() + at + 5 + len);
    at += 5 + len;
  }
  if (at + 4 != zlib.size()) return false;
  uint32_t a = 1, b = 0;
  for (uint8_t byte : *raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return ((b << 16) | a) == Be32(&zlib[at]);
}

struct SizeCase {
  int width;
  int height;
};
class Screenshot : public testing::TestWithParam<SizeCase> {};

TEST_P(Screenshot, IsAValidPngOfThePresentedFrame) {
  const SizeCase size = GetParam();
  GameProcess game;
  GameOptions options;
  options.width = size.width;
  options.height = size.height;
  ASSERT_TRUE(game.Start(options)) << game.LastError();
  ASSERT_TRUE(game.Frame(2)) << game.LastError();
  const std::string path = game.Folder() + "\\frame.png";
  ASSERT_TRUE(game.SavePng(path)) << game.LastError();

  const std::vector<Chunk> chunks = Chunks(ReadFileBytes(path));
  ASSERT_GE(chunks.size(), 3u) << "not a well-formed PNG";
  ASSERT_EQ(chunks.front().type, "IHDR");
  ASSERT_EQ(chunks.back().type, "IEND");
  const std::vector<uint8_t>& header = chunks.front().data;
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(Be32(&header[0]), static_cast<uint32_t>(size.width));
  EXPECT_EQ(Be32(&header[4]), static_cast<uint32_t>(size.height));
  EXPECT_EQ(header[8], 8);  // bits per sample
  EXPECT_EQ(header[9], 2);  // RGB

  std::vector<uint8_t> zlib;
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT") zlib.insert(zlib.end(), c.data.begin(), c.data.end());
  }
  std::vector<uint8_t> raw;
  ASSERT_TRUE(Inflate(zlib, &raw));
  const size_t stride = 1 + static_cast<size_t>(size.width) * 3;
  ASSERT_EQ(raw.size(), stride * size.height);

  // The frame was cleared to the game's colour; the module draws nothing while
  // its windows are closed, so the corners show it.
  const uint8_t want[3] = {static_cast<uint8_t>(kClearColour >> 16), static_cast<uint8_t>(kClearColour >> 8),
                           static_cast<uint8_t>(kClearColour)};
  for (size_t row : {size_t{0}, static_cast<size_t>(size.height - 1)}) {
    EXPECT_EQ(raw[row * stride], 0) << "filter byte of row " << row;
    for (size_t x : {size_t{0}, static_cast<size_t>(size.width - 1)}) {
      const uint8_t* px = &raw[row * stride + 1 + x * 3];
      EXPECT_EQ(std::vector<uint8_t>(px, px + 3), std::vector<uint8_t>(want, want + 3)) << row << "," << x;
    }
  }
  EXPECT_EQ(game.Quit(), 0) << game.LastError();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screenshot, testing::Values(SizeCase{800, 600}, SizeCase{320, 200}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kestrovan::bench
