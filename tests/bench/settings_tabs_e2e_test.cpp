// Both tabs of the settings window through real clicks, keys and the clipboard,
// with the real module in the stand-in game: Kestrovan.ini and Kestrovan.vault are
// rewritten as the player acts, and a typed password leaves no copy behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <windows.h>

#include "settings_window_support.h"

namespace kestrovan::bench {
namespace {

using G = SettingsGame;

// "A|nick|loginEnabled|neverAsk|sealed" of the nickname, or empty.
std::vector<std::string> AccountLine(const std::string& vault, const std::string& nick) {
  const size_t at = vault.find("A|" + nick + "|");
  if (at == std::string::npos) return {};
  return SplitBars(vault.substr(at, vault.find("\r\n", at) - at));
}

// The middle of an option row: at the bench's size each switch's explanation takes
// two lines (a row of 66 units), the slider's row is 48; rows 4 apart.
float OptionRowY(int row) {
  constexpr float kMiddle[] = {200 + 33, 270 + 33, 340 + 24, 392 + 33, 462 + 33};
  return G::Top() + G::Px(kMiddle[row]);
}
const float kTrackX = G::Px(274 + 0.54f * 457.88f);
const float kTrackW = G::Px(0.46f * 457.88f);
float SliderX(int ms) { return kTrackX + kTrackW * static_cast<float>(ms - 100) / 1400.0f; }

// Accounts tab geometry.
float EntryY() { return G::Y0() + G::Px(54); }
float ListBand() { return G::Y0() + G::Px(98 + 36) + 1; }
float RowMid(int i, float scroll = 0) { return ListBand() - scroll + G::Px(56 * i + 28); }
float DeleteX(bool scrollbar) { return G::Px(731.88f - 84 + 36) - (scrollbar ? G::Px(12) : 0); }
float SwitchX(bool scrollbar) { return G::Px(731.88f - 84 - 60 + 22) - (scrollbar ? G::Px(12) : 0); }

// The password as the client's login dialog receives it once the module fills it.
std::string FilledAndSent(SettingsGame& game) {
  const size_t before = game.Responses().size();
  if (game.Show() == 0 || !game.FramesFor(1500)) return "<no dialog>";
  const std::vector<ServerResponse> responses = game.Responses();
  return responses.size() > before ? responses.back().text : "<not sent>";
}

// The glyph quads the module drew for a text in this frame, in the order of its
// vertex list: each quad is drawn as the triangles k, k+1, k+2 and k+1, k+3, k+2
// of its four vertices (top left, top right, bottom left, bottom right), textured,
// inside the text's ink.
struct GlyphQuad {
  DrawnVertex corner[4];
};
std::vector<GlyphQuad> GlyphQuadsOf(const FrameCalls& f, const TextCall& text) {
  auto inInk = [&](const DrawnVertex& v) {
    return v.x >= text.inkLeft - 1.0f && v.x <= text.inkRight && v.y >= text.inkTop - 1.0f && v.y <= text.inkBottom;
  };
  std::vector<GlyphQuad> quads;
  for (const DrawCall& call : f.calls) {
    const std::vector<DrawnVertex>& v = call.vertices;
    for (size_t i = 0; i + 6 <= v.size();) {
      const DrawnVertex* a = &v[i];
      const DrawnVertex* b = &v[i + 3];
      const bool quad = !a[0].Solid() && SamePoint(b[0], a[1]) && SamePoint(b[2], a[2]) && b[1].x == a[1].x &&
                        b[1].y == a[2].y && inInk(a[0]) && inInk(b[1]);
      if (!quad) {
        i += 3;
        continue;
      }
      quads.push_back(GlyphQuad{{a[0], a[1], a[2], b[1]}});
      i += 6;
    }
  }
  return quads;
}

// The bytes that find these quads in memory as the module lays its vertices out
// (28 bytes: x, y, z, rhw, colour, u, v; quads one after another), and the mask of
// the bytes compared: z, rhw and the texture coordinates, which name the glyphs
// whatever their place; not the positions (the same text drawn elsewhere is the
// same secret) nor the colour (which a hover changes from frame to frame).
void GlyphPattern(const std::vector<GlyphQuad>& quads, std::string* bytes, std::string* mask) {
  constexpr size_t kStride = 28;
  constexpr float kAtlasWidth = 1024, kAtlasHeight = 2048;  // the module's atlas, in texels
  bytes->assign(quads.size() * 4 * kStride, '\0');
  mask->assign(bytes->size(), '\0');
  for (size_t q = 0; q < quads.size(); ++q) {
    for (size_t c = 0; c < 4; ++c) {
      char* vertex = bytes->data() + (q * 4 + c) * kStride;
      const float fields[4] = {0.0f, 1.0f, quads[q].corner[c].u8 / 8.0f / kAtlasWidth,
                               quads[q].corner[c].v8 / 8.0f / kAtlasHeight};
      std::memcpy(vertex + 8, &fields[0], 8);    // z, rhw
      std::memcpy(vertex + 20, &fields[2], 8);   // u, v
      std::fill_n(mask->data() + (q * 4 + c) * kStride + 8, 8, '\xFF');
      std::fill_n(mask->data() + (q * 4 + c) * kStride + 20, 8, '\xFF');
    }
  }
}

//-----------------------------------------------------------------------------
// Settings tab
//-----------------------------------------------------------------------------

TEST(SettingsTabRoad, TogglesRewriteTheIniAtOnceAndShowSaved) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
  const struct {
    int row;
    const char* key;
  } rows[] = {{0, "Enabled"}, {1, "AutoSubmit"}, {3, "CaptureOnLogin"}, {4, "ChatNotifications"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    const size_t toasts = game.ToastCount();
    ASSERT_TRUE(game.Click(G::Px(320), OptionRowY(row.row)));
    EXPECT_EQ(game.IniValue(row.key), "0");
    EXPECT_EQ(game.ToastCount(), toasts + 1);
    EXPECT_TRUE(game.Toasted("Saved"));
    ASSERT_TRUE(game.Click(G::Px(700), OptionRowY(row.row)));  // the switch end
    EXPECT_EQ(game.IniValue(row.key), "1");
  }
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsTabRoad, DelaySliderDragsInFiftyMillisecondStepsAndKeeps333UntilMoved) {
  SettingsGame game;
  E2eOptions options;
  options.settings.submitDelayMs = 333;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
  EXPECT_TRUE(G::HasText(game.Frame(), "333 ms"));
  ASSERT_TRUE(game.Click(G::Px(300), OptionRowY(2)));  // the label half: no drag
  EXPECT_EQ(game.IniValue("SubmitDelayMs"), "333");
  EXPECT_TRUE(G::HasText(game.Frame(), "333 ms"));

  ASSERT_TRUE(game.Move(SliderX(800), OptionRowY(2)) && game.Button(true) && game.Frames(1));
  EXPECT_EQ(game.IniValue("SubmitDelayMs"), "800");
  const struct {
    float x, y;
    const char* ms;
  } drag[] = {{SliderX(1012), OptionRowY(2), "1000"}, {SliderX(1240), OptionRowY(0), "1250"},
              {kTrackX + kTrackW + 60, OptionRowY(4), "1500"}, {kTrackX - 80, OptionRowY(2), "100"}};
  for (const auto& step : drag) {
    ASSERT_TRUE(game.Move(step.x, step.y) && game.Frames(1));
    EXPECT_EQ(game.IniValue("SubmitDelayMs"), step.ms);
  }
  ASSERT_TRUE(game.Button(false) && game.Frames(1));
  ASSERT_TRUE(game.Move(SliderX(700), OptionRowY(2)) && game.Frames(1));  // released: no drag
  EXPECT_EQ(game.IniValue("SubmitDelayMs"), "100");
  EXPECT_TRUE(G::HasText(game.Frame(), "100 ms"));
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsTabRoad, ResetToDefaultsRestoresTheFiveOptions) {
  SettingsGame game;
  E2eOptions options;
  options.settings = E2eSettings{0, 0, 1200, 0, 0};
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
  ASSERT_TRUE(game.Click(G::Px(380), G::ButtonRow() + G::Px(25)));
  for (const char* key : {"Enabled", "AutoSubmit", "CaptureOnLogin", "ChatNotifications"}) {
    EXPECT_EQ(game.IniValue(key), "1") << key;
  }
  EXPECT_EQ(game.IniValue("SubmitDelayMs"), "300");
  EXPECT_TRUE(game.Toasted("Reset!"));
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsTabRoad, StatusPillFollowsTheAccountSwitchAndTheCardOpensAccounts) {
  SettingsGame game;
  E2eOptions options;
  options.seedPassword = true;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
  FrameCalls f = game.Frame();
  EXPECT_TRUE(G::HasText(f, "Saved (ON)"));
  EXPECT_TRUE(G::HasText(f, kNick));
  // The card: Accounts from the next frame on.
  ASSERT_TRUE(game.Click(G::Px(400), G::Y0() + G::Px(30)));
  f = game.Frame();
  EXPECT_TRUE(G::HasText(f, "SAVED ACCOUNTS"));
  EXPECT_TRUE(G::HasText(f, "ACTIVE"));
  // The row's switch turns its automatic login off.
  ASSERT_TRUE(game.Click(SwitchX(false), RowMid(0)));
  EXPECT_EQ(AccountLine(game.Vault(), kNick).at(2), "0");
  EXPECT_TRUE(game.Toasted("Saved"));
  ASSERT_TRUE(game.Click(G::Px(350), G::Top() + G::Px(52 + 18)));  // the Settings tab
  EXPECT_TRUE(G::HasText(game.Frame(), "Saved (OFF)"));
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(SettingsTabRoad, CaptureCardSavesTheOfferOrMarksNeverAskAndKeepsChatNotifications) {
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "Save" : "Never");
    SettingsGame game;
    ASSERT_TRUE(game.StartWindow());
    ASSERT_NE(game.Show(), 0u);
    ASSERT_TRUE(game.Type(kPassword) && game.Press(1));
    ASSERT_TRUE(game.FramesFor(2400));
    ASSERT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
    const FrameCalls f = game.Frame();
    std::string drawn;  // the card's line, wrapped at this size, read back whole
    for (const TextCall& t : f.texts) drawn += t.text + " ";
    EXPECT_NE(drawn.find("Captured login password ready"), std::string::npos) << drawn;
    EXPECT_TRUE(G::HasText(f, "Capture Password on Login"));
    EXPECT_TRUE(G::HasText(f, "Chat Notifications")) << "the panel grows for the card";
    ASSERT_TRUE(game.Click(G::Px(save ? 560 : 670), G::Y0() + G::Px(72 + 23)));
    // The card is gone; the options stay.
    EXPECT_TRUE(G::HasText(game.Frame(), "Chat Notifications"));
    const std::vector<std::string> account = AccountLine(game.Vault(), kNick);
    ASSERT_EQ(account.size(), 5u) << game.Vault();
    if (save) {
      EXPECT_FALSE(account[4].empty());
      ASSERT_TRUE(game.Tap(kVkEscape));
      EXPECT_EQ(FilledAndSent(game), kPassword);
    } else {
      EXPECT_EQ(account[3], "1");
      EXPECT_TRUE(account[4].empty());
    }
    EXPECT_EQ(game.Game().Quit(), 0);
  }
}

//-----------------------------------------------------------------------------
// Accounts tab
//-----------------------------------------------------------------------------

// Typed, corrected with Backspace, completed with a pasted text holding a tab and a
// line break; Enter stores it sealed; nothing of it stays in the module's memory.
TEST(AccountsTabRoad, TypedAndPastedPasswordIsStoredSealedAndLeavesNoCopy) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  ASSERT_TRUE(game.Click(G::Px(400), EntryY()));
  ASSERT_TRUE(game.TypeKeys("kvpassw"));
  ASSERT_TRUE(game.Tap(kVkBack));
  ASSERT_TRUE(game.Clipboard("-Zeb\trina\r\n4817!"));
  ASSERT_TRUE(game.CtrlPress('V'));
  const std::string password = "kvpass-Zebrina4817!";
  EXPECT_TRUE(G::HasText(game.Frame(), std::string(password.size(), '*')) ||
              G::HasText(game.Frame(), std::string(password.size(), '*') + "|"));
  ASSERT_TRUE(game.Tap(kVkReturn));
  EXPECT_TRUE(game.Toasted("Saved"));
  const std::vector<std::string> account = AccountLine(game.Vault(), kNick);
  ASSERT_EQ(account.size(), 5u) << game.Vault();
  EXPECT_EQ(account[2], "1");
  EXPECT_FALSE(account[4].empty());
  EXPECT_EQ(game.Vault().find(password), std::string::npos);
  EXPECT_EQ(game.Vault().find(ToHex(password)), std::string::npos);
  ExpectNoModuleCopies(game, password, false);
  // The stored password is the one typed: the module fills it into the login dialog.
  ASSERT_TRUE(game.Tap(kVkEscape));
  EXPECT_EQ(FilledAndSent(game), password);
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(AccountsTabRoad, ClosingWithoutSavingLeavesNoCopyOfTheTypedText) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  ASSERT_TRUE(game.Click(G::Px(400), EntryY()));
  const std::string typed = "unsavedzebrinapass";
  ASSERT_TRUE(game.TypeKeys(typed));
  ASSERT_TRUE(game.Tap(kVkEscape));  // leaves the entry
  EXPECT_TRUE(game.WindowShown());
  ASSERT_TRUE(game.Tap(kVkEscape));  // closes
  EXPECT_FALSE(game.WindowShown());
  EXPECT_TRUE(AccountLine(game.Vault(), kNick).empty());
  ExpectNoModuleCopies(game, typed, false);
  EXPECT_EQ(game.Game().Quit(), 0);
}

