// Kestrovan.log written by the module in the stand-in game: the "init_rw" line
// without SA-MP (with the module's version) and with a client loaded before the
// renderer starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "harness/game_process.h"
#include "kv_version_header.h"
#include "samp_standin.h"

namespace kestrovan::bench {
namespace {

std::string ReadLog(const GameProcess& game) {
  const std::vector<uint8_t> bytes = ReadFileBytes(game.Folder() + "\\Kestrovan.log");
  return std::string(bytes.begin(), bytes.end());
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

TEST(SampLogTest, InitLineWithoutTheClient) {
  GameProcess game;
  ASSERT_TRUE(game.Start()) << game.LastError();
  ASSERT_TRUE(game.Init()) << game.LastError();
  const std::string line = ReadLog(game);
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d kestrovan=\d+\.\d+\.\d+(\+dirty)? stage=init_rw ver=0 client=none )"
                                                R"(input=0x00000000 cmds=-1 added=0 sendHook=0\r\n)")))
      << line;
  // The module's version as the build carries it, the same as in its version resource.
  EXPECT_NE(line.find(" kestrovan=" KV_VERSION_TEXT " stage="), std::string::npos) << line;
  std::printf("Kestrovan.log: %s", line.c_str());
  EXPECT_EQ(game.Quit(), 0);
}

TEST(SampLogTest, InitLineNamesTheClientBuild) {
  GameProcess game;
  ASSERT_TRUE(game.Start()) << game.LastError();
  ASSERT_TRUE(game.Load(Narrow(BenchFolder()) + "samp\\build5\\samp.dll")) << game.LastError();
  ASSERT_TRUE(game.Init()) << game.LastError();
  const std::string line = ReadLog(game);
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d kestrovan=\d+\.\d+\.\d+(\+dirty)? stage=init_rw ver=5 client=0\.3\.7-R4-2 )"
                                                R"(input=0x00000000 cmds=-1 added=0 sendHook=0\r\n)")))
      << line;
  // The frame keeps the chat commands: the game runs on with the client's hooks.
  EXPECT_TRUE(game.Frame(3)) << game.LastError();
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace kestrovan::bench
