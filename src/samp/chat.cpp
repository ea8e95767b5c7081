// Chat output, command registry and upkeep, typed-command parsing, chat hiding.
#include "samp/chat.h"

#include <cstring>

#include "platform/guarded_memory.h"
#include "samp/client_platform.h"
#include "samp/send_hook.h"

namespace kestrovan {

namespace {

// Prints lines in the client's chat, keeps the module's commands in the client's command table,
// passes typed lines to their handlers and hides the chat window. The registry outlives the
// client's input object: upkeep adds whatever the current object lacks, and typed lines are
// matched against the same registry. Hiding keeps a separate record of the chat object and the
// display mode to put back. Client addresses come from the build detection, and an operation that
// meets a missing client, an unknown build or a failed read gives up quietly, so upkeep and hiding
// can simply be called again later.
struct RegistrationState {
  std::vector<ChatCommand> registry;
  // The registered flags refer to this input object; another address makes them void.
  uint32_t lastInput = 0;
  int32_t lastCount = -1;
};

struct ChatHidingState {
  // Chat object whose display mode is held in savedMode; 0 means there is nothing to put back.
  uint32_t savedChat = 0;
  int32_t savedMode = 0;
};

RegistrationState g_registration;
ChatHidingState g_chatHiding;

// Plausibility limits: a chat object with a page size outside 1..100 or a mode outside 0..2 is
// left untouched.
constexpr int32_t kMaxPageSize = 100;
constexpr int32_t kMaxDisplayMode = 2;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == '\0' || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  // Both must end together: "help" against "helpme" passes the loop and fails here.
  return b[i] == '\0';
}

}  // namespace

//-----------------------------------------------------------------------------
// Chat output
//-----------------------------------------------------------------------------

void CutChatLine(const char* text, char (&out)[kChatLineLimit + 1]) {
  size_t n = 0;
  while (n < kChatLineLimit && text[n] != '\0') {
    out[n] = text[n];
    ++n;
  }
  // n is at most kChatLineLimit, the last index of the array, so the terminator fits even after a
  // cut.
  out[n] = '\0';
}

bool AddChatMessage(const char* text, uint32_t colour) {
  if (text == nullptr || text[0] == '\0') return false;
  const uint32_t base = ClientModuleBase();
  if (base == 0) return false;
  // An unknown build yields empty entries, so the zero slot below ends the call before any client
  // address is formed.
  const ChatEntries chat = ChatEntriesForBuild(DetectClientBuild());
  if (chat.chatSlot == 0) return false;
  uint32_t chatObject = 0;
  if (!ReadForeignPointer(base + chat.chatSlot, &chatObject)) return false;
  char line[kChatLineLimit + 1];
  CutChatLine(text, line);
  const uintptr_t args[] = {colour, reinterpret_cast<uintptr_t>(line)};
  return CallClientMethod(base + chat.chatAddMessage, chatObject, args, 2, nullptr);
}

//-----------------------------------------------------------------------------
// Commands
//-----------------------------------------------------------------------------

bool RegisterChatCommand(const char* name, ChatCommandHandler handler) {
  if (name == nullptr || handler == nullptr) return false;
  for (ChatCommand& command : g_registration.registry) {
    if (EqualsIgnoringAsciiCase(command.name, name)) {
      // A known name gets the new handler in place, so the registry holds no second entry for it.
      command.handler = handler;
      return command.registered;
    }
  }
  g_registration.registry.push_back(ChatCommand{name, handler, false});
  UpkeepChatCommands();
  // False here can mean "not yet": the entry stays in the registry and a later upkeep tries it
  // again.
  return g_registration.registry.back().registered;
}

void UpkeepChatCommands() {
  if (!IsClientLoaded()) return;
  ResolveClientAddresses();
  InstallSendHook();
  const ClientAddresses& a = GetClientAddresses();
  if (a.inputSlot == 0 || a.addCommand == 0) return;
  uint32_t input = 0;
  if (!ReadForeignPointer(a.inputSlot, &input)) return;
  // A new input object starts without our commands, so each entry has to be added to it again.
  if (input != g_registration.lastInput) {
    g_registration.lastInput = input;
    for (ChatCommand& command : g_registration.registry) command.registered = false;
  }
  if (!GuardedReadValue(input + kInputCommandCount, &g_registration.lastCount)) return;
  for (ChatCommand& command : g_registration.registry) {
    if (command.registered) continue;
    const uintptr_t args[] = {
        reinterpret_cast<uintptr_t>(command.name.c_str()),
        reinterpret_cast<uintptr_t>(command.handler)};
    // Stop at the first failed call; entries already added keep their flag, and the next upkeep
    // resumes with this one.
    if (!CallClientMethod(a.addCommand, input, args, 2, nullptr)) return;
    command.registered = true;
  }
  GuardedReadValue(input + kInputCommandCount, &g_registration.lastCount);
}

