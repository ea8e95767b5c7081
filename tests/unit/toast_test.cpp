#include "ui/toast.h"

#include <gtest/gtest.h>

#include "fakes/fake_foreign_memory.h"

namespace kestrovan {
namespace {

class ToastTest : public ::testing::Test {
 protected:
  void SetUp() override { g_toast = ToastSlot(); }
  void TearDown() override { g_toast = ToastSlot(); }
  static bool VisibleAt(uint32_t t) {
    fake::g_world.tick = t;
    return IsToastVisible();
  }
};

TEST_F(ToastTest, VisibleUpToAndIncludingTheDeadline) {
  const struct {
    uint32_t posted;
    uint32_t duration;
  } rows[] = {{1000, 1400}, {1000, 0}, {0xFFFFFF00u, 0x200}, {0xFFFFFFFFu, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.posted << " + " << row.duration);
    EXPECT_FALSE(VisibleAt(row.posted));
    fake::g_world.tick = row.posted;
    PostToast("Saved", row.duration);
    EXPECT_EQ(g_toast.until, uint32_t(row.posted + row.duration));
    EXPECT_TRUE(VisibleAt(row.posted));
    EXPECT_TRUE(VisibleAt(row.posted + row.duration));  // across the wrap as well
    EXPECT_FALSE(VisibleAt(row.posted + row.duration + 1));
    EXPECT_EQ(g_toast.text, "Saved");  // kept after expiry, not drawn
    g_toast = ToastSlot();
  }
}

TEST_F(ToastTest, APostReplacesTextAndDeadlineTogether) {
  fake::g_world.tick = 5000;
  PostToast("Kestrovan OK", 1400);
  PostToast("Dismissed", 1000);
  EXPECT_EQ(g_toast.text, "Dismissed");
  EXPECT_EQ(g_toast.until, 6000u);
  EXPECT_FALSE(VisibleAt(6001));
  // Posting the slot's own text keeps it.
  fake::g_world.tick = 7000;
  PostToast(g_toast.text.c_str(), 100);
  EXPECT_EQ(g_toast.text, "Dismissed");
  EXPECT_TRUE(VisibleAt(7100));
  // An empty text is never visible.
  PostToast("", 5000);
  EXPECT_FALSE(VisibleAt(7100));
}

}  // namespace
}  // namespace kestrovan
