#include <gtest/gtest.h>

#include "samp/dialog_hooks.h"

namespace kestrovan {
namespace {

TEST(DialogHookCheckTest, OnlyAJumpIntoSampAsiIsHookedAgain) {
  const uint8_t saved[5] = {0xE9, 1, 2, 3, 4};
  const uint8_t jump[5] = {0xE9, 9, 9, 9, 9};
  const uint8_t call[5] = {0xE8, 9, 9, 9, 9};
  constexpr uint32_t kSampAsi = 0x40000000, kOther = 0x50000000;
  const struct {
    const char* what;
    const uint8_t (&current)[5];
    uint32_t destination;
    uint32_t sampAsi;
    HookCheck result;
  } rows[] = {
      {"unchanged", saved, kSampAsi, kSampAsi, HookCheck::Unchanged},
      {"jump into samp.asi", jump, kSampAsi, kSampAsi, HookCheck::Rehook},
      {"jump into another module", jump, kOther, kSampAsi, HookCheck::Accept},
      {"jump outside any module", jump, 0, kSampAsi, HookCheck::Accept},
      {"samp.asi not loaded", jump, 0, 0, HookCheck::Accept},
      {"not a jump", call, kSampAsi, kSampAsi, HookCheck::Accept},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(DecideHookCheck(row.current, saved, row.destination, row.sampAsi), row.result);
  }
}

}  // namespace
}  // namespace kestrovan
