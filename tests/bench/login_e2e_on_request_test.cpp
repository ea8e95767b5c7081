// A server whose login dialog the classifier does not take (a text-input dialog
// whose caption and button name no login: "Account", "Enter your password to
// continue.", "Enter") in the stand-in game, in English and Romanian:
// nothing happens by itself, the hint, Ctrl+L fills the saved password, the player
// submits, the remember prompt 2.5 s later, Ctrl+S writes [LearnedLogins], the next
// connection logs in by itself, a refused password pauses, /kestrovan forget goes
// back to the start, and a new game reads the learned line from Kestrovan.ini.
// Ctrl+L on bank, PIN, code and e-mail dialogs does nothing; another nickname or
// another server with the same dialog is not learned. The memory scan after each.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "login_e2e_support.h"
#include "overlay_support.h"

namespace kestrovan::bench {
namespace {

constexpr char kChatPrefix[] = "[Kestrovan] {E8E8F0}";
constexpr int kAccountId = 27;
constexpr int kStyleInput = 1;
constexpr char kAccountEn[] = "Account|Enter your password to continue.|Enter";
constexpr char kAccountRo[] = "Cont|Introdu parola pentru a continua.|Intra";

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

bool HasText(const FrameCalls& f, const std::string& text) {
  return std::any_of(f.texts.begin(), f.texts.end(), [&](const TextCall& t) { return t.text == text; });
}

std::string DrawnTexts(const FrameCalls& f) {
  std::string all;
  for (const TextCall& t : f.texts) all += "\n  " + t.text;
  return all;
}

// "127.0.0.1:7777=..." of the ini's text, or empty.
std::string LearnedLine(const std::string& ini) {
  const size_t at = ini.find(std::string(kServerKey) + "=");
  if (at == std::string::npos) return "";
  return ini.substr(at, ini.find_first_of("\r\n", at) - at);
}

struct RoadCase {
  const char* name;
  E2eClient client;
  bool romanian;
};

class OnRequestRoadTest : public testing::TestWithParam<RoadCase> {};

TEST_P(OnRequestRoadTest, RegisteredDialogHintFillRememberAutoLoginPauseAndForget) {
  const RoadCase& road = GetParam();
  const char* dialog = road.romanian ? kAccountRo : kAccountEn;
  OverlayGame game(road.client);
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.StartRecorded(options));
  ASSERT_TRUE(game.Romanian(road.romanian));

  // As before: the dialog is left to the player; only the hint.
  ASSERT_NE(game.Show(kAccountId, dialog, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(1000));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_TRUE(game.Responses().empty());
  EXPECT_EQ(Count(game.Toasts(), "Ctrl+L fills your saved password (2500 ms)"), 1u) << Joined(game.Toasts());

  // Ctrl+L fills and does not submit.
  ASSERT_TRUE(game.CtrlPress('L'));
  EXPECT_EQ(game.EditBox(), kPassword);
  EXPECT_EQ(Count(game.Toasts(), "Filled (1200 ms)"), 1u) << Joined(game.Toasts());
  const FrameCalls filled = game.Frame();
  EXPECT_TRUE(HasText(filled, road.romanian ? "Completat" : "Filled")) << DrawnTexts(filled);
  ASSERT_TRUE(game.FramesFor(2000));
  EXPECT_TRUE(game.Responses().empty());

  // The player submits; 2.5 s later the remember prompt.
  ASSERT_TRUE(game.Press(1));
  const uint32_t answered = game.Clock();
  ASSERT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.Responses()[0].text, kPassword);
  EXPECT_FALSE(game.Traced("offer: captured")) << "the module's own password is not offered for saving";
  ASSERT_TRUE(game.FramesFor(2300));
  EXPECT_FALSE(game.Traced("learn: shown"));
  const uint32_t shown = game.FrameUntilTrace("learn: shown", 30);
  ASSERT_NE(shown, 0u);
  EXPECT_GE(shown - answered, 2500u);
  EXPECT_LE(shown - answered, 2500u + game.FrameMs());
  const FrameCalls prompt = game.Frame();
  const std::string question =
      road.romanian ? "Retin logarea pentru Test Server?" : "Remember this login for Test Server?";
  EXPECT_TRUE(HasText(prompt, question)) << DrawnTexts(prompt);
  EXPECT_TRUE(HasText(prompt, road.romanian ? "Ctrl+S Retine" : "Ctrl+S Remember")) << DrawnTexts(prompt);
  EXPECT_TRUE(HasText(prompt, road.romanian ? "Ctrl+N Nu" : "Ctrl+N No")) << DrawnTexts(prompt);
  if (!road.romanian && std::string(road.client.folder) == "build6") {
    Picture picture;
    game.Shot("remember-login-prompt", &picture);
  }

