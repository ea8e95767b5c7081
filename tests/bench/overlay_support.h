// The overlay as the bench sees it: the device calls of one frame (recorded in the
// stand-in game, who made each), the shapes and texts among them (the module draws
// one triangle list per clip: its solid runs are split back into shapes, its texts
// come from the module's trace in the same order), and screenshots with the
// geometry the module drew them at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/picture.h"
#include "login_e2e_support.h"

namespace kestrovan::bench {

struct DrawnVertex {
  float x = 0, y = 0;
  uint32_t colour = 0;
  int u8 = 0, v8 = 0;  // texture coordinates in eighths of an atlas texel
  // Solid shapes sample the atlas's white block at texel (2, 2).
  bool Solid() const { return u8 == 16 && v8 == 16; }
};

// A draw call as made, or one shape of it: for a solid shape the fan's or strip's
// own vertices, for a textured run (glyphs, the badge) its triangles.
struct DrawCall {
  int type = 0;
  int primitives = 0;
  int stride = 0;
  std::vector<DrawnVertex> vertices;
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
};

struct TextCall {
  uint32_t format = 0;
  uint32_t colour = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // the box it was given
  int inkLeft = 0, inkTop = 0, inkRight = 0, inkBottom = 0;  // what its glyphs cover (within the clip)
  std::string text;
  bool Inked() const { return inkRight > inkLeft && inkBottom > inkTop; }
};

// One frame's calls: the module's (without the "module " tag), in order, and everything.
struct FrameCalls {
  std::vector<std::string> module;
  std::vector<std::string> all;
  std::vector<DrawCall> calls;     // the module's draw calls
  std::vector<DrawCall> draws;     // their solid shapes: runs of one colour, in order
  std::vector<DrawCall> textured;  // their runs of glyphs (and the badge) of one colour
  std::vector<TextCall> texts;     // the module's texts as it laid them out

