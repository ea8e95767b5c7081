// The overlay's texture: white block, badge, glyph bands.
#include "ui/atlas.h"

#include <algorithm>
#include <cstring>

#include "ui/renderer.h"

namespace kestrovan {

// Builds the one texture the overlay draws from, then packs glyphs and writes them into it.
// EnsureAtlas makes the texture for a device with its white block and badge. After that
// AllocateInBand hands out a place, StageGlyph queues the glyph's coverage in memory, and
// WriteStagedGlyphs copies the queue into the texture under one lock before drawing. They share
// g_atlas, which belongs to one device at a time: EnsureAtlas for another device releases the
// texture and drops the queue and the packing.
OverlayAtlas g_atlas;

namespace {

uint32_t* Row(const OverlayLockedRect& locked, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + static_cast<intptr_t>(y) * locked.pitch);
}

void ResetBands() {
  for (int b = 0; b < kAtlasBands; ++b) ResetAtlasBand(b);
}

}  // namespace

DeviceTexture* CurrentAtlas(const OverlayDevice* device) {
  if (device == nullptr || g_atlas.texture == nullptr || g_atlas.device != device->Identity()) return nullptr;
  return g_atlas.texture;
}

DeviceTexture* EnsureAtlas(OverlayDevice* device) {
  const void* identity = device->Identity();
  if (g_atlas.texture != nullptr && g_atlas.device == identity) return g_atlas.texture;
  ReleaseAtlas();
  DeviceTexture* texture =
      device->CreateTexture(kAtlasWidth, kAtlasHeight, 1, 0, d3d::kFmtA8R8G8B8, d3d::kPoolManaged);
  if (texture == nullptr) return nullptr;
  OverlayLockedRect locked;
  if (!texture->LockRect(0, nullptr, &locked)) {
    texture->Release();
    return nullptr;
  }
  // A new texture's texels are undefined, so each row is cleared, one at a time because the pitch
  // may exceed the 4096 bytes of a row.
  for (int y = 0; y < kAtlasHeight; ++y) std::memset(Row(locked, y), 0, kAtlasWidth * 4);
  for (int y = 0; y < kAtlasWhiteSize; ++y) {
    for (int x = 0; x < kAtlasWhiteSize; ++x) Row(locked, y)[x] = 0xFFFFFFFF;
  }
  GenerateBadgePixels(Row(locked, 0) + kAtlasBadgeX, locked.pitch);
  texture->UnlockRect(0);
  g_atlas.texture = texture;
  g_atlas.device = identity;
  ResetBands();
  for (AtlasBand& b : g_atlas.bands) b.stale = false;  // cleared just now
  return texture;
}

void ResetAtlasBand(int band) {
  AtlasBand& b = g_atlas.bands[band];
  // What it held is cleared at the next lock (with what an earlier reset left).
  const int top = b.stale ? std::min(b.staleTop, b.Top(band)) : b.Top(band);
  const int bottom = b.stale ? std::max(b.staleBottom, b.Bottom(band)) : b.Bottom(band);
  b.shelfX = 0;
  b.shelfY = band == 0 ? kAtlasBandTop : kAtlasHeight;
  b.shelfHeight = 0;
  b.stale = true;
  // Before its first reset band 1 has shelfY 0 and so Top 0; the clamp keeps the rows of the white
  // block and the badge, above 98, out of the clearing.
  b.staleTop = std::max(top, kAtlasBandTop);
  b.staleBottom = std::min(bottom, kAtlasHeight);
}

void StageGlyph(int x, int y, int w, int h, const uint8_t* coverage) {
  OverlayAtlas& a = g_atlas;
  const size_t bytes = static_cast<size_t>(w) * h;
  *a.staged.Grow(1) = OverlayAtlas::Staged{x, y, w, h, a.coverage.size()};
  // Appended after the record is made, which took the size before this as its offset; an offset
  // still holds when the array grows.
  a.coverage.Append(coverage, bytes);
}

