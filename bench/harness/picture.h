// A screenshot read back from its PNG (stb_image), for pixel checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovan::bench {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

  // 0xRRGGBB; 0 outside the picture.
  uint32_t At(int x, int y) const;
  // How many pixels of the rectangle differ from `colour` by more than `tolerance`
  // in any channel.
  int CountNot(int x0, int y0, int x1, int y1, uint32_t colour, int tolerance) const;
};

bool LoadPicture(const std::string& path, Picture* out);
// Channels within `tolerance` of each other.
bool Near(uint32_t a, uint32_t b, int tolerance);

}  // namespace kestrovan::bench