  // Ctrl+S writes the line; no secret in it.
  ASSERT_TRUE(game.CtrlPress('S'));
  EXPECT_EQ(Count(game.Toasts(), "Login remembered (1400 ms)"), 1u) << Joined(game.Toasts());
  const std::string ini = game.Ini();
  EXPECT_NE(ini.find("[LearnedLogins]"), std::string::npos) << ini;
  const std::string line = LearnedLine(ini);
  ASSERT_EQ(line.rfind(std::string(kServerKey) + "=1/27/", 0), 0u) << ini;
  EXPECT_EQ(line.size(), std::string(kServerKey).size() + 1 + 5 + 16) << line;
  EXPECT_EQ(ini.find(kPassword), std::string::npos);
  EXPECT_EQ(ini.find(ToHex(kPassword)), std::string::npos);
  ExpectNoModuleCopies(game, kPassword);

  // The next connection: filled and submitted after the delay by itself.
  ASSERT_TRUE(game.Wait(60000));
  const uint32_t again = game.Show(kAccountId, dialog, kStyleInput);
  ASSERT_NE(again, 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  ASSERT_EQ(game.Responses().size(), 2u);
  EXPECT_EQ(game.Responses()[1].text, kPassword);
  EXPECT_EQ(game.Responses()[1].button, 1);
  EXPECT_GE(game.Clock() - again, 300u);
  const uint32_t submitted = game.Clock();

  // Refused: back 3 s later, nothing filled, paused.
  ASSERT_TRUE(game.FramesUntilClock(submitted + 3000));
  ASSERT_NE(game.Show(kAccountId, dialog, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(600));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_EQ(game.Responses().size(), 2u);
  EXPECT_TRUE(game.Traced("login: reopened within the window, paused"));
  EXPECT_EQ(Count(game.Toasts(), "Kestrovan paused (check password) (2500 ms)"), 1u) << Joined(game.Toasts());
  ASSERT_TRUE(game.Hide());

  // Forgotten: the line is gone and the dialog is left to the player again.
  ASSERT_TRUE(game.Line("/kestrovan forget"));
  const std::vector<std::string> chat = game.ChatTexts();
  ASSERT_FALSE(chat.empty());
  EXPECT_EQ(chat.back(), std::string(kChatPrefix) + (road.romanian
                                                         ? "Am uitat dialogurile de logare retinute pentru Test Server."
                                                         : "Forgot the remembered login dialogs for Test Server."));
  EXPECT_EQ(LearnedLine(game.Ini()), "") << game.Ini();
  ASSERT_TRUE(game.Wait(60000));
  ASSERT_NE(game.Show(kAccountId, dialog, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(1000));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_EQ(game.Responses().size(), 2u);
  EXPECT_EQ(Count(game.Toasts(), "Ctrl+L fills your saved password (2500 ms)"), 2u) << Joined(game.Toasts());
  ExpectNoModuleCopies(game, kPassword);
}

TEST_P(OnRequestRoadTest, ANewGameReadsTheLearnedLineAndKeepsWhatItCannotRead) {
  const RoadCase& road = GetParam();
  const char* dialog = road.romanian ? kAccountRo : kAccountEn;
  // The line the first road writes, learned in a game of its own.
  std::string learned;
  {
    E2eGame first(road.client);
    E2eOptions options;
    options.seedPassword = true;
    ASSERT_TRUE(first.Start(options));
    ASSERT_NE(first.Show(kAccountId, dialog, kStyleInput), 0u);
    ASSERT_TRUE(first.FramesFor(200));
    ASSERT_TRUE(first.CtrlPress('L'));
    ASSERT_TRUE(first.Press(1));
    ASSERT_TRUE(first.FramesFor(2600));
    ASSERT_TRUE(first.CtrlPress('S'));
    learned = LearnedLine(first.Ini());
    ASSERT_FALSE(learned.empty()) << first.Ini();
  }
  E2eGame game(road.client);
  E2eOptions options;
  options.seedPassword = true;
  options.iniExtra = "[LearnedLogins]\r\n10.0.0.9:7777=junk\r\n" + learned + ",9/9/nonsense\r\nodd line\r\n";
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(kAccountId, dialog, kStyleInput), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply)) << "not logged in from the learned line";
  EXPECT_EQ(game.Responses().back().text, kPassword);
  EXPECT_FALSE(game.Traced("login: fill hint"));

  ASSERT_TRUE(game.Line("/kestrovan forget"));
  const std::string ini = game.Ini();
  EXPECT_NE(ini.find("10.0.0.9:7777=junk"), std::string::npos) << ini;
  EXPECT_NE(ini.find(std::string(kServerKey) + "=9/9/nonsense"), std::string::npos) << ini;
  EXPECT_NE(ini.find("odd line"), std::string::npos) << ini;
  EXPECT_EQ(ini.find(learned), std::string::npos) << ini;
  ExpectNoModuleCopies(game, kPassword);
}

const RoadCase kRoads[] = {
    {"English_build6", {"build6", true}, false},
    {"Romanian_build6", {"build6", true}, true},
    {"English_build4", {"build4", false}, false},
    {"Romanian_build1_with_later_mod", {"build1", true, true}, true},
};

INSTANTIATE_TEST_SUITE_P(Roads, OnRequestRoadTest, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

// The module in a read-only folder (prepare_storage_mounts.sh): the line cannot be
// written, and the player is told so; skipped without the mount.
TEST(OnRequestStorageTest, AnUnwritableIniSaysSaveFailed) {
  const std::wstring folder = FolderFromEnvironment(L"KV_RO_DIR");
  const std::wstring slot = FolderFromEnvironment(L"KV_MODULE_SLOT");
  if (folder.empty() || slot.empty()) {
    GTEST_SKIP() << "KV_RO_DIR, KV_MODULE_SLOT not set: run tests/bench/prepare_storage_mounts.sh";
  }
  ASSERT_TRUE(CopyFileW(Widen(ModulePath()).c_str(), (slot + L"Kestrovan.asi").c_str(), FALSE));
  E2eGame game(kE2eClients[0]);
  E2eOptions options;
  options.moduleFolder = Narrow(folder);
  ASSERT_TRUE(game.Start(options));
  const std::string iniBefore = game.Ini();
  // The password typed and kept for this run (the vault cannot take it either).
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2600));
  ASSERT_TRUE(game.CtrlPress('S'));
  ASSERT_EQ(Count(game.Toasts(), "Save failed (1400 ms)"), 1u) << Joined(game.Toasts());

