// The game's screenshot command writes a PNG of the presented frame. The chunks are
// checked with the system's CRC32 and the pixels decoded by another library than
// the one that wrote them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/standin_layout.h"
#include "harness/game_process.h"
#include "harness/picture.h"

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

  // The pixels, decoded by stb_image: the frame was cleared to the game's colour;
  // the module draws nothing while it has nothing to show, so the corners show it.
  Picture picture;
  ASSERT_TRUE(LoadPicture(path, &picture));
  ASSERT_EQ(picture.width, size.width);
  ASSERT_EQ(picture.height, size.height);
  for (int y : {0, size.height - 1}) {
    for (int x : {0, size.width - 1}) EXPECT_EQ(picture.At(x, y), kClearColour) << x << "," << y;
  }
  EXPECT_EQ(game.Quit(), 0) << game.LastError();
}

INSTANTIATE_TEST_SUITE_P(Sizes, Screenshot, testing::Values(SizeCase{800, 600}, SizeCase{320, 200}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace kestrovan::bench
