// A tiny PNG writer for the bench's screenshots: 8-bit RGB, no filtering, the
// image data in zlib stored blocks. Enough for any viewer; no compression needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrovan::bench {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size);

// `rgb` holds width*height*3 bytes, rows top to bottom. Returns the file's bytes.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const uint8_t* rgb);

}  // namespace kestrovan::bench
