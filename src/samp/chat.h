// The client's chat: printing lines, chat commands (client table and send hook),
// hiding the chat window, and the counters the diagnostic log prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "samp/client_build.h"

namespace kestrovan {

using ChatCommandHandler = void (*)(const char* arguments);

struct ChatCommand {
  std::string name;  // without the "/"
  ChatCommandHandler handler = nullptr;
  bool registered = false;  // added to the current input object's table
};

// Client object fields (every build).
constexpr uint32_t kInputCommandCount = 0x14DC;
constexpr uint32_t kChatPageSize = 0x00;
constexpr uint32_t kChatDisplayMode = 0x08;
constexpr size_t kChatLineLimit = 144;
constexpr size_t kCommandNameLimit = 63;

struct BridgeStatus {
  ClientBuild ver = 0;
  uint32_t input = 0;   // last input object seen
  int32_t cmds = -1;    // last command count read
  int added = 0;        // first registry entry registered with the client
  int sendHook = 0;     // send hook installed
  const char* client = nullptr;  // the public version of the client build ("0.3.7-R4"), null: none
};

bool AddChatMessage(const char* text, uint32_t colour);
// Copies at most kChatLineLimit characters, always NUL-terminated.
void CutChatLine(const char* text, char (&out)[kChatLineLimit + 1]);

bool RegisterChatCommand(const char* name, ChatCommandHandler handler);
void UpkeepChatCommands();
const std::vector<ChatCommand>& GetCommandRegistry();

// A typed line that names a command: the command's name as typed and the
// argument text (a pointer into the line).
struct TypedCommand {
  char name[kCommandNameLimit + 1] = {};
  const char* arguments = nullptr;
};
// False when the line does not start with "/".
bool ParseTypedCommand(const char* line, TypedCommand* out);
// The handler of the first registry entry named like the command (ASCII case
// ignored) with a handler; null when none.
ChatCommandHandler FindCommandHandler(const char* name);
// What the send hook does with a typed line: a "/name" line naming a registered
// command goes to its handler with the argument text. False (nothing called) when
// the line names no registered command; the client then gets it.
bool HandleTypedCommand(const char* line);

void SetChatWindowHidden(bool hide);

BridgeStatus GetBridgeStatus();

// Empties the registry and the counters. The module never does this; tests that
// start from a fresh client do.
void ResetChatStateForTesting();

}  // namespace kestrovan
