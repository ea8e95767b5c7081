// The properties the fuzz targets check, shared with the unit-test replay of the
// kept inputs (tests/fuzz/corpus, tests/fuzz/regressions) so that both check the
// same thing. A check runs one input through the code and returns what went wrong,
// or an empty text when every property holds; a crash or sanitizer report is a
// finding too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovan::fuzz {

using Check = std::string (*)(const uint8_t* data, size_t size);

std::string CheckVaultReader(const uint8_t* data, size_t size);
std::string CheckColourCodes(const uint8_t* data, size_t size);
std::string CheckLoginClassifier(const uint8_t* data, size_t size);
std::string CheckChatCommand(const uint8_t* data, size_t size);
std::string CheckLaunchArguments(const uint8_t* data, size_t size);
std::string CheckSettingsProfile(const uint8_t* data, size_t size);
std::string CheckX86Decoder(const uint8_t* data, size_t size);
std::string CheckTrampolinePlan(const uint8_t* data, size_t size);
std::string CheckWelcomeLine(const uint8_t* data, size_t size);
std::string CheckInputRouting(const uint8_t* data, size_t size);
std::string CheckLearnedLogins(const uint8_t* data, size_t size);

struct FuzzTarget {
  const char* name;  // the fuzzer is tests/fuzz/<name>_fuzz.cpp; its inputs live in <name>/
  Check check;
};
const std::vector<FuzzTarget>& FuzzTargets();

// Set in a fuzzing process: a fake client set up for the first input serves every
// later one. A replay sets it up for each input, as other tests change the fakes.
extern bool g_reuseFakeWorld;

// The body of every LLVMFuzzerTestOneInput: a broken property aborts with its text.
int RunFuzzCheck(Check check, const uint8_t* data, size_t size);

}  // namespace kestrovan::fuzz
