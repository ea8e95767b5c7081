/*
 * Turns an RGB pixel buffer into a complete PNG in memory, without compressing it. EncodePng
 * prefixes each row with its filter byte, splits the result into stored deflate blocks inside a
 * zlib stream, and wraps that in chunks. Crc32 guards each chunk, while Adler32 guards the raw
 * scanlines.
 */
#include "game/png_writer.h"

#include <algorithm>
#include <cstring>

namespace kestrovan::bench {

namespace {

// A stored block gives its length in 16 bits, so it can hold no more than this.
constexpr size_t kMaxStoredBlock = 65535;

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// length, type, data, CRC over type and data
void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  // Kept as an index because the inserts below may reallocate the vector.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, Crc32(out.data() + typeAt, 4 + data.size()));
}

}  // namespace

// Passing an earlier result as crc continues it over further data, since the inversions at the end
// and start cancel out.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at every byte keeps both sums below 65521, so each fits its 16-bit half.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const uint8_t* rgb) {
  // Raw scanlines: filter byte 0 ("none") before each row.
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> raw;
  raw.reserve((rowBytes + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb + y * rowBytes, rgb + (y + 1) * rowBytes);
  }

  std::vector<uint8_t> zlib = {0x78, 0x01};  // deflate, 32K window, no preset dictionary
  size_t at = 0;
  // An 800x600 image has 600 * 2401 = 1440600 raw bytes, giving 21 full blocks and a last one of
  // 64365. With no rows, the body still runs once and writes the required final block.
  do {
    const size_t n = std::min(kMaxStoredBlock, raw.size() - at);
    const bool last = at + n == raw.size();
    zlib.push_back(last ? 1 : 0);  // BFINAL, BTYPE=00 (stored)
    zlib.push_back(static_cast<uint8_t>(n));
    zlib.push_back(static_cast<uint8_t>(n >> 8));
    // The length's complement follows it, low byte first: 65535 gives FF FF 00 00.
    zlib.push_back(static_cast<uint8_t>(~n));
    zlib.push_back(static_cast<uint8_t>(~n >> 8));
    zlib.insert(zlib.end(), raw.begin() + at, raw.begin() + at + n);
    at += n;
  } while (at < raw.size());
  PutBe32(zlib, Adler32(raw.data(), raw.size()));

  std::vector<uint8_t> header;
  PutBe32(header, width);
  PutBe32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace kestrovan::bench
