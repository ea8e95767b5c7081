// The plug-in object: one instance at module level. Its constructor subscribes
// the frame driver's handlers to the six game events; its destructor cleans up.
#pragma once

namespace kestrovan {

class KestrovanPlugin {
 public:
  KestrovanPlugin();
  ~KestrovanPlugin();
  KestrovanPlugin(const KestrovanPlugin&) = delete;
  KestrovanPlugin& operator=(const KestrovanPlugin&) = delete;
};

}  // namespace kestrovan