// A password shown in plain (Show) is drawn frame after frame, then the window
// closes: nothing of it stays in the module's memory (its draw lists, the storage
// they grew out of, the kept frame), neither its text nor the glyph quads it was
// drawn with (found by their texture coordinates, as the device was given them).
TEST(AccountsTabRoad, AShownPasswordLeavesNoCopyOnceTheWindowCloses) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  ASSERT_TRUE(game.Click(G::Px(400), EntryY()));
  const std::string typed = "shownquokkapassword";
  ASSERT_TRUE(game.TypeKeys(typed));
  ASSERT_TRUE(game.Click(G::Px(607), EntryY()));  // Show
  const FrameCalls shown = game.Frame();
  const TextCall* password = G::FindText(shown, "(password)");
  ASSERT_NE(password, nullptr);
  ASSERT_TRUE(password->Inked());
  const std::vector<GlyphQuad> quads = GlyphQuadsOf(shown, *password);
  ASSERT_EQ(quads.size(), typed.size()) << "one quad a letter";
  // From the second glyph on (a freed block's first bytes are the heap's), seven
  // glyphs: 784 bytes of which 448 are compared (the bench's command line holds
  // their hex and the mask's).
  std::string glyphs, mask;
  GlyphPattern(std::vector<GlyphQuad>(quads.begin() + 1, quads.begin() + 8), &glyphs, &mask);
  for (int i = 0; i < 6; ++i) {  // the pointer moving over the shown entry
    ASSERT_TRUE(game.Move(G::Px(300 + 20 * i), EntryY()));
    ASSERT_TRUE(game.Frames(2));
  }
  ASSERT_TRUE(game.Tap(kVkEscape));  // leaves the entry
  ASSERT_TRUE(game.Tap(kVkEscape));  // closes
  EXPECT_FALSE(game.WindowShown());
  ASSERT_TRUE(game.Frames(2));
  ExpectNoModuleCopies(game, typed, false);
  // The module's own storage is on the C runtime's heap; what the device keeps
  // (its buffers' memory, the vertices of a draw from memory it queued) on the
  // process heap: neither may still hold the frame.
  std::string all;
  const std::vector<MemoryHit> hits = game.ScanMasked(glyphs, mask);
  for (const MemoryHit& hit : hits) all += "\n  " + hit.address + " " + hit.owner;
  for (const MemoryHit& hit : hits) {
    EXPECT_FALSE(OwnedByModule(hit)) << "the shown password's glyph quads at " << hit.address << " in " << hit.owner
                                     << (hit.owner == "heap:process" ? " (the device's)" : "")
                                     << "; every copy:" << all;
  }
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(AccountsTabRoad, EmptyEntryAsksForAPasswordShowHideAndThe128ByteLimit) {
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  ASSERT_TRUE(game.Click(G::Px(682), EntryY()));  // Save with nothing typed
  EXPECT_TRUE(game.Toasted("Enter a password first"));
  ASSERT_TRUE(game.Click(G::Px(400), EntryY()));
  ASSERT_TRUE(game.TypeKeys("abc"));
  ASSERT_TRUE(game.Click(G::Px(607), EntryY()));  // Show
  FrameCalls f = game.Frame();
  // Shown in plain: the module's trace names it only as the password, never its text.
  EXPECT_TRUE(G::HasText(f, "(password)"));
  EXPECT_FALSE(G::HasText(f, "abc"));
  EXPECT_TRUE(G::HasText(f, "Hide"));
  ASSERT_TRUE(game.Click(G::Px(607), EntryY()));  // Hide
  EXPECT_TRUE(G::HasText(game.Frame(), "***"));
  // 127 typed plus one is accepted, the next dropped.
  ASSERT_TRUE(game.Click(G::Px(400), EntryY()));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.Tap(kVkBack));
  ASSERT_TRUE(game.TypeKeys(std::string(127, 'k') + "xy"));
  ASSERT_TRUE(game.Tap(kVkReturn));
  ASSERT_TRUE(game.Tap(kVkEscape));
  EXPECT_EQ(FilledAndSent(game), std::string(127, 'k') + "x");
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(AccountsTabRoad, WithoutASessionSaveAsksToConnectAndKeepsTheText) {
  // A build that knows the name only from the launcher's -n, started without it.
  SettingsGame game(E2eClient{"build4", true});
  ASSERT_TRUE(game.StartWindow());
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  EXPECT_TRUE(G::HasText(game.Frame(), "Connect to a server to add an account"));
  ASSERT_TRUE(game.Click(G::Px(400), EntryY()));
  ASSERT_TRUE(game.TypeKeys("keepme"));
  ASSERT_TRUE(game.Tap(kVkReturn));
  EXPECT_TRUE(game.Toasted("Connect to a server first"));
  ASSERT_TRUE(game.Game().SetClock(game.Clock() / 1000 * 1000 + 1500));  // caret off: the stars alone
  EXPECT_TRUE(G::HasText(game.Frame(), "******"));
  EXPECT_EQ(game.Vault().find("keepme"), std::string::npos);
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(AccountsTabRoad, DeleteAsksForASecondClickWithin3500Ms) {
  SettingsGame game;
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 2;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  FrameCalls f = game.Frame();
  ASSERT_EQ(std::count_if(f.texts.begin(), f.texts.end(), [](const TextCall& t) { return t.text == "Delete"; }), 3);
  ASSERT_TRUE(game.Click(DeleteX(false), RowMid(1)));  // Player_00: armed
  EXPECT_TRUE(G::HasText(game.Frame(), "Confirm?"));
  ASSERT_TRUE(game.Click(DeleteX(false), RowMid(2)));  // Player_01: armed instead
  ASSERT_TRUE(game.Click(DeleteX(false), RowMid(1)));  // Player_00 again: only armed
  EXPECT_FALSE(AccountLine(game.Vault(), "Player_00").empty());
  ASSERT_TRUE(game.Game().AdvanceClock(3500));
  f = game.Frame();
  EXPECT_FALSE(G::HasText(f, "Confirm?"));
  ASSERT_TRUE(game.Click(DeleteX(false), RowMid(1)));
  ASSERT_TRUE(game.Click(DeleteX(false), RowMid(1)));
  EXPECT_TRUE(AccountLine(game.Vault(), "Player_00").empty());
  EXPECT_FALSE(AccountLine(game.Vault(), "Player_01").empty());
  EXPECT_TRUE(game.Toasted("Account deleted"));
  EXPECT_EQ(game.Game().Quit(), 0);
}

// Ctrl+N once on the save bar: the account is listed, marked, in both languages;
// "Ask again" clears the choice in the vault and the bar offers at the next login.
TEST(AccountsTabRoad, ANeverAskAccountIsListedMarkedAndAskAgainBringsTheSaveOfferBack) {
  SettingsGame game;
  E2eOptions options;
  options.seededNeverAsk = true;
  options.otherAccounts = 1;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_EQ(AccountLine(game.Vault(), kNick).at(3), "1") << game.Vault();
  ASSERT_TRUE(game.Romanian(true));
  ASSERT_TRUE(game.Move(G::kWidth - 40, G::kHeight - 40));  // the pointer away from the window
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(2));
  Picture picture;
  FrameCalls f = game.Shot("settings-accounts-ro-never-ask", &picture);
  EXPECT_TRUE(G::HasText(f, "nu mai intreb"));
  EXPECT_TRUE(G::HasText(f, "Intreaba iar"));
  ASSERT_TRUE(game.Romanian(false) && game.Frames(2));
  f = game.Shot("settings-accounts-en-never-ask", &picture);
  EXPECT_TRUE(G::HasText(f, "2"));  // the count badge: both accounts
  EXPECT_TRUE(G::HasText(f, "ACTIVE"));
  EXPECT_TRUE(G::HasText(f, "never ask"));
  EXPECT_EQ(std::count_if(f.texts.begin(), f.texts.end(), [](const TextCall& t) { return t.text == "Ask again"; }),
            1);
  // The player's own row is the first: its "Ask again" sits where the switch would,
  // its fill left of the label.
  const int buttonLeft = static_cast<int>(G::Px(731.88f - 84 - 96 + 4));
  const int buttonTop = static_cast<int>(RowMid(0) - G::Px(10));
  EXPECT_TRUE(Near(picture.At(buttonLeft, buttonTop), 0x1A1D29, 12)) << std::hex << picture.At(buttonLeft, buttonTop);
  ASSERT_TRUE(game.Click(SwitchX(false), RowMid(0)));
  EXPECT_TRUE(game.Toasted("Will ask for this account again"));
  const std::vector<std::string> account = AccountLine(game.Vault(), kNick);
  ASSERT_EQ(account.size(), 5u) << game.Vault();
  EXPECT_EQ(account[3], "0");
  EXPECT_FALSE(AccountLine(game.Vault(), "Player_00").empty());
  EXPECT_FALSE(G::HasText(game.Frame(), "never ask"));
  // Logged in by hand: the bar asks to save the password again.
  ASSERT_TRUE(game.Tap(kVkEscape));
  ASSERT_NE(game.Show(), 0u);
  ASSERT_TRUE(game.Type(kPassword) && game.Press(1));
  ASSERT_TRUE(game.FramesFor(2400));
  EXPECT_NE(game.FrameUntilTrace("offer: shown", 30), 0u);
  EXPECT_EQ(game.Game().Quit(), 0);
}

