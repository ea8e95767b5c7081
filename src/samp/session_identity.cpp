// Session identity: launch arguments, client memory reads, key and label rules.
#include "samp/session_identity.h"

#include <vector>

#include "platform/guarded_memory.h"
#include "samp/client_build.h"
#include "samp/client_platform.h"
#include "samp/colour_codes.h"

namespace kestrovan {

namespace {

constexpr int32_t kDefaultPort = 7777;
constexpr int32_t kMaxPort = 65535;
constexpr int32_t kMaxTextObjectName = 28;
constexpr int32_t kInlineTextCapacity = 16;

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::vector<std::string> SplitCommandLine(const char* p) {
  std::vector<std::string> tokens;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    const char* start;
    if (*p == '"') {
      start = ++p;
      while (*p != '\0' && *p != '"') ++p;
      tokens.emplace_back(start, p);
      if (*p == '"') ++p;
    } else {
      start = p;
      while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
      tokens.emplace_back(start, p);
    }
  }
  return tokens;
}

// Copies printable ASCII up to the first NUL or other character. False on a fault,
// which keeps what was copied.
bool CopyPrintable(uint32_t address, char* out, size_t limit) {
  size_t n = 0;
  bool faulted = false;
  for (; n < limit; ++n) {
    char c = 0;
    if (!GuardedReadValue(address + static_cast<uint32_t>(n), &c)) {
      faulted = true;
      break;
    }
    if (c < 0x20 || c > 0x7E) break;
    out[n] = c;
  }
  out[n] = '\0';
  return !faulted;
}

// What reading the text object gave: a name, a value that is no name (the getter
// is asked next), or a fault (the read fails).
enum class TextObjectRead { Accepted, Rejected, Faulted };

TextObjectRead ReadTextObjectName(uint32_t textObject, char* buffer, size_t size) {
  int32_t length = 0, capacity = 0;
  if (!GuardedReadValue(textObject + 0x10, &length) ||
      !GuardedReadValue(textObject + 0x14, &capacity)) {
    return TextObjectRead::Faulted;
  }
  if (length < 1 || length > kMaxTextObjectName || static_cast<size_t>(length) >= size) {
    return TextObjectRead::Rejected;
  }
  uint32_t chars = textObject;
  if (capacity >= kInlineTextCapacity) {
    if (!GuardedReadValue(textObject, &chars)) return TextObjectRead::Faulted;
  }
  if (!IsAcceptedPointer(chars)) return TextObjectRead::Rejected;
  char name[kMaxTextObjectName + 1];
  if (!GuardedRead(chars, name, static_cast<size_t>(length))) return TextObjectRead::Faulted;
  for (int32_t i = 0; i < length; ++i) {
    if (name[i] < 0x21 || name[i] > 0x7E) return TextObjectRead::Rejected;
  }
  std::copy(name, name + length, buffer);
  buffer[length] = '\0';
  return TextObjectRead::Accepted;
}

bool ReadGetterName(uint32_t getter, uint32_t playerPool, char* buffer, size_t size) {
  uint32_t text = 0;
  if (getter == 0 || !CallClientMethod(getter, playerPool, nullptr, 0, &text)) return false;
  if (!IsAcceptedPointer(text)) return false;
  size_t n = 0;
  for (; n + 1 < size; ++n) {
    char c = 0;
    if (!GuardedReadValue(text + static_cast<uint32_t>(n), &c)) {
      buffer[0] = '\0';
      return false;
    }
    if (c == '\0') break;
    if (c < 0x20 || c > 0x7E) {
      buffer[0] = '\0';
      return false;
    }
    buffer[n] = c;
  }
  buffer[n] = '\0';
  return n > 0;
}

}  // namespace

int32_t ParseDecimal(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    // Saturate instead of overflowing; every caller range-checks the result.
    if (value < 0x80000000LL) value = value * 10 + (*text - '0');
    ++text;
  }
  if (value > 0x7FFFFFFFLL) value = negative ? 0x80000000LL : 0x7FFFFFFFLL;
  return static_cast<int32_t>(negative ? -value : value);
}