  // The module's calls with these names at their start, in order.
  std::vector<std::string> Named(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : module) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
};

// "DrawPrimitiveUP type count stride v=..." or "DrawIndexedPrimitiveUP type count
// stride vertices v=..." (its triangles' vertices in index order), or the same of
// "DrawIndexedPrimitive" (a list drawn from the buffers the module keeps).
inline DrawCall ParseDraw(const std::string& call) {
  DrawCall d;
  const char* head = call.c_str() + call.find(' ', call.find("Primitive")) + 1;
  std::sscanf(head, "%d %d %d", &d.type, &d.primitives, &d.stride);
  const size_t at = call.find(" v=");
  if (at == std::string::npos) return d;
  size_t p = at + 3;
  while (p < call.size()) {
    DrawnVertex v;
    unsigned colour = 0;
    if (std::sscanf(call.c_str() + p, "%f,%f,%8X,%d,%d", &v.x, &v.y, &colour, &v.u8, &v.v8) != 5) break;
    v.colour = colour;
    d.vertices.push_back(v);
    d.minX = std::min(d.minX, v.x);
    d.maxX = std::max(d.maxX, v.x);
    d.minY = std::min(d.minY, v.y);
    d.maxY = std::max(d.maxY, v.y);
    const size_t next = call.find(';', p);
    if (next == std::string::npos) break;
    p = next + 1;
  }
  return d;
}

inline void AddPoint(DrawCall* d, const DrawnVertex& v) {
  d->vertices.push_back(v);
  d->minX = std::min(d->minX, v.x);
  d->maxX = std::max(d->maxX, v.x);
  d->minY = std::min(d->minY, v.y);
  d->maxY = std::max(d->maxY, v.y);
}

inline bool SamePoint(const DrawnVertex& a, const DrawnVertex& b) { return a.x == b.x && a.y == b.y; }
// The triangle goes on the fan or strip of the one before: its first two vertices
// are two of that one's.
inline bool Continues(const DrawnVertex* before, const DrawnVertex* t) {
  auto in = [&](const DrawnVertex& p) {
    return SamePoint(p, before[0]) || SamePoint(p, before[1]) || SamePoint(p, before[2]);
  };
  return in(t[0]) && in(t[1]);
}

// A triangle list split into shapes: runs of one colour and one kind (solid or
// textured), a solid run broken where a triangle does not go on the one before;
// a solid run is given back as the fan's or strip's vertices it was made of (the
// first triangle, then each later one's last vertex).
inline void SplitList(const DrawCall& list, std::vector<DrawCall>* solids, std::vector<DrawCall>* textured) {
  const std::vector<DrawnVertex>& v = list.vertices;
  size_t i = 0;
  while (i + 2 < v.size()) {
    const bool solid = v[i].Solid();
    const uint32_t colour = v[i].colour;
    DrawCall run;
    run.type = 4;
    size_t j = i;
    while (j + 2 < v.size() && v[j].Solid() == solid && v[j].colour == colour &&
           (j == i || !solid || Continues(&v[j - 3], &v[j]))) {
      if (solid) {
        if (j == i) {
          AddPoint(&run, v[j]);
          AddPoint(&run, v[j + 1]);
        }
        AddPoint(&run, v[j + 2]);
      } else {
        for (size_t k = j; k < j + 3; ++k) AddPoint(&run, v[k]);
      }
      ++run.primitives;
      j += 3;
    }
    (solid ? solids : textured)->push_back(run);
    i = j;
  }
}

inline TextCall ParseText(const std::string& call) {
  TextCall t;
  unsigned format = 0, colour = 0;
  int used = 0;
  if (std::sscanf(call.c_str(), "Text 0x%X 0x%X %d,%d,%d,%d ink=%d,%d,%d,%d %n", &format, &colour, &t.left, &t.top,
                  &t.right, &t.bottom, &t.inkLeft, &t.inkTop, &t.inkRight, &t.inkBottom, &used) >= 10) {
    t.text = call.substr(static_cast<size_t>(used));
  }
  t.format = format;
  t.colour = colour;
  return t;
}

inline FrameCalls ParseCalls(const std::string& reply) {
  FrameCalls f;
  f.all = SplitBars(reply);
  for (const std::string& c : f.all) {
    if (c.rfind("module ", 0) != 0) continue;
    const std::string call = c.substr(7);
    f.module.push_back(call);
    if (call.rfind("DrawPrimitiveUP", 0) == 0 || call.rfind("DrawIndexedPrimitive", 0) == 0) {
      f.calls.push_back(ParseDraw(call));
      if (f.calls.back().type == 4) SplitList(f.calls.back(), &f.draws, &f.textured);
    }
    if (call.rfind("Text ", 0) == 0) f.texts.push_back(ParseText(call));
  }
  return f;
}

// Where the bench keeps its screenshots for people to look at.
inline std::string ScreenshotFolder() {
  const std::string folder = Narrow(BenchFolder()) + "screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

class OverlayGame : public E2eGame {
 public:
  using E2eGame::E2eGame;

  // Starts the road's game with the device recorded and the game's own state set
  // around the drawing event.
  bool StartRecorded(const E2eOptions& options = {}) {
    return Start(options) && Ok("gamestate on") && Ok("record on", &recording_) && Ok("calls");
  }
  // "no-d3dx" while d3dx9_43.dll is not in the game process, else "d3dx-loaded".
  const std::string& Recording() const { return recording_; }
  FrameCalls TakeCalls() {
    std::string reply;
    Ok("calls", &reply);
    return ParseCalls(reply);
  }
  // The auto-submit sent, then frames until its "Kestrovan OK" is posted; the calls
  // taken next are those of the frame that posted it.
  bool UntilLoggedIn() {
    if (!Ok("until response 200") || !Wait(2450)) return false;
    for (int i = 0; i < 200; ++i) {
      TakeCalls();
      if (!Frames(1)) return false;
      for (const std::string& line : TakeTrace()) {
        if (line.find("login: accepted") != std::string::npos) return true;
      }
    }
    return false;
  }
  // Runs one frame and returns its calls.
  FrameCalls Frame() {
    TakeCalls();
    Frames(1);
    return TakeCalls();
  }
  // One presented frame, saved as `name`.png in the screenshot folder; its calls.
  FrameCalls Shot(const std::string& name, Picture* picture) {
    Ok("frames full");
    const FrameCalls calls = Frame();
    const std::string path = ScreenshotFolder() + name + ".png";
    if (!Game().SavePng(path)) ADD_FAILURE() << "png: " << Game().LastError();
    if (!LoadPicture(path, picture)) ADD_FAILURE() << "cannot read " << path;
    Ok("frames lean");
    return calls;
  }
  uint32_t Cell(uint32_t address) {
    uint32_t v = 0;
    if (!Game().Read32(address, &v)) ADD_FAILURE() << Game().LastError();
    return v;
  }
  std::string GameStateReport() {
    std::string reply;
    Ok("gamestate report", &reply);
    return reply;
  }
  bool Romanian(bool on) { return Ok(on ? "env TESAVO_UI_LANG RO" : "env TESAVO_UI_LANG EN"); }

 private:
  std::string recording_;
};

}  // namespace kestrovan::bench
