// The login engine's further cases in the stand-in game on every client build:
// settings that change the roads, the poll without the Show hook (also a dialog
// gone and back with the same id), what is and is not captured, the answers to an
// offer (keys, never-ask, updates, expiry, the Vorlets.asi save box), the
// /kestrovan command and the checkbox export; then the timing of fill and submit
// at three frame rates, the submit delay's clamp, one road on the real clock, and
// the scan itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "login_e2e_support.h"

namespace kestrovan::bench {
namespace {

constexpr char kChatPrefix[] = "[Kestrovan] {E8E8F0}";
constexpr char kRegisterDialog[] = "Register|Choose a password to register your account:|Register";
constexpr char kMessageDialog[] = "Info|Welcome to the server!|OK";
constexpr char kUnhookedLogin[] = "Login|Welcome back, Player_One.~Enter your password to log in:";

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

// "A|nick|loginEnabled|neverAsk|sealed" of the nickname, or empty.
std::vector<std::string> AccountLine(const std::string& vault, const std::string& nick) {
  const size_t at = vault.find("A|" + nick + "|");
  if (at == std::string::npos) return {};
  return SplitBars(vault.substr(at, vault.find("\r\n", at) - at));
}

uint32_t ClockOf(const std::string& untilReply) {
  return static_cast<uint32_t>(std::stoul(untilReply.substr(untilReply.find(' ') + 1)));
}

// Captures kPassword typed into the login dialog and runs frames until the offer shows.
uint32_t CaptureAndShowOffer(E2eGame& game, std::string_view typed = kPassword) {
  if (game.Show() == 0 || !game.Type(typed) || !game.Press(1)) return 0;
  if (!game.Traced("offer: captured")) return 0;
  if (!game.FramesFor(2400)) return 0;
  return game.FrameUntilTrace("offer: shown", 30);
}

class LoginCaseTest : public testing::TestWithParam<E2eClient> {};

TEST_P(LoginCaseTest, AutoSubmitOffFillsOnceAndWaitsForThePlayer) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  options.settings.autoSubmit = 0;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  ASSERT_TRUE(game.FramesFor(2000));
  EXPECT_TRUE(game.Responses().empty());
  EXPECT_EQ(game.EditBox(), kPassword);
  EXPECT_EQ(Count(game.ChatTexts(), std::string(kChatPrefix) + "Password auto-filled. Press Enter to log in."), 1u)
      << Joined(game.ChatTexts());
  EXPECT_EQ(Count(game.Toasts(), "Password filled (1400 ms)"), 1u) << Joined(game.Toasts());

  // The player confirms: the server gets the saved password; typed and saved are
  // the same on an account with auto-login, so nothing is offered.
  ASSERT_TRUE(game.Press(1));
  ASSERT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.Responses()[0].text, kPassword);
  EXPECT_EQ(game.Responses()[0].button, 1);
  ASSERT_TRUE(game.FramesFor(3000));
  EXPECT_FALSE(game.Traced("offer:"));
  ExpectNoModuleCopies(game, kPassword);
}

TEST_P(LoginCaseTest, ChatNotificationsOffStillPostsToasts) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  options.settings.chatNotifications = 0;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  ASSERT_TRUE(game.FramesUntilClock(ClockOf(reply) + 3000));
  ASSERT_NE(game.Show(), 0u);  // refused
  ASSERT_TRUE(game.FramesFor(300));
  EXPECT_TRUE(game.Chat().empty()) << Joined(game.ChatTexts());
  const std::vector<std::string> toasts = game.Toasts();
  EXPECT_EQ(Count(toasts, "Kestrovan OK (1400 ms)"), 1u) << Joined(toasts);
  EXPECT_EQ(Count(toasts, "Kestrovan paused (check password) (2500 ms)"), 1u) << Joined(toasts);
}

TEST_P(LoginCaseTest, PollFindsALoginDialogTheShowHookDidNotSee) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  const uint32_t appeared = game.ShowUnhooked(kLoginId, kUnhookedLogin);
  ASSERT_NE(appeared, 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  // Seen by the next frame's poll, filled 60 ms after that.
  EXPECT_GE(ClockOf(reply) - appeared, 60u);
  EXPECT_LE(ClockOf(reply) - appeared, 60u + 2 * game.FrameMs());
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  ASSERT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.Responses()[0].text, kPassword);
  EXPECT_EQ(game.Responses()[0].id, kLoginId);
}