  ASSERT_NE(game.Show(kAccountId, kAccountEn, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(200));
  ASSERT_TRUE(game.CtrlPress('L'));
  ASSERT_EQ(game.EditBox(), kPassword);
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2600));
  ASSERT_TRUE(game.Traced("learn: shown"));
  ASSERT_TRUE(game.CtrlPress('S'));
  EXPECT_EQ(Count(game.Toasts(), "Save failed (1400 ms)"), 2u) << Joined(game.Toasts());
  EXPECT_EQ(Count(game.Toasts(), "Login remembered (1400 ms)"), 0u) << Joined(game.Toasts());
  EXPECT_EQ(game.Ini(), iniBefore);
  // Learned for this run all the same.
  ASSERT_TRUE(game.Wait(60000));
  ASSERT_NE(game.Show(kAccountId, kAccountEn, kStyleInput), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  EXPECT_EQ(game.Responses().back().text, kPassword);
  ExpectNoModuleCopies(game, kPassword);
}

class OnRequestLimitsTest : public testing::TestWithParam<E2eClient> {};

TEST_P(OnRequestLimitsTest, CtrlLDoesNothingOnBankPinCodeAndEmailDialogs) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  const char* dialogs[] = {
      "Bank|Enter your bank password.|Enter",
      "Account|Enter PIN to continue.|Enter",
      "Account|Type the security code we sent.|Enter",
      "Account|Enter your e-mail and password.|Enter",
  };
  for (const char* dialog : dialogs) {
    SCOPED_TRACE(dialog);
    ASSERT_NE(game.Show(kAccountId, dialog, kStyleInput), 0u);
    ASSERT_TRUE(game.FramesFor(500));
    ASSERT_TRUE(game.CtrlPress('L'));
    EXPECT_EQ(game.EditBox(), "");
    ASSERT_TRUE(game.Type("typed-by-hand"));
    ASSERT_TRUE(game.Press(1));
    ASSERT_TRUE(game.FramesFor(3000));
  }
  EXPECT_TRUE(game.Toasts().empty()) << Joined(game.Toasts());
  EXPECT_FALSE(game.Traced("learn:"));
  EXPECT_FALSE(game.Traced("on request"));
  EXPECT_EQ(game.Ini().find("[LearnedLogins]"), std::string::npos) << game.Ini();
  ExpectNoModuleCopies(game, kPassword, false);
}

