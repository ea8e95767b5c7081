// Which server and nickname the game plays under: the launcher's command line
// combined with what the client holds in memory. Computed afresh on every call.
#pragma once

#include <cstdint>
#include <string>

namespace kestrovan {

struct LaunchArguments {
  std::string nickname;
  std::string host;
  int32_t port = 7777;
};

struct SessionIdentity {
  std::string serverKey;     // lower(host) ":" port
  std::string serverLabel;   // display name
  std::string altServerKey;  // client's address ":" port, lower case
  std::string nickname;
  bool Complete() const { return !serverKey.empty() && !nickname.empty(); }
};

// Network game object fields (every build) and the builds 1/2 name text object.
constexpr uint32_t kNetGameHost = 0x20;
constexpr uint32_t kNetGameServerName = 0x121;
constexpr uint32_t kNetGamePort = 0x225;
constexpr uint32_t kPlayerPoolLocalName = 0x0A;
constexpr size_t kHostBufferSize = 128;
constexpr size_t kNameBufferSize = 260;
constexpr size_t kNicknameBufferSize = 32;

// Leading white space, optional sign, decimal digits up to the first other character.
int32_t ParseDecimal(const char* text);
// The -n / -h / -p arguments of a command line (null gives the defaults).
LaunchArguments ParseCommandLineText(const char* commandLine);
// Parsed from the process command line on the first call only.
const LaunchArguments& ParseLaunchArguments();

bool IsDottedDecimal(const std::string& text);
bool ReadLocalPlayerName(char* buffer, size_t size);
void ReadServerEndpoint(char (&host)[kHostBufferSize], char (&name)[kNameBufferSize],
                        int32_t* port);

SessionIdentity ReadSessionIdentity();
// The identity for given launch arguments (the process's are used by the above).
SessionIdentity ReadSessionIdentityWith(const LaunchArguments& arguments);

}  // namespace kestrovan
