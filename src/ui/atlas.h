// The overlay's one texture: a white block every solid shape samples, the suite
// badge, and the glyphs of the font sets (two scales at most, each in a band of its
// own), A8R8G8B8 in the managed pool so a device reset keeps it.
#pragma once

#include <cstdint>

#include "ui/pod_array.h"
#include "ui/overlay_device.h"

namespace kestrovan {

constexpr int kAtlasWidth = 1024;
constexpr int kAtlasHeight = 2048;
constexpr int kAtlasWhiteSize = 4;     // the white block at (0, 0)
constexpr int kAtlasBadgeX = 8;        // the badge at (8, 0), kBadgeSize square: a gutter of
                                       // empty texels round it, as it is filtered linearly
constexpr int kAtlasBandTop = 98;      // glyph bands below the badge
constexpr int kAtlasBands = 2;

// Where solid shapes sample: the middle of the white block.
constexpr float kWhiteU = 2.0f / kAtlasWidth;
constexpr float kWhiteV = 2.0f / kAtlasHeight;

// A shelf packer over one band. The glyph area below the badge is shared by the
// two bands from its two ends: band 0's shelves go down from the top, band 1's up
// from the bottom, so a set of a large scale takes what a small one leaves (the
// window's at 5K beside the bars'). The band is full where they meet.
struct AtlasBand {
  int shelfX = 0;
  int shelfY = 0;       // band 0: the current shelf's top; band 1: its bottom (exclusive)
  int shelfHeight = 0;
  bool stale = false;   // emptied: its old texels are cleared at the next lock
  int staleTop = 0, staleBottom = 0;  // the rows to clear then
  // The rows it holds glyphs in.
  int Top(int band) const { return band == 0 ? kAtlasBandTop : shelfY - shelfHeight; }
  int Bottom(int band) const { return band == 0 ? shelfY + shelfHeight : kAtlasHeight; }
};

struct OverlayAtlas {
  DeviceTexture* texture = nullptr;
  const void* device = nullptr;
  AtlasBand bands[kAtlasBands];
  // The glyphs rasterised since the last write, waiting to be written into the
  // texture: one lock a frame (each lock waits for the device under Wine), of the
  // rectangle they (and any band emptied since) cover, not the whole texture.
  struct Staged {
    int x, y, w, h;
    size_t at;  // its coverage in `coverage`
  };
  PodArray<Staged> staged;
  PodArray<uint8_t> coverage;
};
extern OverlayAtlas g_atlas;

// The atlas for this device, made (white block and badge written) on first use;
// null when the texture cannot be made (then the next call tries again).
DeviceTexture* EnsureAtlas(OverlayDevice* device);
// The atlas when it exists for this device, else null; makes nothing.
DeviceTexture* CurrentAtlas(const OverlayDevice* device);
// Empties a band (its glyphs are no longer drawn; its texels are cleared at the
// next lock).
void ResetAtlasBand(int band);
// A glyph's coverage (0..255, rows `w` apart) to be written at (x, y) as white with
// that alpha at the next WriteStagedGlyphs.
void StageGlyph(int x, int y, int w, int h, const uint8_t* coverage);
// Writes the staged glyphs, and clears the bands emptied since, under one lock of
// the rectangle they cover (before the atlas is drawn from). False when it cannot
// be locked: they stay staged for the next call.
bool WriteStagedGlyphs();
// Room for a w x h image in the band (a one-texel gap around it); false when full.
bool AllocateInBand(int band, int w, int h, int* x, int* y);
void ReleaseAtlas();

}  // namespace kestrovan