TEST_P(LoginCaseTest, PollSeesTheSameDialogIdAgainOnlyAfterAGap) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  options.settings.autoSubmit = 0;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  // Shown again with the same id while it is still up: the poll sees nothing new.
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  ASSERT_TRUE(game.FramesFor(500));
  EXPECT_EQ(game.EditBox(), "");
  // Gone for a frame, then shown again: a new dialog for the poll.
  ASSERT_TRUE(game.Ok("samp unhookedgone"));
  ASSERT_TRUE(game.Frames(1));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  EXPECT_EQ(game.EditBox(), kPassword);
  EXPECT_EQ(Count(game.Toasts(), "Password filled (1400 ms)"), 2u) << Joined(game.Toasts());
}

// Only the poll sees these dialogs: they appear and go away without the client's
// Show, Close or Hide routines.
TEST_P(LoginCaseTest, WithoutTheShowHookARefusedLoginBackAfter16sIsFilledAgain) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  const uint32_t submittedAt = game.Clock();
  // Refused: the dialog is back 3 s later; paused, nothing filled.
  ASSERT_TRUE(game.FramesUntilClock(submittedAt + 3000));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  ASSERT_TRUE(game.FramesFor(500));
  EXPECT_EQ(game.EditBox(), "");
  EXPECT_EQ(Count(game.Toasts(), "Kestrovan paused (check password) (2500 ms)"), 1u) << Joined(game.Toasts());
  // The player leaves; the server drops the dialog and shows it again after 16 s.
  ASSERT_TRUE(game.Ok("samp unhookedgone"));
  ASSERT_TRUE(game.Wait(submittedAt + 16000 - game.Clock()));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  ASSERT_TRUE(game.Ok("until response 200", &reply)) << "the dialog back with the same id was not seen";
  const std::vector<ServerResponse> responses = game.Responses();
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[1].id, kLoginId);
  EXPECT_EQ(responses[1].text, kPassword);
  ASSERT_NE(game.UntilLoggedIn(), 0u);
  EXPECT_EQ(Count(game.Toasts(), "Kestrovan OK (1400 ms)"), 2u) << Joined(game.Toasts());
}

TEST_P(LoginCaseTest, WithoutTheShowHookTheModuleSwitchedOnFillsTheDialogBackWithTheSameId) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Line("/kestrovan off"));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  ASSERT_TRUE(game.FramesFor(500));
  EXPECT_EQ(game.EditBox(), "") << "filled while off";
  ASSERT_TRUE(game.Ok("samp unhookedgone"));
  ASSERT_TRUE(game.Frames(2));
  ASSERT_TRUE(game.Line("/kestrovan on"));
  ASSERT_NE(game.ShowUnhooked(kLoginId, kUnhookedLogin), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply)) << "the dialog back with the same id was not seen";
  EXPECT_EQ(game.EditBox(), kPassword);
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  EXPECT_EQ(game.Responses().back().text, kPassword);
}

TEST_P(LoginCaseTest, DialogReplacedBetweenFillAndSubmitIsNotSubmitted) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  ASSERT_NE(game.Show(2, kMessageDialog, 0), 0u);
  ASSERT_TRUE(game.FramesFor(1000));
  EXPECT_TRUE(game.Responses().empty());
  EXPECT_FALSE(game.Traced("login: submitted"));
  EXPECT_TRUE(game.Chat().empty());
}

TEST_P(LoginCaseTest, OnlyAConfirmedPasswordOf1To128CharactersIsCaptured) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  const std::string longest(128, 'p'), tooLong(129, 'p');
  enum Action { kButton1, kButton0, kHidden };
  const struct {
    const std::string* typed;
    Action action;
    bool captured;
  } rows[] = {
      {&tooLong, kButton1, false}, {&longest, kButton0, false}, {&longest, kHidden, false},
      {&longest, kButton1, true},
  };
  for (const auto& row : rows) {
    ASSERT_NE(game.Show(), 0u);
    ASSERT_TRUE(game.Type(*row.typed));
    if (row.action == kHidden) {
      ASSERT_TRUE(game.Hide());
    } else {
      ASSERT_TRUE(game.Press(row.action == kButton1 ? 1 : 0));
    }
    ASSERT_TRUE(game.Frames(2));
    EXPECT_EQ(CountContaining(game.TakeTrace(), "offer: captured"), row.captured ? 1u : 0u)
        << row.typed->size() << " characters, action " << row.action;
  }
  // The server got what was typed whenever a button was pressed.
  const std::vector<ServerResponse> responses = game.Responses();
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_EQ(responses[0].text, tooLong);
  EXPECT_EQ(responses[1].button, 0);
  ExpectNoModuleCopies(game, longest);
}

