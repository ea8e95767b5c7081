// Typed chat lines through what the send hook does with them (the command name
// and argument text, the registry lookup) and the "/kestrovan" handler on the
// argument text it is given, and on the whole line as any argument text.
#include <cstring>
#include <string_view>

#include "fakes/fake_foreign_memory.h"
#include "fakes/fake_game.h"
#include "fakes/fake_login_services.h"
#include "login/kestrovan_command.h"
#include "login/login_engine.h"
#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "samp/chat.h"
#include "storage/settings.h"
#include "ui/toast.h"

namespace kestrovan::fuzz {

namespace {

const char* g_kestrovanArguments = nullptr;
int g_kestrovanCalls = 0;
int g_otherCalls = 0;

void KestrovanHandler(const char* arguments) {
  g_kestrovanArguments = arguments;
  ++g_kestrovanCalls;
  OnKestrovanCommand(arguments);
}
void OtherHandler(const char*) { ++g_otherCalls; }

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

void Reset(bool enabled) {
  fake::ResetForeignWorld();  // no client: registering touches nothing
  fake::ResetLoginClient();
  g_loginEngine = LoginEngineState();
  GetSettings() = Settings();
  GetSettings().Enabled = enabled;
  g_toast = ToastSlot();
  // The module's three commands, registered again only when a test changed them.
  const std::vector<ChatCommand>& registry = GetCommandRegistry();
  if (registry.size() != 3 || registry[0].name != "kestrovan" || registry[0].handler != &KestrovanHandler ||
      registry[1].name != "mods" || registry[1].handler != &OtherHandler || registry[2].name != "tesavo" ||
      registry[2].handler != &OtherHandler) {
    ResetChatStateForTesting();
    RegisterChatCommand("kestrovan", &KestrovanHandler);
    RegisterChatCommand("mods", &OtherHandler);
    RegisterChatCommand("tesavo", &OtherHandler);
  }
  g_kestrovanArguments = nullptr;
  g_kestrovanCalls = g_otherCalls = 0;
}

// What "/kestrovan <arguments>" must have done, given Enabled before it.
std::string CheckCommandEffect(const char* arguments, bool enabledBefore) {
  std::string_view word = arguments != nullptr ? arguments : "";
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  const bool on = EqualsFolded(word, "on"), off = EqualsFolded(word, "off");
  auto where = [&] { return "/kestrovan with " + Quote(arguments != nullptr ? arguments : "(null)"); };
  const bool expected = on ? true : off ? false : enabledBefore;
  if (GetSettings().Enabled != expected) return where() + ": Enabled is " + (expected ? "off" : "on");
  const int saves = on || off ? 1 : 0;
  if (fake::g_login.saveSettingsCalls != saves) {
    return where() + ": " + std::to_string(fake::g_login.saveSettingsCalls) + " settings saves";
  }
  // "forget" needs a server; the fuzzed world has none.
  const bool forget = EqualsFolded(word, "forget");
  const char* toast = on ? "Kestrovan ON" : off ? "Kestrovan OFF" : forget ? "Connect to a server first" : "";
  if (g_toast.text != toast) return where() + ": toast " + Quote(g_toast.text);
  const Settings defaults;
  const Settings& s = GetSettings();
  if (s.AutoSubmit != defaults.AutoSubmit || s.SubmitDelayMs != defaults.SubmitDelayMs ||
      s.CaptureOnLogin != defaults.CaptureOnLogin || s.ChatNotifications != defaults.ChatNotifications) {
    return where() + ": another setting changed";
  }
  if (g_loginEngine.offer.exists || !fake::g_login.chat.empty()) return where() + ": the login engine acted";
  return {};
}

}  // namespace

std::string CheckChatCommand(const uint8_t* data, size_t size) {
  // Toasts leave a trace line in the fake; dropped with the input, so that an input
  // leaves nothing allocated behind (which would make every run a leak check).
  struct DropTrace {
    ~DropTrace() { g_fakeGame.trace.clear(); }
  } dropTrace;
  FuzzInput input(data, size);
  const bool enabledBefore = (input.Byte() & 1) != 0;
  const std::string line = CText(input.Rest());
  auto where = [&] { return "typed line " + Quote(line); };

  Reset(enabledBefore);
  TypedCommand typed;
  const bool parsed = ParseTypedCommand(line.c_str(), &typed);
  if (parsed != (!line.empty() && line[0] == '/'))
    return where() + ": parsed is " + (parsed ? "true" : "false");
  bool handled = false;
  if (parsed) {
    // "/" spaces name spaces arguments, the arguments a pointer into the line.
    const std::string_view name(typed.name, strnlen(typed.name, sizeof typed.name));
    if (name.size() == sizeof typed.name) return where() + ": the name is not terminated";
    if (name.size() > kCommandNameLimit) return where() + ": the name is longer than the limit";
    if (name.find_first_of(" \r\n") != std::string_view::npos)
      return where() + ": the name holds a separator";
    size_t at = 1;
    while (line[at] == ' ') ++at;
    if (line.compare(at, name.size(), name) != 0) return where() + ": the name is not the line's";
    at += name.size();
    if (name.size() < kCommandNameLimit && line[at] != '\0' && line[at] != ' ' && line[at] != '\r' &&
        line[at] != '\n') {
      return where() + ": the name stops early";
    }
    while (line[at] == ' ') ++at;
    if (typed.arguments != line.c_str() + at) return where() + ": the argument text starts elsewhere";

    const bool isKestrovan = EqualsFolded(name, "kestrovan");
    const bool isOther = EqualsFolded(name, "mods") || EqualsFolded(name, "tesavo");
    handled = HandleTypedCommand(line.c_str());
    if (handled != (isKestrovan || isOther)) return where() + ": handled is " + (handled ? "true" : "false");
    if (g_kestrovanCalls != (isKestrovan ? 1 : 0) || g_otherCalls != (isOther ? 1 : 0)) {
      return where() + ": the wrong handler ran";
    }
    if (isKestrovan && g_kestrovanArguments != typed.arguments) return where() + ": other argument text";
    if (isKestrovan) {
      if (std::string problem = CheckCommandEffect(typed.arguments, enabledBefore); !problem.empty()) {
        return problem;
      }
    }
  } else if (HandleTypedCommand(line.c_str()) || g_kestrovanCalls + g_otherCalls != 0) {
    return where() + ": a line without a slash ran a handler";
  }
  if (!handled && (GetSettings().Enabled != enabledBefore || !g_toast.text.empty())) {
    return where() + ": a line for the client changed something";
  }

  // The handler on any argument text, as the client's own command table passes it.
  Reset(enabledBefore);
  OnKestrovanCommand(line.c_str());
  return CheckCommandEffect(line.c_str(), enabledBefore);
}

}  // namespace kestrovan::fuzz
