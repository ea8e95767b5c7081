// The settings as the profile routines hand them over: any 32-bit value for each of
// the five keys (the routine turns the key's text into a number), and any
// characters for SealEntropy, as many as the read's buffer takes.
#include <cstring>
#include <string_view>

#include "properties/fuzz_input.h"
#include "properties/fuzz_properties.h"
#include "storage/seal_entropy.h"
#include "storage/settings.h"

namespace kestrovan::fuzz {

namespace {

// Sealed passwords depend on it: it must never change.
constexpr std::string_view kBuiltInEntropy = "ZEBRINA.QX::PassStore::SEAL::w7";

bool SameSettings(const Settings& a, const Settings& b) {
  return a.Enabled == b.Enabled && a.AutoSubmit == b.AutoSubmit && a.SubmitDelayMs == b.SubmitDelayMs &&
         a.CaptureOnLogin == b.CaptureOnLogin && a.ChatNotifications == b.ChatNotifications;
}

std::string Values(const SettingsProfileValues& v) {
  return std::to_string(v.enabled) + "," + std::to_string(v.autoSubmit) + "," +
         std::to_string(v.submitDelayMs) + "," + std::to_string(v.captureOnLogin) + "," +
         std::to_string(v.chatNotifications);
}

std::string CheckSettings(const SettingsProfileValues& read, int32_t changedDelay) {
  auto where = [&] { return "profile values " + Values(read); };
  const Settings s = SettingsFromProfile(read);
  if (s.Enabled != (read.enabled != 0) || s.AutoSubmit != (read.autoSubmit != 0) ||
      s.CaptureOnLogin != (read.captureOnLogin != 0) ||
      s.ChatNotifications != (read.chatNotifications != 0)) {
    return where() + ": a switch is not 'value not 0'";
  }
  const int32_t d = read.submitDelayMs;
  const int32_t delay = d < kMinSubmitDelayMs   ? kMinSubmitDelayMs
                        : d > kMaxSubmitDelayMs ? kMaxSubmitDelayMs
                                                : d;
  if (s.SubmitDelayMs != delay) return where() + ": delay " + std::to_string(s.SubmitDelayMs);

  // What is written reads back as the same settings, and is written in the file's terms.
  const SettingsProfileValues written = ProfileFromSettings(s);
  for (int32_t v : {written.enabled, written.autoSubmit, written.captureOnLogin, written.chatNotifications}) {
    if (v != 0 && v != 1) return where() + ": a switch written as " + std::to_string(v);
  }
  if (!SameSettings(SettingsFromProfile(written), s))
    return where() + ": written " + Values(written) + " reads back otherwise";

  // A delay set in memory out of range is written clamped, the record left as it is.
  Settings changed = s;
  changed.SubmitDelayMs = changedDelay;
  const SettingsProfileValues clamped = ProfileFromSettings(changed);
  if (clamped.submitDelayMs < kMinSubmitDelayMs || clamped.submitDelayMs > kMaxSubmitDelayMs ||
      (changedDelay >= kMinSubmitDelayMs && changedDelay <= kMaxSubmitDelayMs &&
       clamped.submitDelayMs != changedDelay)) {
    return "delay " + std::to_string(changedDelay) + " written as " + std::to_string(clamped.submitDelayMs);
  }
  if (changed.SubmitDelayMs != changedDelay) return "writing changed the record";
  return {};
}

std::string CheckEntropy(const std::wstring& value) {
  std::string shown;
  for (wchar_t c : value) shown.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  auto where = [&] {
    return "SealEntropy of " + std::to_string(value.size()) + " characters " + Quote(shown);
  };
  const SealEntropyBytes e = SealEntropyFromSetting(value);
  if (e.size == 0 || e.size >= kSealEntropyCapacity)
    return where() + ": entropy of " + std::to_string(e.size) + " bytes";
  if (e.bytes[e.size] != '\0') return where() + ": entropy not terminated";
  bool usable = !value.empty() && value.size() <= kSealEntropyCapacity - 2;
  for (wchar_t c : value) usable = usable && c > 0x20 && c < 0x7F;
  const std::string_view got(e.bytes, e.size);
  if (!usable) {
    if (got != kBuiltInEntropy) return where() + ": not the built-in entropy but " + Quote(got);
    return {};
  }
  if (got != shown) return where() + ": entropy " + Quote(got);
  return {};
}

}  // namespace

std::string CheckSettingsProfile(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  SettingsProfileValues read;
  read.enabled = static_cast<int32_t>(input.U32());
  read.autoSubmit = static_cast<int32_t>(input.U32());
  read.submitDelayMs = static_cast<int32_t>(input.U32());
  read.captureOnLogin = static_cast<int32_t>(input.U32());
  read.chatNotifications = static_cast<int32_t>(input.U32());
  const int32_t changedDelay = static_cast<int32_t>(input.U32());
  if (std::string problem = CheckSettings(read, changedDelay); !problem.empty()) return problem;

  // The routine returns at most the buffer less its NUL; the characters are UTF-16 units.
  const size_t count = input.Byte() % kSealEntropyCapacity;
  std::wstring value;
  while (value.size() < count && input.Left() > 0) value.push_back(static_cast<wchar_t>(input.U16()));
  return CheckEntropy(value);
}

}  // namespace kestrovan::fuzz
