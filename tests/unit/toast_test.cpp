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

// Long after a toast is gone it stays gone: at 2^31 ms past its deadline (where a
// signed difference turns round) and on, whether the post was near the wrap or not.
TEST_F(ToastTest, AnExpiredToastNeverComesBackHoweverFarTheClockRuns) {
  const struct {
    uint32_t posted;
    uint32_t duration;
  } posts[] = {{1000, 1400}, {0xFFFFFA00u, 1400}, {0x7FFFFF00u, 1000}, {0, 0}};
  const uint32_t later[] = {1, 1000, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xC0000000u, 0xFFFFFFFFu - 2000};
  for (const auto& post : posts) {
    fake::g_world.tick = post.posted;
    PostToast("Saved", post.duration);
    const uint32_t deadline = post.posted + post.duration;
    for (uint32_t after : later) {
      SCOPED_TRACE(testing::Message() << post.posted << " + " << post.duration << ", " << after << " ms past");
      EXPECT_FALSE(VisibleAt(deadline + after));
    }
    EXPECT_TRUE(VisibleAt(deadline));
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
