/*
 * Turns a check's result text into something a fuzzer notices: an empty text returns 0, while any
 * other is printed and aborts the process. The target table pairs a name with its check, and Quote
 * renders raw input for the checks' messages.
 */
#include "properties/fuzz_properties.h"

#include <cstdio>
#include <cstdlib>

#include "properties/fuzz_input.h"

namespace kestrovan::fuzz {

std::string Quote(std::string_view bytes) {
  std::string out = "\"";
  // Unsigned, since a signed char such as 0xE9 would sign-extend and print as FFFFFFE9.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

const std::vector<FuzzTarget>& FuzzTargets() {
  static const std::vector<FuzzTarget> targets = {
      {"vault_reader", &CheckVaultReader},
      {"colour_codes", &CheckColourCodes},
      {"login_classifier", &CheckLoginClassifier},
      {"chat_command", &CheckChatCommand},
      {"launch_arguments", &CheckLaunchArguments},
      {"settings_profile", &CheckSettingsProfile},
      {"x86_decoder", &CheckX86Decoder},
      {"trampoline", &CheckTrampolinePlan},
      {"welcome_line", &CheckWelcomeLine},
      {"input_routing", &CheckInputRouting},
      {"learned_logins", &CheckLearnedLogins},
  };
  return targets;
}

int RunFuzzCheck(Check check, const uint8_t* data, size_t size) {
  // Set before the check runs, because PrepareClient reads it during the check.
  g_reuseFakeWorld = true;
  const std::string problem = check(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "property broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace kestrovan::fuzz
