/*
 * Writes the header fields and section entry of a samp.dll image into fake memory, and hands out
 * object addresses from a separate area that starts afresh with each load.
 */
#include "fakes/fake_samp_client.h"

#include "samp/chat.h"
#include "samp/client_build.h"
#include "samp/client_input.h"

namespace kestrovan::fake {

namespace {
uint32_t g_nextObject = kObjects;
}

void LoadFakeClient(uint32_t entryPoint, uint32_t textSize) {
  ResetForeignWorld();
  ForgetClientDetection();
  ResetChatStateForTesting();
  ForgetSampfuncsLookup();
  g_nextObject = kObjects;
  Map(kClientBase, kTextRva + textSize);
  Put16(kClientBase, 0x5A4D);
  Put32(kClientBase + 0x3C, kPeOffset);
  const uint32_t pe = kClientBase + kPeOffset;
  Put32(pe, 0x4550);
  Put16(pe + 6, 1);       // one section
  Put16(pe + 0x14, 0xE0); // size of the optional header
  Put32(pe + 0x28, entryPoint);
  const uint32_t section = pe + 0x18 + 0xE0;
  PutBytes(section, {'.', 't', 'e', 'x', 't', 0, 0, 0});
  Put32(section + 8, textSize);
  Put32(section + 12, kTextRva);
  g_world.modules["samp.dll"] = kClientBase;
  Map(kObjects, 0x100000);
}

uint32_t EntryPointOf(int build) {
  // The build must be 0 to 7, as the index is not checked.
  constexpr uint32_t kEntries[] = {0, 0x31DF13, 0x3195DD, 0xCC490, 0xCBCB0, 0xCBCD0, 0xCBC90, 0xFDB60};
  return kEntries[build];
}

uint32_t NewObject(uint32_t size) {
  const uint32_t object = g_nextObject;
  // Rounds up to 16 bytes, so a size of 20 advances by 32. Together the objects must fit the
  // 0x100000 bytes LoadFakeClient maps.
  g_nextObject += (size + 15) & ~15u;
  return object;
}

}  // namespace kestrovan::fake
