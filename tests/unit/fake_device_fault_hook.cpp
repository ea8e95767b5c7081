// The fake device's faults fail the running test.
#include <gtest/gtest.h>

#include "fakes/fake_overlay_device.h"

namespace kestrovan {
namespace {

void FailTheTest(const std::string& what) { ADD_FAILURE() << what; }

const bool kInstalled = [] {
  g_fakeDeviceFault = &FailTheTest;
  return true;
}();

}  // namespace
}  // namespace kestrovan
