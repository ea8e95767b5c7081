// The overlay's frame on the device: the state bracket that saves the game's device
// state before the overlay and gives it back afterwards, and the drawing of the
// frame's draw lists (ui/draw_list.h) at its end. This is where the toolkit meets
// the device (with the font set and the atlas, ui/text.h and ui/atlas.h); the
// device calls go through the seam (ui/overlay_device.h).
//
// A frame: BeginOverlayDraw (the states, set once) hands out the frame's two lists;
// the surfaces append their commands; EndOverlayDraw builds and draws them:
// - the main list: when its commands are, byte for byte, those of the frame the
//   device keeps, it is drawn from the buffers on the device and nothing is built
//   or handed over; else it is built and written into the buffers with a discard
//   lock, and becomes the kept frame. A frame showing a password is built,
//   written and drawn the same way but never kept, and wiped once drawn: its
//   vertices in the buffers (a lock that waits for the draw) and in memory. It is
//   drawn from memory, of which the device may keep a copy, only by a device that
//   has no buffers.
// - the top list (the window's pointer) is in the buffers too, after the main one,
//   written there without overwriting it when it changed: a moving pointer does
//   not make the main list differ. Its indices are written counting from the
//   buffers' first vertex (when they fit in 16 bits), so one draw draws both lists:
//   under Wine every draw pays for the device state being sent again.
// Everything a frame writes into the buffers is written before its first draw:
// under Wine a lock, or a draw from memory, after a draw in the same frame waits
// until the device has drawn it.
#pragma once

#include <cstdint>

#include "ui/draw_list.h"

namespace kestrovan {

// The state block saved around the overlay, and the device it was made for: a
// block recorded once per device around exactly the states the overlay's frame
// sets (renderer.cpp, SetFrameStates, and the buffers' binding), captured at
// BeginOverlayDraw and applied at EndOverlayDraw.
struct OverlayStateBlock {
  DeviceStateBlock* block = nullptr;
  const void* device = nullptr;
};
extern OverlayStateBlock g_overlayStateBlock;

// The frame's lists: the surfaces', and what is drawn over them.
struct OverlayFrame {
  DrawList main;
  DrawList top;
};
extern OverlayFrame g_overlayFrame;

// The frame's main list: texts join it (DrawTextRaw).
inline DrawList& CurrentDrawList() { return g_overlayFrame.main; }

// The frame whose list the device keeps: its commands, what was built from them,
// and the buffers on the device.
struct KeptFrame {
  DrawList commands;
  BuiltList built;
  bool valid = false;          // the buffers hold `built` (of `commands`)
  DeviceGeometry* geometry = nullptr;
  const void* device = nullptr;
  bool tried = false;          // made, or refused, for this device
  uint32_t vertices = 0, indices = 0;  // what the buffers hold of the main list
  bool mainOneBatch = false;  // the main list in the buffers is one batch
  // The top list the buffers hold after the main one (its commands and triangles).
  DrawList topCommands;
  BuiltList topBuilt;
  bool topValid = false;
  // Its indices count from the buffers' first vertex, so one draw draws the main
  // list and it together.
  bool topJoined = false;
};
extern KeptFrame g_keptFrame;

// Releases the buffers and forgets the kept frame (a device reset, a new device,
// unloading).
void ReleaseOverlayGeometry();
// The process is ending: recorded and kept commands are dropped, nothing released.
void ForgetRecordedDrawing();

// Saves the game's device state (a state block per device), sets the overlay's 2-D
// state, the atlas bound, and empties the frame's lists.
OverlayFrame& BeginOverlayDraw(OverlayDevice* device);
// Builds (when not kept) and draws the frame's lists, then empties them: the step
// EndOverlayDraw takes before giving the state back.
void DrawOverlayFrame(OverlayDevice* device);
// Draws the frame, gives the saved state back and marks the game's state cache unknown.
void EndOverlayDraw(OverlayDevice* device);

}  // namespace kestrovan