TEST(AccountsTabRoad, FortyAccountsScrollByTheWheelClampAndDrawOnlyTheirVisibleRows) {
  SettingsGame game;
  E2eOptions options;
  options.seedPassword = true;
  options.otherAccounts = 39;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  auto nicknames = [](const FrameCalls& f) {
    std::vector<const TextCall*> rows;
    for (const TextCall& t : f.texts) {
      if (t.text.rfind("Player_", 0) == 0 && t.left == static_cast<int>(G::Px(326))) rows.push_back(&t);
    }
    return rows;
  };
  FrameCalls f = game.Frame();
  std::vector<const TextCall*> rows = nicknames(f);
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.size(), 20u);  // only the rows in the band, of 40
  EXPECT_EQ(rows.front()->text, kNick);  // the current account first
  const int firstTop = rows.front()->top;
  bool scrollbar = false;
  for (const DrawCall& d : f.draws) scrollbar |= !d.vertices.empty() && d.vertices[0].colour == 0x66FFFFFF;
  EXPECT_TRUE(scrollbar);

  ASSERT_TRUE(game.Move(G::Px(500), RowMid(3)) && game.Wheel(-120) && game.Frames(1));
  f = game.Frame();
  rows = nicknames(f);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front()->text, kNick);  // 42 px up, still partly in the band
  EXPECT_EQ(rows.front()->top, firstTop - 42);
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(game.Wheel(-120));
  f = game.Frame();
  rows = nicknames(f);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()->text, "Player_38");  // the last row, clamped at the end
  // Wheel up past the start: back at the top.
  for (int i = 0; i < 80; ++i) ASSERT_TRUE(game.Wheel(120));
  f = game.Frame();
  rows = nicknames(f);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front()->top, firstTop);
  EXPECT_EQ(game.Game().Quit(), 0);
}

