// The login roads end to end in the stand-in game on every client build: a
// captured password saved with a real Ctrl+S, an automatic login, a refused login
// and its pause; after each road no copy of the password is left in memory the
// module owns. Every road also runs with another mod that wraps the game's event
// call sites loaded after the module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "login_e2e_support.h"

namespace kestrovan::bench {
namespace {

constexpr char kChatPrefix[] = "[Kestrovan] {E8E8F0}";
constexpr uint32_t kChatColour = 0xFFFF505E;

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

class LoginRoadTest : public testing::TestWithParam<E2eClient> {
 protected:
  // With the later mod, the dialogs went through its hooks over the module's.
  void ExpectThroughTheLaterModsHooks(E2eGame& game) {
    if (!GetParam().laterMod) return;
    EXPECT_GT(game.LaterModClientHookRuns(0), 0) << "Show, " << game.Error();
    EXPECT_GT(game.LaterModClientHookRuns(1), 0) << "Close, " << game.Error();
  }
};

TEST_P(LoginRoadTest, CapturedPasswordIsOfferedAndSavedWithCtrlS) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  ASSERT_NE(game.Show(), 0u);
  // No saved password: the engine leaves the dialog alone.
  ASSERT_TRUE(game.FramesFor(500));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_FALSE(game.Traced("login: filled"));

  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  // Right after the capture, before later work reuses the stack it ran on.
  ExpectNoModuleCopies(game, kPassword);
  const uint32_t captured = game.Clock();
  const std::vector<ServerResponse> responses = game.Responses();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].id, kLoginId);
  EXPECT_EQ(responses[0].button, 1);
  EXPECT_EQ(responses[0].text, kPassword);
  EXPECT_TRUE(game.Traced("offer: captured"));

  // Still waiting: a Ctrl+S now is not an answer.
  ASSERT_TRUE(game.FramesUntilClock(captured + 2400));
  ASSERT_TRUE(game.CtrlPress('S'));
  EXPECT_FALSE(game.Traced("offer: shown"));
  EXPECT_FALSE(Has(game.Toasts(), "Saved (1400 ms)"));
  const uint32_t shown = game.FrameUntilTrace("offer: shown", 30);
  ASSERT_NE(shown, 0u) << "the offer did not become visible";
  EXPECT_GE(shown - captured, 2500u);
  EXPECT_LE(shown - captured, 2500u + game.FrameMs());

  ASSERT_TRUE(game.CtrlPress('S'));
  EXPECT_TRUE(Has(game.Toasts(), "Saved (1400 ms)")) << Joined(game.Toasts());
  const std::vector<ChatLine> chat = game.Chat();
  ASSERT_FALSE(chat.empty());
  EXPECT_EQ(chat.back().text,
            std::string(kChatPrefix) + "Password saved encrypted for Player_One. For more info use /kestrovan.");
  EXPECT_EQ(chat.back().colour, kChatColour);

  const std::string vault = game.Vault();
  EXPECT_NE(vault.find("S|127.0.0.1:7777|Test Server|"), std::string::npos) << vault;
  EXPECT_NE(vault.find("A|Player_One|1|0|"), std::string::npos) << vault;
  EXPECT_EQ(vault.find(kPassword), std::string::npos) << "the vault holds the plain password";
  EXPECT_EQ(vault.find(ToHex(kPassword)), std::string::npos) << "the vault holds the password only hex-encoded";

  ExpectNoModuleCopies(game, kPassword);
  ExpectThroughTheLaterModsHooks(game);
}

