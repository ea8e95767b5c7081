// The overlay as the bench sees it: the device calls of one frame (recorded in the
// stand-in game, who made each), the shapes and texts among them, and screenshots
// with the geometry the module drew them at.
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
};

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
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
};

// One frame's calls: the module's (without the "module " tag), in order, and everything.
struct FrameCalls {
  std::vector<std::string> module;
  std::vector<std::string> all;
  std::vector<DrawCall> draws;  // the module's DrawPrimitiveUP calls
  std::vector<TextCall> texts;  // the module's DrawTextA calls that draw (not measure)
  std::vector<TextCall> measures;

  // The module's calls with these names at their start, in order.
  std::vector<std::string> Named(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : module) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
};

inline DrawCall ParseDraw(const std::string& call) {
  DrawCall d;
  std::sscanf(call.c_str(), "DrawPrimitiveUP %d %d %d", &d.type, &d.primitives, &d.stride);
  const size_t at = call.find(" v=");
  if (at == std::string::npos) return d;
  size_t p = at + 3;
  while (p < call.size()) {
    DrawnVertex v;
    unsigned colour = 0;
    if (std::sscanf(call.c_str() + p, "%f,%f,%8X", &v.x, &v.y, &colour) != 3) break;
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

inline TextCall ParseText(const std::string& call) {
  TextCall t;
  unsigned format = 0, colour = 0;
  int used = 0;
  if (std::sscanf(call.c_str(), "Font.DrawTextA 0x%X 0x%X %d,%d,%d,%d %n", &format, &colour, &t.left, &t.top,
                  &t.right, &t.bottom, &used) >= 6) {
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
    if (call.rfind("DrawPrimitiveUP", 0) == 0) f.draws.push_back(ParseDraw(call));
    if (call.rfind("Font.DrawTextA", 0) == 0) {
      const TextCall t = ParseText(call);
      (t.format == 0x420 ? f.measures : f.texts).push_back(t);
    }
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
  // "fonts" when D3DX is in the game (its fonts' calls recorded too), else "no-d3dx".
  const std::string& Recording() const { return recording_; }
  FrameCalls TakeCalls() {
    std::string reply;
    Ok("calls", &reply);
    return ParseCalls(reply);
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