TEST_P(LoginCaseTest, CtrlNMarksNeverAskAndNoMoreOffersFollow) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  ASSERT_NE(CaptureAndShowOffer(game), 0u);
  ASSERT_TRUE(game.CtrlPress('N'));
  EXPECT_EQ(Count(game.Toasts(), "Won't ask for this account (1400 ms)"), 1u) << Joined(game.Toasts());
  const std::vector<std::string> account = AccountLine(game.Vault(), kNick);
  ASSERT_EQ(account.size(), 5u) << game.Vault();
  EXPECT_EQ(account[3], "1");  // never ask
  EXPECT_EQ(account[4], "");   // no password
  ASSERT_TRUE(game.FramesFor(100));
  game.TakeTrace();
  // Typed again: never-ask without a saved password, nothing is captured.
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  ASSERT_TRUE(game.FramesFor(3000));
  EXPECT_EQ(CountContaining(game.TakeTrace(), "offer:"), 0u);
  ExpectNoModuleCopies(game, kPassword);
}

TEST_P(LoginCaseTest, UpdateOfferDismissedAndSameOfferSavedByTheCommand) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  options.seededLoginEnabled = false;  // not filled: the player types
  ASSERT_TRUE(game.Start(options));
  const std::string vaultBefore = game.Vault();
  ASSERT_NE(CaptureAndShowOffer(game, "changed-pass-77"), 0u);
  EXPECT_TRUE(game.Traced("offer: captured (update)"));
  ASSERT_TRUE(game.CtrlPress('N'));
  EXPECT_EQ(Count(game.Toasts(), "Dismissed (1000 ms)"), 1u) << Joined(game.Toasts());
  EXPECT_EQ(game.Vault(), vaultBefore) << "an update declined with Ctrl+N changed the account";

  // The saved password typed on an account without auto-login: a new offer, and
  // "/kestrovan save" while it is visible stores it with auto-login on.
  ASSERT_NE(CaptureAndShowOffer(game, kPassword), 0u);
  EXPECT_EQ(CountContaining(game.TakeTrace(), "(update)"), 0u);
  ASSERT_TRUE(game.Line("/kestrovan save"));
  ASSERT_TRUE(game.Frames(1));
  EXPECT_EQ(Count(game.Toasts(), "Saved (1400 ms)"), 1u) << Joined(game.Toasts());
  const std::vector<std::string> account = AccountLine(game.Vault(), kNick);
  ASSERT_EQ(account.size(), 5u);
  EXPECT_EQ(account[2], "1");  // auto-login
  EXPECT_TRUE(game.Sent().empty()) << "the command reached the server";
  ExpectNoModuleCopies(game, kPassword);
}