TEST_P(LoginRoadTest, SavedPasswordIsFilledAndSubmitted) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  const uint32_t shownAt = game.Show();
  ASSERT_NE(shownAt, 0u);

  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  const uint32_t filledAt = static_cast<uint32_t>(std::stoul(reply.substr(reply.find(' ') + 1)));
  EXPECT_GT(filledAt - shownAt, 59u);
  EXPECT_LE(filledAt - shownAt, 60u + game.FrameMs());
  EXPECT_EQ(game.EditBox(), kPassword);
  EXPECT_TRUE(game.Responses().empty()) << "submitted together with the fill";

  ASSERT_TRUE(game.Ok("until response 200", &reply));
  const uint32_t submittedAt = static_cast<uint32_t>(std::stoul(reply.substr(reply.find(' ') + 1)));
  EXPECT_GE(submittedAt - shownAt, 300u);
  EXPECT_LE(submittedAt - shownAt, 300u + game.FrameMs());
  const std::vector<ServerResponse> responses = game.Responses();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].id, kLoginId);
  EXPECT_EQ(responses[0].button, 1);
  EXPECT_EQ(responses[0].text, kPassword);

  // Reported once the server has not shown its login dialog again for 2500 ms.
  ASSERT_TRUE(game.Frames(1));
  EXPECT_TRUE(game.Chat().empty()) << Joined(game.ChatTexts());
  const uint32_t reportedAt = game.UntilLoggedIn();
  ASSERT_NE(reportedAt, 0u);
  EXPECT_GE(reportedAt - submittedAt, 2500u);
  EXPECT_LE(reportedAt - submittedAt, 2500u + game.FrameMs());
  const std::vector<ChatLine> chat = game.Chat();
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat[0].text, std::string(kChatPrefix) + "Logged in as Player_One.");
  EXPECT_EQ(chat[0].colour, kChatColour);
  EXPECT_TRUE(Has(game.Toasts(), "Kestrovan OK (1400 ms)")) << Joined(game.Toasts());

  // The engine's own submit is not captured as a typed password.
  ASSERT_TRUE(game.FramesFor(3000));
  EXPECT_FALSE(game.Traced("offer:"));
  ExpectNoModuleCopies(game, kPassword);
  ExpectThroughTheLaterModsHooks(game);
}

// The saved password is wrong: the server refuses it and shows its login dialog
// again at once. The player never reads "Logged in", only the pause.
TEST_P(LoginRoadTest, AWrongSavedPasswordIsNeverReportedAsLoggedIn) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  options.seeded = "not-the-password";
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  ASSERT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.Responses()[0].text, "not-the-password");
  ASSERT_TRUE(game.FramesFor(800));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(6000));
  EXPECT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.EditBox(), "");
  const std::vector<std::string> chat = game.ChatTexts();
  EXPECT_EQ(chat, std::vector<std::string>{std::string(kChatPrefix) +
                                           "Login reopened - auto-submit paused. Type your password or update it in "
                                           "/kestrovan."})
      << Joined(chat);
  const std::vector<std::string> toasts = game.Toasts();
  EXPECT_FALSE(Has(toasts, "Kestrovan OK (1400 ms)")) << Joined(toasts);
  EXPECT_TRUE(Has(toasts, "Kestrovan paused (check password) (2500 ms)")) << Joined(toasts);
  EXPECT_FALSE(game.Traced("login: accepted"));
}