TEST_P(OnRequestLimitsTest, AnotherNicknameOrAnotherServerIsNotLearned) {
  const E2eClient& client = GetParam();
  E2eGame game(client);
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 2;  // Player_01 on 10.0.0.9:7777 logs in automatically
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(kAccountId, kAccountEn, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(200));
  ASSERT_TRUE(game.CtrlPress('L'));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(2600));
  ASSERT_TRUE(game.CtrlPress('S'));
  ASSERT_FALSE(LearnedLine(game.Ini()).empty()) << game.Ini();
  ASSERT_EQ(game.Responses().size(), 1u);

  // The same server as Player_Two, who has no saved account there: nothing, and a
  // password typed by hand is not captured either.
  ASSERT_TRUE(game.SetName(kOtherNick));
  ASSERT_TRUE(game.Wait(3000));
  ASSERT_NE(game.Show(kAccountId, kAccountEn, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(1000));
  EXPECT_EQ(game.EditBox(), "");
  ASSERT_TRUE(game.Type("typed-by-hand"));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(3000));
  EXPECT_FALSE(game.Traced("offer: captured"));
  EXPECT_EQ(game.Responses().size(), 2u);

  // Another server with the same dialog id and caption, and an account of its own.
  ASSERT_TRUE(game.SetHost("10.0.0.9"));
  ASSERT_TRUE(game.SetName("Player_01"));
  ASSERT_TRUE(game.Wait(3000));
  ASSERT_NE(game.Show(kAccountId, kAccountEn, kStyleInput), 0u);
  ASSERT_TRUE(game.FramesFor(1000));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_EQ(game.Responses().size(), 2u);
  ExpectNoModuleCopies(game, kPassword);
}

// The nickname must change in the client's memory: the builds that keep it there.
INSTANTIATE_TEST_SUITE_P(Clients, OnRequestLimitsTest,
                         testing::Values(E2eClient{"build6", true}, E2eClient{"build2", true, true}),
                         [](const testing::TestParamInfo<E2eClient>& info) {
                           return std::string(info.param.folder) + (info.param.laterMod ? "_with_later_mod" : "");
                         });

}  // namespace
}  // namespace kestrovan::bench