bool WriteStagedGlyphs() {
  OverlayAtlas& a = g_atlas;
  bool stale = false;
  for (const AtlasBand& b : a.bands) stale = stale || b.stale;
  if (a.texture == nullptr || (a.staged.empty() && !stale)) return true;
  // The rectangle to lock: the staged glyphs' and the emptied bands' rows.
  OverlayRect area{kAtlasWidth, kAtlasHeight, 0, 0};
  const auto cover = [&area](int left, int top, int right, int bottom) {
    area = OverlayRect{std::min(area.left, left), std::min(area.top, top), std::max(area.right, right),
                       std::max(area.bottom, bottom)};
  };
  for (const AtlasBand& b : a.bands) {
    if (b.stale && b.staleBottom > b.staleTop) cover(0, b.staleTop, kAtlasWidth, b.staleBottom);
  }
  for (size_t i = 0; i < a.staged.size(); ++i) {
    const OverlayAtlas::Staged& g = a.staged[i];
    cover(g.x, g.y, g.x + g.w, g.y + g.h);
  }
  if (area.right > area.left && area.bottom > area.top) {
    OverlayLockedRect locked;
    if (!a.texture->LockRect(0, &area, &locked)) return false;
    // Rows and columns from the locked rectangle's corner.
    const auto row = [&](int y) {
      return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                         static_cast<intptr_t>(y - area.top) * locked.pitch) -
             area.left;
    };
    for (const AtlasBand& b : a.bands) {
      if (!b.stale) continue;
      // A band with rows to clear has stretched the area to the full width, so row(y) is column 0
      // here. Clearing comes before the glyphs, as new ones may already have places in the emptied
      // rows.
      for (int y = b.staleTop; y < b.staleBottom; ++y) std::memset(row(y), 0, kAtlasWidth * 4);
    }
    for (size_t i = 0; i < a.staged.size(); ++i) {
      const OverlayAtlas::Staged& g = a.staged[i];
      for (int r = 0; r < g.h; ++r) {
        uint32_t* out = row(g.y + r) + g.x;
        const uint8_t* from = a.coverage.data() + g.at + static_cast<size_t>(r) * g.w;
        // Coverage 128 becomes 0x80FFFFFF.
        for (int c = 0; c < g.w; ++c) out[c] = static_cast<uint32_t>(from[c]) << 24 | 0x00FFFFFFu;
      }
    }
    a.texture->UnlockRect(0);
  }
  for (AtlasBand& b : a.bands) b.stale = false;
  a.staged.clear();
  a.coverage.clear();
  return true;
}

// Puts the image on the band's current shelf, or on a new one when the row has no width left. A 10
// x 12 glyph takes 11 x 13: in an empty band 0 it lands at (0, 98), in an empty band 1 at (0,
// 2035), and the next starts at x = 11. If it would cross into the other band, false is returned
// before the band is changed.
bool AllocateInBand(int band, int w, int h, int* x, int* y) {
  AtlasBand& b = g_atlas.bands[band];
  const AtlasBand& other = g_atlas.bands[1 - band];
  const int W = w + 1, H = h + 1;  // one empty texel right of and below each image
  if (W > kAtlasWidth) return false;
  const bool newShelf = b.shelfX + W > kAtlasWidth;
  if (band == 0) {
    const int shelfY = newShelf ? b.shelfY + b.shelfHeight : b.shelfY;
    const int height = newShelf ? H : std::max(b.shelfHeight, H);
    if (shelfY + height > other.Top(1)) return false;
    if (newShelf) b.shelfY = shelfY, b.shelfX = 0, b.shelfHeight = 0;
    *y = b.shelfY;
  } else {
    // Shelves stacked upwards, each image on its shelf's bottom.
    const int shelfY = newShelf ? b.shelfY - b.shelfHeight : b.shelfY;
    const int height = newShelf ? H : std::max(b.shelfHeight, H);
    if (shelfY - height < other.Bottom(0)) return false;
    if (newShelf) b.shelfY = shelfY, b.shelfX = 0, b.shelfHeight = 0;
    *y = b.shelfY - H;
  }
  *x = b.shelfX;
  b.shelfX += W;
  if (H > b.shelfHeight) b.shelfHeight = H;
  return true;
}

void ReleaseAtlas() {
  g_atlas.staged.clear();
  g_atlas.coverage.clear();
  if (g_atlas.texture != nullptr) g_atlas.texture->Release();
  g_atlas.texture = nullptr;
  g_atlas.device = nullptr;
  ResetBands();
}

}  // namespace kestrovan