TEST_P(LoginRoadTest, RefusedLoginPausesUntilTheWindowEndsOrTheAccountChanges) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  const uint32_t submittedAt = game.Clock();

  // The server refuses: the login dialog is back 3 s later.
  ASSERT_TRUE(game.FramesUntilClock(submittedAt + 3000));
  const size_t chatBefore = game.Chat().size();
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(600));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_EQ(game.Responses().size(), 1u);
  EXPECT_TRUE(game.Traced("login: reopened within the window, paused"));
  const std::vector<ChatLine> chat = game.Chat();
  ASSERT_EQ(chat.size(), chatBefore + 1);
  EXPECT_EQ(chat.back().text, std::string(kChatPrefix) +
                                  "Login reopened - auto-submit paused. Type your password or update it in "
                                  "/kestrovan.");
  EXPECT_EQ(chat.back().colour, kChatColour);
  EXPECT_TRUE(Has(game.Toasts(), "Kestrovan paused (check password) (2500 ms)")) << Joined(game.Toasts());
  ASSERT_TRUE(game.Hide());

  // 16 s after the submit the same dialog is filled (and submitted) again.
  ASSERT_TRUE(game.Wait(submittedAt + 16000 - game.Clock()));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  ASSERT_EQ(game.Responses().size(), 2u);
  EXPECT_EQ(game.Responses().back().text, kPassword);
  const uint32_t secondSubmit = game.Clock();

  // Refused again; then the player reconnects as another account.
  ASSERT_TRUE(game.FramesUntilClock(secondSubmit + 1000));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(400));
  EXPECT_EQ(game.EditBox(), "");
  ASSERT_TRUE(game.Hide());
  ASSERT_TRUE(game.SwitchAccount(true));
  const uint32_t switchedAt = game.Clock();
  const uint32_t cleared = game.FrameUntilTrace("login: another account, pause cleared", 200);
  ASSERT_NE(cleared, 0u) << "the pause was not cleared";
  EXPECT_LE(cleared - switchedAt, 2000u + game.FrameMs());
  // Back on the first account, well inside the window of the last submit: the
  // window went with the pause, so the dialog is filled.
  ASSERT_TRUE(game.SwitchAccount(false));
  ASSERT_LT(game.Clock() - secondSubmit, 15000u);
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  EXPECT_EQ(game.EditBox(), kPassword);
  ExpectNoModuleCopies(game, kPassword);
  ExpectThroughTheLaterModsHooks(game);
}

// The later mod's hooks sit over the module's on the client's routines. Before the
// module cleans up, a typed password is captured and a command is taken; after it
// cleaned up (the renderer's shutdown) dialogs and lines still reach the client
// through the module's kept code, once each, and the module hears of none.
class LaterModClientHooksTest : public LoginRoadTest {};

TEST_P(LaterModClientHooksTest, DialogsAndLinesReachTheClientBeforeAndAfterTheModuleCleansUp) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  EXPECT_TRUE(game.Traced("offer: captured"));
  ASSERT_TRUE(game.Line("/kestrovan list"));
  ASSERT_TRUE(game.Line("hello"));
  EXPECT_EQ(game.Sent(), std::vector<std::string>{"hello"});
  int runs[4];
  for (int i = 0; i < 4; ++i) runs[i] = game.LaterModClientHookRuns(i);
  EXPECT_EQ(runs[0], 1);  // Show
  EXPECT_EQ(runs[1], 1);  // Close
  EXPECT_EQ(runs[3], 2);  // both lines

  ASSERT_TRUE(game.Game().Shutdown()) << game.Game().LastError();
  game.TakeTrace();
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  ASSERT_NE(game.Show(2, "Info|Nothing to see.|OK", 0), 0u);
  ASSERT_TRUE(game.Hide());
  ASSERT_TRUE(game.Line("hello again"));
  const std::vector<ServerResponse> responses = game.Responses();
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[1].text, kPassword);
  EXPECT_EQ(game.Sent(), (std::vector<std::string>{"hello", "hello again"}));
  EXPECT_EQ(game.LaterModClientHookRuns(0), runs[0] + 2);
  EXPECT_EQ(game.LaterModClientHookRuns(1), runs[1] + 1);
  EXPECT_EQ(game.LaterModClientHookRuns(2), runs[2] + 1);
  EXPECT_EQ(game.LaterModClientHookRuns(3), runs[3] + 1);
  const std::vector<std::string> heard = game.TakeTrace();
  EXPECT_TRUE(heard.empty()) << Joined(heard);
}

std::string ClientName(const testing::TestParamInfo<E2eClient>& info) {
  return std::string(info.param.folder) + (info.param.laterMod ? "_with_later_mod" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryClient, LoginRoadTest, testing::ValuesIn(kE2eClients), ClientName);
INSTANTIATE_TEST_SUITE_P(EveryClientWithALaterMod, LoginRoadTest, testing::ValuesIn(kE2eClientsWithLaterMod),
                         ClientName);
INSTANTIATE_TEST_SUITE_P(EveryClient, LaterModClientHooksTest, testing::ValuesIn(kE2eClientsWithLaterMod),
                         ClientName);

}  // namespace
}  // namespace kestrovan::bench
