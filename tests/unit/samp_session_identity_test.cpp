#include "samp/session_identity.h"

#include <gtest/gtest.h>

#include "fakes/fake_samp_client.h"
#include "samp/client_build.h"

namespace kestrovan {
namespace {

using fake::kClientBase;

TEST(LaunchArgumentsTest, OptionsAreTakenFromTheCommandLine) {
  const struct {
    const char* line;
    const char* nickname;
    const char* host;
    int32_t port;
  } rows[] = {
      {"gta_sa.exe -n Nick -h play.example.ro -p 7778", "Nick", "play.example.ro", 7778},
      {"gta_sa.exe -n \"Nick Name\" -h 1.2.3.4", "Nick Name", "1.2.3.4", 7777},
      {"gta_sa.exe -p 0", "", "", 7777},
      {"gta_sa.exe -p 65536", "", "", 7777},
      {"gta_sa.exe -p 65535", "", "", 65535},
      {"gta_sa.exe -p 7778abc", "", "", 7778},
      {"gta_sa.exe -p 99999999999999", "", "", 7777},
      {"gta_sa.exe\t-n\tA -n B", "B", "", 7777},
      {"gta_sa.exe -n", "", "", 7777},
      {"gta_sa.exe -n -h x", "-h", "x", 7777},
      {"gta_sa.exe -N Nick -H host", "", "", 7777},
      {"gta_sa.exe -n \"\" -h \"unclosed host", "", "unclosed host", 7777},
      {"", "", "", 7777},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const LaunchArguments a = ParseCommandLineText(row.line);
    EXPECT_EQ(a.nickname, row.nickname);
    EXPECT_EQ(a.host, row.host);
    EXPECT_EQ(a.port, row.port);
  }
  EXPECT_EQ(ParseCommandLineText(nullptr).port, 7777);
}

TEST(LaunchArgumentsTest, DecimalAndDottedDecimal) {
  EXPECT_EQ(ParseDecimal("  -12x"), -12);
  EXPECT_EQ(ParseDecimal("+7"), 7);
  EXPECT_EQ(ParseDecimal("abc"), 0);
  EXPECT_TRUE(IsDottedDecimal("127.0.0.1"));
  EXPECT_TRUE(IsDottedDecimal("..."));
  EXPECT_FALSE(IsDottedDecimal("1.2.3"));
  EXPECT_FALSE(IsDottedDecimal("1.2.3.4.5"));
  EXPECT_FALSE(IsDottedDecimal("a.b.c.d"));
}

class SessionIdentityTest : public ::testing::Test {
 protected:
  uint32_t netGame = 0, pools = 0, playerPool = 0;
  void Load(int build) {
    fake::LoadFakeClient(fake::EntryPointOf(build));
    const ClientAddresses table = KnownBuildAddresses(build);
    netGame = fake::NewObject(0x400);
    pools = fake::NewObject(0x40);
    playerPool = fake::NewObject(0x100);
    fake::Put32(kClientBase + table.netGameSlot, netGame);
    fake::Put32(netGame + table.poolsOffset, pools);
    fake::Put32(pools + table.playerPoolOffset, playerPool);
  }
  void SetServer(const std::string& host, const std::string& name, uint32_t port) {
    fake::PutText(netGame + kNetGameHost, host);
    fake::PutText(netGame + kNetGameServerName, name);
    fake::Put32(netGame + kNetGamePort, port);
  }
  // Builds 1 and 2: the name as the client's text object.
  void SetTextObjectName(const std::string& name) {
    const uint32_t object = playerPool + kPlayerPoolLocalName;
    if (name.size() < 16) {
      fake::PutText(object, name);
      fake::Put32(object + 0x14, 15);
    } else {
      const uint32_t chars = fake::NewObject(64);
      fake::PutText(chars, name);
      fake::Put32(object, chars);
      fake::Put32(object + 0x14, 31);
    }
    fake::Put32(object + 0x10, uint32_t(name.size()));
  }
  void SetGetterName(int build, const std::string& name) {
    const uint32_t text = fake::NewObject(64);
    fake::PutText(text, name);
    fake::g_world.routines[kClientBase + KnownBuildAddresses(build).localNameGetter] =
        [this, text](uint32_t object, const std::vector<uintptr_t>&) {
          if (object != playerPool) throw fake::RoutineFault{};  // a method on garbage
          return text;
        };
  }
};

TEST_F(SessionIdentityTest, HostNameIsTheKeyAndTheClientAddressTheAlternative) {
  Load(3);
  SetServer("51.77.1.2", "{FF0000}Best Server", 7777);
  const SessionIdentity id =
      ReadSessionIdentityWith(ParseCommandLineText("x -n Nick -h Play.Example.RO -p 7777"));
  EXPECT_EQ(id.serverKey, "play.example.ro:7777");
  EXPECT_EQ(id.altServerKey, "51.77.1.2:7777");
  EXPECT_EQ(id.serverLabel, "Best Server");
  EXPECT_EQ(id.nickname, "Nick");
  EXPECT_TRUE(id.Complete());
}

TEST_F(SessionIdentityTest, KeyRules) {
  Load(3);
  const struct {
    const char* what;
    const char* line;
    const char* clientHost;
    const char* name;
    uint32_t clientPort;
    const char* key;
    const char* alt;
    const char* label;
  } rows[] = {
      {"dotted address on both sides", "x -h 1.2.3.4", "1.2.3.4", "", 7777, "1.2.3.4:7777",
       "1.2.3.4:7777", "1.2.3.4"},
      {"capital host, no name", "x -h HOST.RO -p 7001", "", "", 0, "host.ro:7001", "", "HOST.RO"},
      {"client port wins", "x -h host.ro -p 7001", "9.9.9.9", "", 7002, "host.ro:7002",
       "9.9.9.9:7002", "host.ro"},
      {"dotted command line, client address wins", "x -h 1.2.3.4", "5.6.7.8", "", 7777,
       "5.6.7.8:7777", "5.6.7.8:7777", "1.2.3.4"},
      {"name of only a colour code", "x -h host.ro", "", "{FFFFFF}", 7777, "host.ro:7777", "",
       "host.ro"},
      {"no host at all", "x -n Nick", "", "", 0, "", "", ""},
      {"client only", "x", "Srv.Example", "", 7777, "srv.example:7777", "srv.example:7777",
       "srv.example:7777"},
      {"unprintable cut", "x", "1.2.3.4\x01zz", "Name\x7F!", 7777, "1.2.3.4:7777", "1.2.3.4:7777",
       "Name"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SetServer(row.clientHost, row.name, row.clientPort);
    const SessionIdentity id = ReadSessionIdentityWith(ParseCommandLineText(row.line));
    EXPECT_EQ(id.serverKey, row.key);
    EXPECT_EQ(id.altServerKey, row.alt);
    EXPECT_EQ(id.serverLabel, row.label);
  }
}

TEST_F(SessionIdentityTest, NicknameSources) {
  Load(1);
  SetServer("", "", 0);
  SetTextObjectName("Inline_Name");
  SetGetterName(1, "From_Getter");
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "Inline_Name");
  SetTextObjectName("Heap_Name_Longer_Than_16");
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "Heap_Name_Longer_Than_16");
  SetTextObjectName(std::string(29, 'a'));  // rejected by the text-object path
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "From_Getter");
  SetTextObjectName("With Space");
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "From_Getter");
  // The command line wins, and keeps a space the memory path would reject.
  EXPECT_EQ(ReadSessionIdentityWith(ParseCommandLineText("x -n \"A B\"")).nickname, "A B");

  Load(2);  // no getter on build 2
  SetTextObjectName(std::string(29, 'a'));
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "");
  SetTextObjectName("Build2_Name");
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "Build2_Name");

  Load(6);
  SetGetterName(6, "Bad\tName");
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "");
  SetGetterName(6, "Getter_Name");
  EXPECT_EQ(ReadSessionIdentityWith({}).nickname, "Getter_Name");
}

