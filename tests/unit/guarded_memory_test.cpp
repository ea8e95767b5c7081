// The trusted range for pointers read from foreign memory: its edges, both sides.
#include "platform/guarded_memory.h"

#include <gtest/gtest.h>

namespace kestrovan {
namespace {

struct PointerCase {
  uint32_t value;
  bool accepted;
};

constexpr PointerCase kPointerCases[] = {
    {0x00000000u, false},  // null
    {0x0000FFFFu, false},  // last address of the null-pointer region
    {0x00010000u, true},   // first trusted
    {0x00400000u, true},   // the game image
    {0x7FFFFFFFu, true},
    {0xFFFDFFFFu, true},   // last trusted
    {0xFFFE0000u, false},  // first of the top region
    {0xFFFFFFFFu, false},
};

// Usable where the value is needed at compile time.
static_assert(IsAcceptedPointer(0x00010000u) && !IsAcceptedPointer(0xFFFE0000u));

TEST(IsAcceptedPointer, AcceptsExactlyTheTrustedRange) {
  for (const PointerCase& c : kPointerCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.value);
    EXPECT_EQ(IsAcceptedPointer(c.value), c.accepted);
  }
}

}  // namespace
}  // namespace kestrovan
