// The launcher's command line, and what the client holds of the server (its
// address, name and port, written by the server's side), into SessionIdentity.
#include <string_view>

#include "fakes/fake_samp_client.h"
#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "samp/client_build.h"
#include "samp/colour_codes.h"
#include "samp/session_identity.h"

namespace kestrovan::fuzz {

// Starts false, so a check called directly sets up a fresh fake client; RunFuzzCheck turns it on.
bool g_reuseFakeWorld = false;

namespace {

constexpr size_t kCommandLineLimit = 4095;
constexpr int kBuild = 3;
constexpr size_t kHostField = kNetGameServerName - kNetGameHost;  // bytes up to the next field
constexpr size_t kNameField = kNetGamePort - kNetGameServerName;

// slot is the address holding the pointer to the net game object, netGame that object's own
// address, and poolsOffset the place of the pool pointer inside it.
struct FakeClient {
  uint32_t slot = 0, netGame = 0, poolsOffset = 0;
};

// The client once per fuzzing process; afresh for every replayed input, since other
// tests change the fake world in between.
const FakeClient& PrepareClient() {
  static FakeClient client;
  static bool ready = false;
  // Both are needed: ready is false on the first call, when the addresses are still 0, and the
  // flag says whether the earlier world may be kept.
  if (ready && g_reuseFakeWorld) return client;
  fake::LoadFakeClient(fake::EntryPointOf(kBuild));
  const ClientAddresses table = KnownBuildAddresses(kBuild);
  client.slot = fake::kClientBase + table.netGameSlot;
  client.poolsOffset = table.poolsOffset;
  client.netGame = fake::NewObject(0x400);
  ready = true;
  return client;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// What the endpoint read keeps of a field: printable ASCII up to the first other byte.
std::string PrintablePrefix(std::string_view field, size_t limit) {
  // The limit counts characters, so callers pass a buffer size less one for the terminator. NUL
  // ends the text like any other unprintable byte: "ab\x01cd" gives "ab".
  size_t n = 0;
  while (n < field.size() && n < limit && field[n] >= 0x20 && field[n] <= 0x7E) ++n;
  return std::string(field.substr(0, n));
}

bool Dotted(std::string_view s) {
  int dots = 0;
  for (char c : s) {
    if (c == '.') {
      ++dots;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return dots == 3;
}

std::string Describe(const std::string& line) { return "command line " + Quote(line); }

// An option put in front of the line is overridden by the line's own, if it has one.
std::string CheckOverride(const std::string& line, const LaunchArguments& plain) {
  const struct {
    const char* option;
    const char* first;
    const char* second;
  } options[] = {
      {"-n", "KvNickA", "KvNickB"}, {"-h", "kv-a.example", "kv-b.example"}, {"-p", "1111", "2222"}};
  for (const auto& o : options) {
    const LaunchArguments a =
        ParseCommandLineText((std::string(o.option) + " " + o.first + " " + line).c_str());
    const LaunchArguments b =
        ParseCommandLineText((std::string(o.option) + " " + o.second + " " + line).c_str());
    const std::string opt = o.option;
    auto field = [&](const LaunchArguments& x) {
      return opt == "-n" ? x.nickname : opt == "-h" ? x.host : std::to_string(x.port);
    };
    const std::string fa = field(a), fb = field(b), fp = field(plain);
    // Equal results mean the line's own value won, so the line alone must give it too. Different
    // results mean both prefixed values came through, so the line alone must give the default. "-p
    // 5000" gives 5000 three times; an empty line gives 1111, 2222 and 7777.
    if (fa == fb ? fa != fp : (fa != o.first || fb != o.second || fp != (opt == "-p" ? "7777" : ""))) {
      return Describe(line) + ": " + opt + " in front gives " + Quote(fa) + " and " + Quote(fb) + ", alone " +
             Quote(fp);
    }
    // The other options are the line's own.
    for (const LaunchArguments* x : {&a, &b}) {
      if ((opt != "-n" && x->nickname != plain.nickname) || (opt != "-h" && x->host != plain.host) ||
          (opt != "-p" && x->port != plain.port)) {
        return Describe(line) + ": " + opt + " in front changes another option";
      }
    }
  }
  return {};
}

}  // namespace

std::string CheckLaunchArguments(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  const std::string line = CText(input.Text(kCommandLineLimit));
  const bool connected = (flags & 1) != 0;
  const std::string hostField = input.Text(kHostField), nameField = input.Text(kNameField);
  // Four bytes reach ports above 65535, which two bytes cannot; both can give 0.
  const uint32_t clientPort = (flags & 2) ? input.U32() : input.U16();

  const LaunchArguments args = ParseCommandLineText(line.c_str());
  if (args.port < 1 || args.port > 65535) return Describe(line) + ": port " + std::to_string(args.port);
  for (const std::string* value : {&args.nickname, &args.host}) {
    if (!value->empty() && line.find(*value) == std::string::npos) {
      return Describe(line) + ": " + Quote(*value) + " is not from the line";
    }
  }
  if (std::string problem = CheckOverride(line, args); !problem.empty()) return problem;

  // The client's memory: the server's fields, no player pool (so no nickname there).
  const FakeClient& client = PrepareClient();
  // A zero slot stands for a client without a net game object; the fields below are written all
  // the same and must then have no effect.
  fake::Put32(client.slot, connected ? client.netGame : 0);
  fake::Put32(client.netGame + client.poolsOffset, 0);
  // Zero-filled to full size, so a short field ends in NUL and bytes left by an earlier input in
  // the reused object are overwritten. A field filled to its end has no NUL of its own.
  std::vector<uint8_t> fields(kHostField + kNameField, 0);
  std::copy(hostField.begin(), hostField.end(), fields.begin());
  std::copy(nameField.begin(), nameField.end(), fields.begin() + kHostField);
  fake::PutBytes(client.netGame + kNetGameHost, fields);
  fake::Put32(client.netGame + kNetGamePort, clientPort);

  const SessionIdentity id = ReadSessionIdentityWith(args);
  auto where = [&] {
    return Describe(line) + ", client host " + Quote(hostField) + ", name " + Quote(nameField) + ", port " +
           std::to_string(clientPort) + (connected ? "" : " (absent)");
  };
  const std::string host = connected ? PrintablePrefix(hostField, kHostBufferSize - 1) : "";
  const std::string name = connected ? PrintablePrefix(nameField, kNameBufferSize - 1) : "";
  // The client's port wins only inside 1 to 65535; 0 or 70000 falls back to the command line's,
  // whose range was checked above.
  const int32_t port =
      connected && clientPort >= 1 && clientPort <= 65535 ? static_cast<int32_t>(clientPort) : args.port;
  const std::string suffix = ":" + std::to_string(port);

  if (id.nickname != args.nickname) return where() + ": nickname " + Quote(id.nickname);
  for (const std::string* key : {&id.serverKey, &id.altServerKey}) {
    for (char c : *key) {
      if (c >= 'A' && c <= 'Z') return where() + ": key " + Quote(*key) + " holds upper case";
    }
    if (!key->empty() && (key->size() <= suffix.size() ||
                          key->compare(key->size() - suffix.size(), suffix.size(), suffix) != 0)) {
      return where() + ": key " + Quote(*key) + " does not end in " + suffix;
    }
  }
  const std::string alt = host.empty() ? "" : Lower(host) + suffix;
  if (id.altServerKey != alt) return where() + ": altServerKey " + Quote(id.altServerKey);
  const std::string key = !args.host.empty() && !Dotted(args.host) ? Lower(args.host) + suffix
                          : !host.empty()                          ? alt
                          : !args.host.empty()                     ? Lower(args.host) + suffix
                                                                   : "";
  if (id.serverKey != key) return where() + ": serverKey " + Quote(id.serverKey);
  const std::string stripped = StripColourCodes(name);
  // A name made only of colour codes, such as "{FFFFFF}", strips to nothing, so the label moves on
  // to the command line's host in its own letter case, then to the key.
  const std::string label = !stripped.empty() ? stripped : !args.host.empty() ? args.host : key;
  if (id.serverLabel != label) return where() + ": serverLabel " + Quote(id.serverLabel);
  if (id.Complete() != (!key.empty() && !args.nickname.empty())) return where() + ": completeness";
  return {};
}

}  // namespace kestrovan::fuzz
