// Shared set-up of the login engine tests: a connected player "Nick" on
// play.example.ro, the fake client and Vorlets.asi, a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_login_services.h"
#include "fakes/storage_fakes.h"
#include "login/login_engine.h"
#include "storage/account_store.h"
#include "storage/learned_logins.h"
#include "storage/settings.h"
#include "storage/vault.h"
#include "fakes/fake_input_platform.h"
#include "ui/esc_grace_gate.h"
#include "ui/toast.h"
#include "windows/settings_window.h"

namespace kestrovan {

constexpr int32_t kLoginId = 7;
constexpr int32_t kPasswordStyle = 3;
constexpr int32_t kInputStyle = 1;
// ResetAll sets the fake clock to this tick, so the deadlines in the tests read as kStart plus an
// offset.
constexpr uint32_t kStart = 500000;
constexpr const char* kServerKey = "play.example.ro:7777";

class LoginFixture : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  // Runs before and after each test, because the engine, settings, store, toast and window states
  // are globals of the process and would otherwise leak into the next test. The clock and the
  // connected player are written last, so none of the resets above can replace them.
  static void ResetAll() {
    fake::ResetLoginClient();
    g_loginEngine = LoginEngineState();
    GetSettings() = Settings();
    MutableAccountStore().clear();
    MutableLearnedLogins().clear();
    fakes::ResetStorageFake();
    g_toast = ToastSlot();
    g_settingsWindow = SettingsWindowState();
    g_escGrace = EscGraceState();
    fake::ResetInputPlatform();
    fake::g_world.tick = kStart;
    fake::g_login.identity = SessionIdentity{kServerKey, "Example RP", "1.2.3.4:7777", "Nick"};
  }

  // The result of SealPassword is ignored: when the fake is told to fail, the returned text is
  // simply empty.
  static std::string Sealed(const std::string& plain) {
    std::string sealed;
    SealPassword(plain.data(), plain.size(), sealed);
    return sealed;
  }
  // Appends straight to the store without looking for an existing record, so a second call with
  // the same nickname adds a second account. SaveVault is not called, and the save counter stays
  // as it was.
  static void SaveAccount(const std::string& password, bool loginEnabled = true,
                          bool neverAsk = false, const std::string& nickname = "Nick") {
    ServerEntry& server = EnsureServer(kServerKey, "Example RP", "");
    AccountRecord record;
    record.nickname = nickname;
    record.sealedPassword = password.empty() ? "" : Sealed(password);
    record.loginEnabled = loginEnabled;
    record.neverAsk = neverAsk;
    server.accounts.push_back(record);
  }
  // Null when the store has no such account, so tests assert on the pointer before they read a
  // field.
  static const AccountRecord* Account(const std::string& nickname = "Nick") {
    return FindAccount(kServerKey, "", nickname);
  }
  // The two markers keep a missing account apart from one whose sealed text cannot be opened;
  // neither can pass for a typed password in a comparison.
  static std::string SavedPlain(const std::string& nickname = "Nick") {
    const AccountRecord* a = Account(nickname);
    if (a == nullptr) return "<none>";
    PlainPassword plain;
    if (!UnsealPassword(a->sealedPassword, plain)) return "<sealed badly>";
    return std::string(plain.bytes, plain.length);
  }

  static uint32_t Now() { return fake::g_world.tick; }
  static void SetNow(uint32_t t) { fake::g_world.tick = t; }
  // Ticks at `t` (absolute fake tick).
  static void TickAt(uint32_t t) {
    SetNow(t);
    LoginEngine::Tick();
  }
  // Ticks every `step` ms from now up to and including `until`.
  static void TickUntil(uint32_t until, uint32_t step = 16) {
    // The loop stops short of `until` and the last tick lands on it exactly, even when the
    // distance is no multiple of the step. From 500000 until 500040 in steps of 16 the ticks are
    // 500016, 500032 and 500040.
    for (uint32_t t = Now() + step; t < until; t += step) TickAt(t);
    TickAt(until);
  }

  static void ShowLogin(bool viaHook = true, int32_t id = kLoginId) {
    fake::ShowDialog(id, kPasswordStyle, "Login", "Welcome back! Enter your password.", "Login",
                     viaHook);
  }
  static void ShowOther(int32_t id) {
    fake::ShowDialog(id, 2, "Shop", "Buy something", "Buy", true);
  }

  // Reading the chat also checks the colour of each line; a wrong colour fails the test but the
  // line is still returned.
  static std::vector<std::string> Chat() {
    std::vector<std::string> lines;
    for (const auto& [text, colour] : fake::g_login.chat) {
      EXPECT_EQ(colour, kLoginChatColour) << text;
      lines.push_back(text);
    }
    return lines;
  }
  static std::string Toast() { return IsToastVisible() ? g_toast.text : "<none>"; }
  static std::vector<int32_t> Buttons() {
    std::vector<int32_t> buttons;
    for (const auto& c : fake::g_login.closes) buttons.push_back(c.button);
    return buttons;
  }
};

}  // namespace kestrovan