const std::vector<ChatCommand>& GetCommandRegistry() { return g_registration.registry; }

// For "/ tp 1 2" the name is "tp" and the arguments are "1 2"; the spaces after the slash and
// after the name are skipped.
bool ParseTypedCommand(const char* line, TypedCommand* out) {
  if (line == nullptr || line[0] != '/') return false;
  const char* p = line + 1;
  while (*p == ' ') ++p;
  size_t n = 0;
  while (n < kCommandNameLimit && p[n] != '\0' && p[n] != ' ' && p[n] != '\r' && p[n] != '\n') {
    out->name[n] = p[n];
    ++n;
  }
  out->name[n] = '\0';
  p += n;
  while (*p == ' ') ++p;
  out->arguments = p;
  return true;
}

ChatCommandHandler FindCommandHandler(const char* name) {
  for (const ChatCommand& command : g_registration.registry) {
    if (command.handler != nullptr && EqualsIgnoringAsciiCase(command.name, name)) {
      return command.handler;
    }
  }
  return nullptr;
}

bool HandleTypedCommand(const char* line) {
  TypedCommand typed;
  if (!ParseTypedCommand(line, &typed)) return false;
  const ChatCommandHandler handler = FindCommandHandler(typed.name);
  if (handler == nullptr) return false;
  handler(typed.arguments);
  return true;
}

//-----------------------------------------------------------------------------
// Chat hiding
//-----------------------------------------------------------------------------

void SetChatWindowHidden(bool hide) {
  if (!hide && g_chatHiding.savedChat == 0) return;
  const uint32_t base = ClientModuleBase();
  if (base == 0) {
    g_chatHiding.savedChat = 0;
    return;
  }
  if (!HasValidHeaders(base)) return;
  const ChatEntries chat = ChatEntriesForBuild(DetectClientBuild());
  if (chat.chatSlot == 0) {
    g_chatHiding.savedChat = 0;
    return;
  }
  // Work on a copy so that a fault leaves the state as it was.
  ChatHidingState state = g_chatHiding;
  uint32_t chatObject = 0;
  if (!GuardedReadValue(base + chat.chatSlot, &chatObject)) return;
  // The saved mode belongs to an object that has been replaced, so it must not be written into the
  // new one.
  if (chatObject != state.savedChat) state.savedChat = 0;
  if (chatObject == 0) {
    g_chatHiding = state;
    return;
  }
  if (!IsAcceptedPointer(chatObject)) return;
  int32_t pageSize = 0, mode = 0;
  if (!GuardedReadValue(chatObject + kChatPageSize, &pageSize) ||
      !GuardedReadValue(chatObject + kChatDisplayMode, &mode)) {
    return;
  }
  if (pageSize < 1 || pageSize > kMaxPageSize || mode < 0 || mode > kMaxDisplayMode) {
    g_chatHiding = state;
    return;
  }
  const int32_t hidden = 0;
  if (hide) {
    // Hiding from mode 2 saves 2 and writes 0. Hiding again reads 0 and keeps the 2; without this
    // test the saved mode would become 0 and showing would restore nothing.
    if (state.savedChat == 0 || mode != 0) state.savedMode = mode;
    state.savedChat = chatObject;
    if (mode != 0 && !GuardedWrite(chatObject + kChatDisplayMode, &hidden, sizeof hidden)) return;
  } else {
    // A mode other than 0 was set after the hiding, so it stands and only the record is dropped.
    if (state.savedChat != 0 && mode == 0 &&
        !GuardedWrite(chatObject + kChatDisplayMode, &state.savedMode, sizeof state.savedMode)) {
      return;
    }
    state.savedChat = 0;
  }
  g_chatHiding = state;
}

//-----------------------------------------------------------------------------
// Status
//-----------------------------------------------------------------------------

BridgeStatus GetBridgeStatus() {
  BridgeStatus status;
  // Only what the bridge has already seen: the status never touches the client.
  status.ver = CachedClientBuild();
  status.client = CachedClientVersionName();
  status.input = g_registration.lastInput;
  status.cmds = g_registration.lastCount;
  status.added = !g_registration.registry.empty() && g_registration.registry.front().registered;
  status.sendHook = IsSendHookInstalled();
  return status;
}

void ResetChatStateForTesting() {
  g_registration = RegistrationState{};
  g_chatHiding = ChatHidingState{};
}

}  // namespace kestrovan