// Vorlets.asi's three exports fault: each is then absent, as without Vorlets.asi:
// a typed password is read from the client's box and offered (no save box), and
// once saved it is filled into the client's box and sent; the game runs on and
// the log names a fault.
TEST(LoginVorletsFaults, FaultingVorletsExportsCountAsAbsent) {
  E2eGame game(kE2eClients[0]);
  E2eOptions options;
  options.vorlets = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Vorlets(true, true, true, "vorlets-field", true));
  ASSERT_TRUE(game.Ok("invoke Vorlets.asi StandinVorlets_SetFaults 4"));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(300));
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  EXPECT_TRUE(game.Traced("offer: captured"));
  EXPECT_FALSE(game.Traced("(save box ticked)"));
  ASSERT_TRUE(game.FramesFor(2400));
  ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  ASSERT_TRUE(game.CtrlPress('S'));
  ASSERT_TRUE(game.FramesFor(1000));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Ok("until response 200"));
  EXPECT_EQ(game.Responses().back().text, kPassword);
  std::string log;
  ASSERT_TRUE(ReadFileBytes(Widen(game.StorageFolder() + "Kestrovan.log"), log));
  EXPECT_NE(log.find("stage=export_fault:Tesavo_Vorlets_"), std::string::npos) << log;
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST_P(LoginCaseTest, VorletsSaveBoxUntickedTickedAndRefused) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.vorlets = true;
  ASSERT_TRUE(game.Start(options));
  // Box shown and left unticked: not captured at all.
  ASSERT_TRUE(game.Vorlets(true, true, false, kPassword, true));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword));
  ASSERT_TRUE(game.Press(1));
  EXPECT_FALSE(game.Traced("offer:"));

  // Ticked, but the server shows its login dialog again within 2500 ms: no save.
  ASSERT_TRUE(game.Vorlets(true, true, true, kPassword, true));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Press(1));  // the text comes from Vorlets.asi's own field
  EXPECT_TRUE(game.Traced("offer: captured (save box ticked)"));
  ASSERT_TRUE(game.FramesFor(1000));
  ASSERT_NE(game.Show(), 0u);
  EXPECT_TRUE(game.Traced("offer: dropped, the login dialog came back"));
  ASSERT_TRUE(game.FramesFor(2000));
  EXPECT_EQ(Count(game.Toasts(), "Saved (1400 ms)"), 0u);

  // Ticked and accepted by the server: saved 2500 ms later, without the prompt.
  ASSERT_TRUE(game.Press(1));
  const uint32_t captured = game.Clock();
  ASSERT_TRUE(game.FramesUntilClock(captured + 2450));
  EXPECT_EQ(Count(game.Toasts(), "Saved (1400 ms)"), 0u);
  ASSERT_TRUE(game.FramesFor(100));
  EXPECT_EQ(Count(game.Toasts(), "Saved (1400 ms)"), 1u) << Joined(game.Toasts());
  EXPECT_FALSE(game.Traced("offer: shown"));
  EXPECT_EQ(AccountLine(game.Vault(), kNick).size(), 5u) << game.Vault();

  // A saved password goes into Vorlets.asi's field too.
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  std::string set;
  EXPECT_GE(game.VorletsLastSet(&set), 1);
  EXPECT_EQ(set, kPassword);
  ExpectNoModuleCopies(game, kPassword);
}

TEST_P(LoginCaseTest, CtrlSWhileChattingIsIgnoredAndHeldKeysSaveOnce) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  ASSERT_NE(CaptureAndShowOffer(game), 0u);
  ASSERT_TRUE(game.ChatInputOpen(true));
  ASSERT_TRUE(game.Keys(true, {kVirtualKeyControl, 'S'}));
  ASSERT_TRUE(game.Frames(5));
  ASSERT_TRUE(game.ChatInputOpen(false));  // the chat closes, the keys still held
  ASSERT_TRUE(game.Frames(5));
  EXPECT_EQ(Count(game.Toasts(), "Saved (1400 ms)"), 0u);
  ASSERT_TRUE(game.Keys(false, {'S', kVirtualKeyControl}));
  ASSERT_TRUE(game.Frames(1));
  // Pressed and held for several frames: one save.
  ASSERT_TRUE(game.Keys(true, {kVirtualKeyControl, 'S'}));
  ASSERT_TRUE(game.Frames(6));
  ASSERT_TRUE(game.Keys(false, {'S', kVirtualKeyControl}));
  ASSERT_TRUE(game.Frames(1));
  EXPECT_EQ(Count(game.Toasts(), "Saved (1400 ms)"), 1u) << Joined(game.Toasts());
  EXPECT_EQ(CountContaining(game.ChatTexts(), "Password saved encrypted for Player_One."), 1u);
}

TEST_P(LoginCaseTest, UnansweredOfferIsGoneAfter18Seconds) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  const uint32_t shown = CaptureAndShowOffer(game);
  ASSERT_NE(shown, 0u);
  ASSERT_TRUE(game.Wait(17900));
  // The last frame before the deadline (frames land at most one frame apart).
  ASSERT_TRUE(game.FramesUntilClock(shown + 18000 - game.FrameMs() - 1));
  ASSERT_LT(game.Clock() - shown, 18000u);
  EXPECT_FALSE(game.Traced("offer: expired"));
  const uint32_t expired = game.FrameUntilTrace("offer: expired", 10);
  ASSERT_NE(expired, 0u);
  EXPECT_GE(expired - shown, 18000u);
  EXPECT_LE(expired - shown, 18000u + game.FrameMs());
  ASSERT_TRUE(game.CtrlPress('S'));
  EXPECT_TRUE(game.Toasts().empty()) << Joined(game.Toasts());
  EXPECT_TRUE(game.Vault().empty());
}

