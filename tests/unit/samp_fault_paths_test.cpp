#include <gtest/gtest.h>

#include "fakes/fake_samp_client.h"
#include "samp/client_build.h"
#include "samp/chat.h"
#include "samp/session_identity.h"

namespace kestrovan {
namespace {

// A fault while copying the host must end the read: no name, port unchanged.
TEST(SessionEndpointFault, FaultInHostCopyEndsTheRead) {
  fake::LoadFakeClient(fake::EntryPointOf(3));
  const uint32_t netGame = 0x38000000u;
  fake::Map(netGame, 0x30);           // host runs into unmapped memory at +0x30
  fake::Map(netGame + 0x100, 0x200);  // name and port readable
  fake::Put32(fake::kClientBase + KnownBuildAddresses(3).netGameSlot, netGame);
  fake::PutBytes(netGame + 0x20, std::vector<uint8_t>(16, '1'));
  fake::PutText(netGame + kNetGameServerName, "Server");
  fake::Put32(netGame + kNetGamePort, 7001);
  char host[kHostBufferSize], name[kNameBufferSize];
  int32_t port = 7777;
  ReadServerEndpoint(host, name, &port);
  EXPECT_STREQ(host, "1111111111111111");
  EXPECT_STREQ(name, "");
  EXPECT_EQ(port, 7777);
}

// GetBridgeStatus must not read the client.
TEST(BridgeStatusRead, DoesNotTouchTheClientAndReportsOnlyTheDetectedBuild) {
  fake::LoadFakeClient(fake::EntryPointOf(3));
  fake::g_world.reads.clear();
  EXPECT_EQ(GetBridgeStatus().ver, 0);
  EXPECT_TRUE(fake::g_world.reads.empty());
  ASSERT_EQ(DetectClientBuild(), 3);
  fake::g_world.reads.clear();
  EXPECT_EQ(GetBridgeStatus().ver, 3);
  EXPECT_TRUE(fake::g_world.reads.empty());
}


// Build 1: a fault while reading the name's text object fails the read instead of
// falling back to the getter.
TEST(LocalPlayerNameFault, FaultInTextObjectFails) {
  fake::LoadFakeClient(fake::EntryPointOf(1));
  const ClientAddresses t = KnownBuildAddresses(1);
  const uint32_t netGame = fake::NewObject(0x400), pools = fake::NewObject(0x40),
                 playerPool = fake::NewObject(0x100);
  fake::Put32(fake::kClientBase + t.netGameSlot, netGame);
  fake::Put32(netGame + t.poolsOffset, pools);
  fake::Put32(pools + t.playerPoolOffset, playerPool);
  const uint32_t object = playerPool + kPlayerPoolLocalName;
  fake::Put32(object, 0x3F000000u);  // accepted range, unmapped: the read faults
  fake::Put32(object + 0x10, 5);
  fake::Put32(object + 0x14, 31);
  const uint32_t text = fake::NewObject(64);
  fake::PutText(text, "Getter");
  fake::g_world.routines[fake::kClientBase + t.localNameGetter] =
      [text](uint32_t, const std::vector<uintptr_t>&) { return text; };
  char name[32];
  EXPECT_FALSE(ReadLocalPlayerName(name, sizeof name)) << name;
}

}  // namespace
}  // namespace kestrovan