TEST_F(SessionIdentityTest, EveryFollowedPointerMayBeBad) {
  const uint32_t bad[] = {0, 0x0000FFFF, 0xFFFE0000, 0x50000000 /* unmapped */};
  for (uint32_t value : bad) {
    SCOPED_TRACE(value);
    // Network game object, pools object, player pool, in turn.
    for (int which = 0; which < 3; ++which) {
      Load(6);
      SetServer("1.2.3.4", "Srv", 7777);
      SetGetterName(6, "Name");
      const ClientAddresses t = KnownBuildAddresses(6);
      const uint32_t cell[] = {kClientBase + t.netGameSlot, netGame + t.poolsOffset,
                               pools + t.playerPoolOffset};
      fake::Put32(cell[which], value);
      char name[32];
      EXPECT_FALSE(ReadLocalPlayerName(name, sizeof name));
      EXPECT_STREQ(name, "");
      const SessionIdentity id = ReadSessionIdentityWith(ParseCommandLineText("x -h h.ro"));
      EXPECT_EQ(id.serverKey, "h.ro:7777");
      EXPECT_EQ(id.altServerKey, which == 0 ? "" : "1.2.3.4:7777");
    }
  }
  Load(6);
  fake::g_world.routines[kClientBase + KnownBuildAddresses(6).localNameGetter] =
      [](uint32_t, const std::vector<uintptr_t>&) -> uint32_t { throw fake::RoutineFault{}; };
  char name[32];
  EXPECT_FALSE(ReadLocalPlayerName(name, sizeof name));
  EXPECT_FALSE(ReadLocalPlayerName(nullptr, 32));
}

TEST(SessionIdentityUnknownBuildTest, RestsOnTheCommandLine) {
  fake::LoadFakeClient(0x4242);
  const SessionIdentity id = ReadSessionIdentityWith(ParseCommandLineText("x -n N -h 1.2.3.4"));
  EXPECT_EQ(id.serverKey, "1.2.3.4:7777");
  EXPECT_EQ(id.altServerKey, "");
  EXPECT_EQ(id.nickname, "N");
}

TEST(LaunchArgumentsTest, ProcessCommandLineIsParsedOnce) {
  fake::ResetForeignWorld();
  fake::g_world.commandLine = "gta_sa.exe -n First";
  EXPECT_EQ(ParseLaunchArguments().nickname, "First");
  fake::g_world.commandLine = "gta_sa.exe -n Second";
  EXPECT_EQ(ParseLaunchArguments().nickname, "First");
}

}  // namespace
}  // namespace kestrovan