TEST_P(LoginCaseTest, KestrovanCommandSwitchesTheModuleOnAndOff) {
  E2eGame game(GetParam());
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.Line("/kestrovan    off"));
  EXPECT_EQ(Count(game.Toasts(), "Kestrovan OFF (1200 ms)"), 1u) << Joined(game.Toasts());
  EXPECT_NE(game.Ini().find("Enabled=0"), std::string::npos) << game.Ini();
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.FramesFor(500));
  EXPECT_EQ(game.EditBox(), "") << "filled while off";
  ASSERT_TRUE(game.Hide());

  // "on " is not "on"; "save" without an offer, "list", "accounts" and no
  // argument open the settings window, which this module does not draw yet:
  // nothing visible happens and nothing changes.
  for (const char* line : {"/kestrovan on ", "/kestrovan save", "/kestrovan list", "/kestrovan ACCOUNTS",
                           "/kestrovan", "/kestrovan   "}) {
    ASSERT_TRUE(game.Line(line));
    ASSERT_TRUE(game.Frames(1));
    EXPECT_EQ(game.Toasts().size(), 1u) << line << Joined(game.Toasts());
  }
  EXPECT_NE(game.Ini().find("Enabled=0"), std::string::npos);

  ASSERT_TRUE(game.Line("/kestrovan ON"));
  EXPECT_EQ(Count(game.Toasts(), "Kestrovan ON (1200 ms)"), 1u) << Joined(game.Toasts());
  EXPECT_NE(game.Ini().find("Enabled=1"), std::string::npos) << game.Ini();
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 100", &reply));
  EXPECT_EQ(game.EditBox(), kPassword);
  EXPECT_TRUE(game.Sent().empty()) << "a /kestrovan line reached the server";
}

TEST_P(LoginCaseTest, CheckboxExportByNameAndOrdinalInTheGame) {
  E2eGame game(GetParam());
  ASSERT_TRUE(game.Start());
  for (bool byName : {true, false}) {
    SCOPED_TRACE(byName ? "by name" : "by ordinal");
    EXPECT_EQ(game.Query(byName, kLoginId, kLoginDialog), "1 0");  // not in the store
    EXPECT_EQ(game.Query(byName, -1, kLoginDialog), "0 0");
    EXPECT_EQ(game.Query(byName, kLoginId, kRegisterDialog), "0 0");
  }
  ASSERT_NE(CaptureAndShowOffer(game), 0u);
  ASSERT_TRUE(game.CtrlPress('S'));
  for (bool byName : {true, false}) {
    EXPECT_EQ(game.Query(byName, kLoginId, kLoginDialog), "0 0");  // the engine fills it itself
  }
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  for (bool byName : {true, false}) {
    EXPECT_EQ(game.Query(byName, kLoginId, kLoginDialog), "1 1");  // held back after the submit
  }
}

std::string ClientName(const testing::TestParamInfo<E2eClient>& info) { return info.param.folder; }

INSTANTIATE_TEST_SUITE_P(EveryClient, LoginCaseTest, testing::ValuesIn(kE2eClients), ClientName);

//-----------------------------------------------------------------------------
// Timing
//-----------------------------------------------------------------------------

constexpr E2eClient kTimingClient = kE2eClients[6];

struct Lateness {
  uint32_t min = ~0u, max = 0, sum = 0, count = 0;
  void Add(uint32_t v) {
    min = std::min(min, v);
    max = std::max(max, v);
    sum += v;
    ++count;
  }
};

class LoginTimingFiguresTest : public testing::TestWithParam<uint32_t> {};

