// The text-cost and OpenGL-renderer probes behind the "textcost" and "glrenderer"
// commands.
#pragma once

#include <cstdint>
#include <string>

struct IDirect3DDevice9;

// "OK letters measure alone shared perText shape", each of the last four as two
// figures (until the calls return, until the device is done): microseconds per
// measure (DT_CALCRECT) of a text, per text drawn by D3DX without a sprite, with
// one shared sprite, with a sprite begun and ended around each text, and per
// DrawPrimitiveUP of one quad per letter; n of each.
std::string MeasureTextCost(IDirect3DDevice9* device, uint32_t n);
// "OK renderer | vendor | version" of a GL context made the way Wine makes its own.
std::string OpenGlRenderer();