//-----------------------------------------------------------------------------
// Files that cannot be written
//-----------------------------------------------------------------------------

// The module in a read-only folder or on a full disk (the mounts of
// prepare_storage_mounts.sh): every control that writes a file says "Save failed",
// none says "Saved", "Reset!" or "Account deleted", and after a restart the files
// are as they were, the deleted account back in the list.
class UnwritableFolderRoad : public testing::TestWithParam<bool> {};

constexpr char kKeeperVault[] =
    "# TESAVO Kestrovan Vault (Windows DPAPI encrypted per-user)\r\n"
    "S|other.example.ro:7777|Other RP|198.51.100.4:7777\r\n"
    "A|Keeper|1|0|01000000D08C9DDF0115D1118C7A00C04FC297EB\r\n";

TEST_P(UnwritableFolderRoad, EveryControlShowsSaveFailedAndARestartFindsTheFilesAsBefore) {
  const bool full = GetParam();
  const std::wstring folder = FolderFromEnvironment(full ? L"KV_FULL_DIR" : L"KV_RO_DIR");
  const std::wstring slot = FolderFromEnvironment(L"KV_MODULE_SLOT");
  if (folder.empty() || slot.empty()) {
    GTEST_SKIP() << "KV_RO_DIR, KV_FULL_DIR, KV_MODULE_SLOT not set: run tests/bench/prepare_storage_mounts.sh";
  }
  ASSERT_TRUE(CopyFileW(Widen(ModulePath()).c_str(), (slot + L"Kestrovan.asi").c_str(), FALSE));
  FullFolderCleanup cleanup;
  if (full) {
    cleanup.folder = folder;
    cleanup.Clear();
    ASSERT_TRUE(WriteFileBytes(folder + L"Kestrovan.vault", kKeeperVault));
    const size_t filled = FillDisk(folder);
    ASSERT_GT(filled, 0u);
    ASSERT_LT(filled, 1u << 20) << "KV_FULL_DIR is not a small disk";
  }
  E2eOptions options;
  options.moduleFolder = Narrow(folder);
  struct Files {
    bool ini;
    std::string iniBytes, vault;
  };
  auto read = [&] {
    Files f{FileExists(folder + L"Kestrovan.ini"), {}, {}};
    ReadFileBytes(folder + L"Kestrovan.ini", f.iniBytes);
    ReadFileBytes(folder + L"Kestrovan.vault", f.vault);
    return f;
  };

  Files before;
  {
    SettingsGame game;
    ASSERT_TRUE(game.StartWindow(options));
    before = read();
    ASSERT_FALSE(before.vault.empty()) << "no vault in " << game.StorageFolder();
    ASSERT_TRUE(game.Line("/kestrovan") && game.Frames(1));
    ASSERT_TRUE(game.WindowShown());
    const struct {
      const char* name;
      float x, y;
    } controls[] = {
        {"Kestrovan", G::Px(320), OptionRowY(0)},
        {"Auto-Submit Login", G::Px(320), OptionRowY(1)},
        {"Submit Delay", SliderX(1000), OptionRowY(2)},
        {"Capture Password on Login", G::Px(320), OptionRowY(3)},
        {"Chat Notifications", G::Px(320), OptionRowY(4)},
        {"Reset to Defaults", G::Px(380), G::ButtonRow() + G::Px(25)},
    };
    for (const auto& control : controls) {
      SCOPED_TRACE(control.name);
      const size_t toasts = game.ToastCount();
      ASSERT_TRUE(game.Click(control.x, control.y));
      const std::vector<std::string> now = game.Toasts();
      ASSERT_EQ(now.size(), toasts + 1);
      EXPECT_EQ(now.back(), "Save failed (1400 ms)");
    }
    // The window shows what is in memory for this run: the delay moved to 1000,
    // then the reset put it back.
    EXPECT_TRUE(G::HasText(game.Frame(), "300 ms"));

    ASSERT_TRUE(game.Click(G::Px(600), G::Top() + G::Px(52 + 18)));  // the Accounts tab
    ASSERT_TRUE(G::HasText(game.Frame(), "Keeper"));
    size_t toasts = game.ToastCount();
    ASSERT_TRUE(game.Click(SwitchX(false), RowMid(0)));
    std::vector<std::string> now = game.Toasts();
    ASSERT_EQ(now.size(), toasts + 1);
    EXPECT_EQ(now.back(), "Save failed (1400 ms)");
    toasts = now.size();
    ASSERT_TRUE(game.Click(DeleteX(false), RowMid(0)));
    ASSERT_TRUE(game.Click(DeleteX(false), RowMid(0)));
    now = game.Toasts();
    ASSERT_EQ(now.size(), toasts + 1);
    EXPECT_EQ(now.back(), "Save failed (1400 ms)");
    EXPECT_FALSE(G::HasText(game.Frame(), "Keeper"));  // gone for this run
    for (const std::string& t : game.Toasts()) {
      EXPECT_NE(t.rfind("Saved (", 0), 0u) << t;
      EXPECT_NE(t.rfind("Reset! (", 0), 0u) << t;
      EXPECT_NE(t.rfind("Account deleted (", 0), 0u) << t;
    }
    EXPECT_EQ(game.Game().Quit(), 0);
  }
  const Files after = read();
  EXPECT_EQ(after.ini, before.ini);
  EXPECT_EQ(after.iniBytes, before.iniBytes);
  EXPECT_EQ(after.vault, before.vault);

  // The next start: the files still as they were, the account back.
  SettingsGame game;
  ASSERT_TRUE(game.StartWindow(options));
  ASSERT_TRUE(game.Line("/kestrovan list") && game.Frames(1));
  EXPECT_TRUE(G::HasText(game.Frame(), "Keeper"));
  EXPECT_EQ(game.Game().Quit(), 0);
  const Files restarted = read();
  EXPECT_EQ(restarted.ini, before.ini);
  EXPECT_EQ(restarted.iniBytes, before.iniBytes);
  EXPECT_EQ(restarted.vault, before.vault);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritableFolderRoad, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "FullDisk" : "ReadOnlyFolder");
                         });

}  // namespace
}  // namespace kestrovan::bench
