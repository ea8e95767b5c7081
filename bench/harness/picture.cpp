/*
 * Loads a PNG into packed RGB bytes and compares its pixels with a colour channel by channel,
 * CountNot building on At and Near.
 */
#include "harness/picture.h"

#include <cstdlib>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include "stb_image.h"

namespace kestrovan::bench {

uint32_t Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The right and bottom edges are exclusive. Pixels outside the picture read as 0 and so count as
// black.
int Picture::CountNot(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) const {
  int count = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!Near(At(x, y), colour, tolerance)) ++count;
    }
  }
  return count;
}

// A difference equal to tolerance still passes: 0x10 and 0x12 match at 2.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

bool LoadPicture(const std::string& path, Picture* out) {
  int w = 0, h = 0, channels = 0;
  // Asking for 3 channels drops any alpha, which the 3-byte indexing in At relies on.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
  if (data == nullptr) return false;
  out->width = w;
  out->height = h;
  out->rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
  stbi_image_free(data);
  return true;
}

}  // namespace kestrovan::bench
