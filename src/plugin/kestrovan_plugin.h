// The plug-in object: one instance at module level. Its constructor subscribes
// the frame driver's handlers to the six game events; its destructor cleans up.
#pragma once

namespace kestrovan {

// The process is ending (DllMain's detach at process exit, which runs before the
// plug-in object's destructor): the other threads are gone, possibly holding locks
// (the X display's, a heap's) that a call into the system or another module would
// wait on for ever, so the destructor leaves everything as it is.
void NoteProcessEnding();

class KestrovanPlugin {
 public:
  KestrovanPlugin();
  ~KestrovanPlugin();
  KestrovanPlugin(const KestrovanPlugin&) = delete;
  KestrovanPlugin& operator=(const KestrovanPlugin&) = delete;
};

}  // namespace kestrovan