// Several logins, the dialog arriving at eight points inside a frame: fill and
// submit each land in the first frame at or after their deadline.
TEST_P(LoginTimingFiguresTest, FillAndSubmitLandWithinOneFrameOfTheirDeadlines) {
  E2eGame game(kTimingClient);
  E2eOptions options;
  options.seedPassword = true;
  options.fps = GetParam();
  ASSERT_TRUE(game.Start(options));
  constexpr uint32_t kSubmitDelay = 300;
  Lateness fill, submit;
  for (uint32_t round = 0; round < 8; ++round) {
    // The server's dialog arrives somewhere inside a frame.
    ASSERT_TRUE(game.Ok("clock mid " + std::to_string(round * 1000 / GetParam() / 8)));
    const uint32_t shown = game.Show();
    ASSERT_NE(shown, 0u);
    std::string reply;
    ASSERT_TRUE(game.Ok("until filled 400", &reply));
    const uint32_t filled = ClockOf(reply) - shown;
    ASSERT_TRUE(game.Ok("until response 400", &reply));
    const uint32_t submitted = ClockOf(reply) - shown;
    EXPECT_GE(filled, 60u);
    EXPECT_LT(filled - 60, game.FrameMs()) << "round " << round;
    EXPECT_GE(submitted, kSubmitDelay);
    EXPECT_LT(submitted - kSubmitDelay, game.FrameMs()) << "round " << round;
    fill.Add(filled - 60);
    submit.Add(submitted - kSubmitDelay);
    ASSERT_TRUE(game.Wait(15500));  // past the reopen window
  }
  EXPECT_EQ(game.Responses().size(), 8u);
  std::printf("login timing at %3u fps (frame %.2f ms): fill late by %u..%u ms (mean %.2f), "
              "submit late by %u..%u ms (mean %.2f), %u logins\n",
              GetParam(), 1000.0 / GetParam(), fill.min, fill.max, double(fill.sum) / fill.count, submit.min,
              submit.max, double(submit.sum) / submit.count, fill.count);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, LoginTimingFiguresTest, testing::Values(30u, 60u, 144u));

struct DelayCase {
  int setting;
  uint32_t effective;
};

class LoginSubmitDelayTest : public testing::TestWithParam<DelayCase> {};

TEST_P(LoginSubmitDelayTest, SubmitDelayIsClampedTo100To1500) {
  E2eGame game(kTimingClient);
  E2eOptions options;
  options.seedPassword = true;
  options.settings.submitDelayMs = GetParam().setting;
  ASSERT_TRUE(game.Start(options));
  const uint32_t shown = game.Show();
  ASSERT_NE(shown, 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until response 200", &reply));
  const uint32_t submitted = ClockOf(reply) - shown;
  EXPECT_GE(submitted, GetParam().effective);
  EXPECT_LT(submitted - GetParam().effective, game.FrameMs());
}

INSTANTIATE_TEST_SUITE_P(Delays, LoginSubmitDelayTest,
                         testing::Values(DelayCase{0, 100}, DelayCase{99, 100}, DelayCase{1500, 1500},
                                         DelayCase{5000, 1500}));

// The road of one login with the module on the system's own clock.
TEST(LoginRealClockTest, SavedPasswordIsFilledAndSubmitted) {
  E2eGame game(kTimingClient);
  E2eOptions options;
  options.seedPassword = true;
  options.benchClock = false;
  ASSERT_TRUE(game.Start(options));
  const uint32_t before = game.Clock();
  ASSERT_NE(game.Show(), 0u);
  std::string reply;
  ASSERT_TRUE(game.Ok("until filled 5000", &reply));
  EXPECT_GE(ClockOf(reply) - before, 60u);
  ASSERT_TRUE(game.Ok("until response 20000", &reply));
  EXPECT_GE(ClockOf(reply) - before, 300u);
  ASSERT_EQ(game.Responses().size(), 1u);
  EXPECT_EQ(game.Responses()[0].text, kPassword);
  // Reported once the login dialog has stayed away for 2500 ms of the system's clock.
  for (int i = 0; i < 400 && !game.Traced("login: accepted"); ++i) {
    Sleep(20);
    ASSERT_TRUE(game.Frames(1));
  }
  EXPECT_EQ(Count(game.Toasts(), "Kestrovan OK (1400 ms)"), 1u) << Joined(game.Toasts());
  ExpectNoModuleCopies(game, kPassword);
}

// The scan names the owner of a copy: the heaps the module allocates from and
// the game thread's stack count as its memory.
TEST(LoginMemoryScanTest, CopiesOnTheModulesHeapsAndStackAreItsOwn) {
  E2eGame game(kTimingClient);
  ASSERT_TRUE(game.Start());
  const std::string text = "planted-copy-5512";
  ASSERT_TRUE(game.Ok("plant crt " + ToHex(text)));
  ASSERT_TRUE(game.Ok("plant process " + ToHex(text)));
  ASSERT_TRUE(game.Ok("plant stack " + ToHex(text)));
  std::vector<std::string> owners;
  for (const MemoryHit& hit : game.Scan(text)) {
    owners.push_back(hit.owner);
    EXPECT_TRUE(OwnedByModule(hit)) << hit.owner;
  }
  std::sort(owners.begin(), owners.end());
  EXPECT_EQ(owners, (std::vector<std::string>{"heap:crt", "heap:process", "stack:main"})) << Joined(owners);
}

}  // namespace
}  // namespace kestrovan::bench
