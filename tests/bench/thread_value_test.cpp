// The hooks' per-thread values in Windows TLS slots: each thread sees only its own
// value, 0 until it sets one, and no read or write (the first one takes the slot)
// changes the thread's last-error value, which belongs to the game inside a hook.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "platform/thread_value_win.h"

namespace kestrovan::bench {
namespace {

TEST(ThreadValue, EachThreadSeesOnlyItsOwnValue) {
  ThreadValue value;
  EXPECT_EQ(value.Get(), 0);
  value.Set(3);
  int seenBefore = -1, seenAfter = -1;
  std::thread other([&] {
    seenBefore = value.Get();
    value.Set(-7);
    seenAfter = value.Get();
  });
  other.join();
  EXPECT_EQ(seenBefore, 0) << "a new thread starts at 0";
  EXPECT_EQ(seenAfter, -7);
  EXPECT_EQ(value.Get(), 3) << "the other thread's value is not this one's";
}

TEST(ThreadValue, LeavesTheLastErrorAsItWas) {
  ThreadValue value;
  const struct {
    const char* step;
    int set;
  } steps[] = {{"first read, which takes the slot", -1}, {"write", 5}, {"read", -1}, {"write of 0", 0}};
  DWORD error = 1000;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    SetLastError(++error);
    if (step.set >= 0) {
      value.Set(step.set);
    } else {
      value.Get();
    }
    EXPECT_EQ(GetLastError(), error);
  }
  EXPECT_EQ(value.Get(), 0);
}

// Threads that take the slot at once end up with one slot between them.
TEST(ThreadValue, ThreadsRacingForTheSlotShareOne) {
  for (int round = 0; round < 20; ++round) {
    ThreadValue value;
    int seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i) {
      threads[i] = std::thread([&value, &seen, i] {
        value.Set(i + 1);
        Sleep(1);
        seen[i] = value.Get();
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[i], i + 1) << "round " << round << ", thread " << i;
    EXPECT_EQ(value.Get(), 0);
  }
}

}  // namespace
}  // namespace kestrovan::bench