LaunchArguments ParseCommandLineText(const char* commandLine) {
  LaunchArguments arguments;
  if (commandLine == nullptr) return arguments;
  const std::vector<std::string> tokens = SplitCommandLine(commandLine);
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string& value = tokens[i + 1];
    if (tokens[i] == "-n") {
      arguments.nickname = value;
    } else if (tokens[i] == "-h") {
      arguments.host = value;
    } else if (tokens[i] == "-p") {
      const int32_t port = ParseDecimal(value.c_str());
      if (port >= 1 && port <= kMaxPort) arguments.port = port;
    }
  }
  return arguments;
}

const LaunchArguments& ParseLaunchArguments() {
  static const LaunchArguments arguments = ParseCommandLineText(ProcessCommandLine());
  return arguments;
}

bool IsDottedDecimal(const std::string& text) {
  int dots = 0;
  for (char c : text) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

bool ReadLocalPlayerName(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  buffer[0] = '\0';
  ResolveClientAddresses();
  const ClientAddresses& a = GetClientAddresses();
  if (a.netGameSlot == 0 || a.poolsOffset == 0) return false;
  uint32_t netGame = 0, pools = 0, playerPool = 0;
  if (!ReadForeignPointer(a.netGameSlot, &netGame) ||
      !ReadForeignPointer(netGame + a.poolsOffset, &pools) ||
      !ReadForeignPointer(pools + a.playerPoolOffset, &playerPool)) {
    return false;
  }
  const ClientBuild build = DetectClientBuild();
  if (build == 1 || build == 2) {
    switch (ReadTextObjectName(playerPool + kPlayerPoolLocalName, buffer, size)) {
      case TextObjectRead::Accepted: return true;
      case TextObjectRead::Faulted: return false;
      case TextObjectRead::Rejected: break;
    }
  }
  return ReadGetterName(a.localNameGetter, playerPool, buffer, size);
}

void ReadServerEndpoint(char (&host)[kHostBufferSize], char (&name)[kNameBufferSize],
                        int32_t* port) {
  host[0] = '\0';
  name[0] = '\0';
  ResolveClientAddresses();
  const uint32_t slot = GetClientAddresses().netGameSlot;
  uint32_t netGame = 0;
  if (slot == 0 || !ReadForeignPointer(slot, &netGame)) return;
  // A fault ends the read; what was copied before it stays.
  if (!CopyPrintable(netGame + kNetGameHost, host, kHostBufferSize - 1)) return;
  if (!CopyPrintable(netGame + kNetGameServerName, name, kNameBufferSize - 1)) return;
  int32_t clientPort = 0;
  if (GuardedReadValue(netGame + kNetGamePort, &clientPort) && clientPort >= 1 &&
      clientPort <= kMaxPort) {
    *port = clientPort;
  }
}

SessionIdentity ReadSessionIdentityWith(const LaunchArguments& a) {
  SessionIdentity identity;
  if (!a.nickname.empty()) {
    identity.nickname = a.nickname;
  } else {
    char name[kNicknameBufferSize];
    if (ReadLocalPlayerName(name, sizeof name)) identity.nickname = name;
  }
  int32_t port = a.port >= 1 ? a.port : kDefaultPort;
  char host[kHostBufferSize];
  char serverName[kNameBufferSize];
  ReadServerEndpoint(host, serverName, &port);
  const std::string portText = ":" + std::to_string(port);
  const std::string clientHost = host;
  if (!clientHost.empty()) identity.altServerKey = Lower(clientHost) + portText;
  if (!a.host.empty() && !IsDottedDecimal(a.host)) {
    identity.serverKey = Lower(a.host) + portText;
  } else if (!clientHost.empty()) {
    identity.serverKey = Lower(clientHost) + portText;
  } else if (!a.host.empty()) {
    identity.serverKey = Lower(a.host) + portText;
  }
  std::string label = serverName[0] != '\0' ? StripColourCodes(serverName) : std::string();
  if (!label.empty()) {
    identity.serverLabel = std::move(label);
  } else if (!a.host.empty()) {
    identity.serverLabel = a.host;
  } else {
    identity.serverLabel = identity.serverKey;
  }
  return identity;
}

SessionIdentity ReadSessionIdentity() { return ReadSessionIdentityWith(ParseLaunchArguments()); }

}  // namespace kestrovan
