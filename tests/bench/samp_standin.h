// Loads one build of the stand-in SA-MP client into the test process and gives
// the tests its control exports. The bridge's module-level state is reset around
// each client, as a process with only that client would have it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "samp/chat.h"
#include "samp/client_build.h"
#include "samp/client_input.h"
#include "samp/dialog.h"
#include "samp/dialog_hooks.h"
#include "samp/send_hook.h"
#include "samp/standin_samp_layout.h"

namespace kestrovan::bench {

struct ClientCase {
  const char* folder;
  ClientBuild build;
};

// Every client file of the table; the unknown build separately.
inline constexpr ClientCase kKnownClients[] = {
    {"build1", 1}, {"build2", 2}, {"build3a", 3}, {"build3b", 3}, {"build4", 4},
    {"build5", 5}, {"build6", 6}, {"build7", 7},
};
// Kept out of kKnownClients because loops and parameterized tests over that table expect a build
// number from 1 to 7.
inline constexpr ClientCase kUnknownClient = {"unknown", 0};
// An unknown build whose code holds none of the four patterns.
inline constexpr ClientCase kBareUnknownClient = {"unknown_bare", 0};

inline std::wstring BenchFolder() {
  wchar_t exe[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path(exe, n);
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The self-describing suite member stand-in copied under `name` (its faults
// follow the name); the path of the copy.
inline std::string SuiteMemberCopy(const std::string& name) {
  // Narrows character by character, which keeps a path intact only while it is plain ASCII.
  const std::wstring wide = BenchFolder() + L"standin\\members\\";
  const std::string folder(wide.begin(), wide.end());
  // Fails when the folder already exists, which is fine, so the result is not looked at.
  CreateDirectoryA((folder + "named").c_str(), nullptr);
  const std::string copy = folder + "named\\" + name;
  // FALSE lets the copy replace one left by an earlier run. A failed copy is not reported here:
  // the path is returned either way and the caller notices when it uses the file.
  CopyFileA((folder + "SuiteMember.asi").c_str(), copy.c_str(), FALSE);
  return copy;
}

// Widens each char on its own, so it suits ASCII names such as the folder names above. `text` must
// not be null.
inline std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

// Load calls this after Unload, when hooks in the previous client have already been taken out with
// its code still mapped. Tests that load no client call it themselves.
inline void ResetBridgeForTesting() {
  RemoveDialogHooks();
  RemoveSendHook();
  ForgetSendHookAttemptForTesting();
  SetDialogEventSink({});
  ForgetClientDetection();
  ResetChatStateForTesting();
  ForgetSampfuncsLookup();
}

// Owns one loaded samp.dll. Copying is deleted because two owners would free the same handle
// twice. Apart from Load, Unload and Base, the methods look up an export by name on every call, so
// no function pointer outlives a reload, but a client must be loaded first.
class StandinClient {
 public:
  StandinClient() = default;
  ~StandinClient() { Unload(); }
  StandinClient(const StandinClient&) = delete;
  StandinClient& operator=(const StandinClient&) = delete;

  // Loads samp\<folder>\samp.dll; `resetBridge` = false keeps what the bridge cached.
  bool Load(const char* folder, bool resetBridge = true) {
    // The order matters: the old client goes first, with its hooks, then the cached state, and
    // only then is the new client mapped, so the bridge meets it with nothing remembered.
    Unload();
    if (resetBridge) ResetBridgeForTesting();
    module_ = LoadLibraryW((BenchFolder() + L"samp\\" + Widen(folder) + L"\\samp.dll").c_str());
    return module_ != nullptr;
  }
  // Hooks into the client are removed before its code goes away.
  void Unload() {
    // Makes a repeated call do nothing, as when the destructor follows an explicit Unload. Without
    // a client the hooks are left alone too.
    if (module_ == nullptr) return;
    RemoveDialogHooks();
    RemoveSendHook();
    FreeLibrary(module_);
    module_ = nullptr;
  }
  // A module handle is the address the module is mapped at, and in a 32-bit process it fits
  // uint32_t. The result is 0 while nothing is loaded.
  uint32_t Base() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module_)); }

  template <class Fn>
  Fn Proc(const char* name) const {
    // Fn must match the export's real signature, since the cast checks nothing. An unknown name
    // gives null, which the wrappers below would call.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  uint32_t Routine(standin_samp::Routine r) const {
    return Proc<uint32_t (*)(int)>("StandinSamp_RoutineAddress")(r);
  }
  uint32_t Slot(standin_samp::Object o) const { return Proc<uint32_t (*)(int)>("StandinSamp_Slot")(o); }
  uint8_t* Object(standin_samp::Object o) const {
    return static_cast<uint8_t*>(Proc<void* (*)(int)>("StandinSamp_Object")(o));
  }
  uint32_t Anchor() const { return Proc<uint32_t (*)()>("StandinSamp_AnchorAddress")(); }
  void ShowDialog(int id, int style, const char* caption, const char* body, const char* button) const {
    Proc<void (*)(int, int, const char*, const char*, const char*)>("StandinSamp_ShowDialog")(
        id, style, caption, body, button);
  }
  void PressButton(int button) const { Proc<void (*)(int)>("StandinSamp_PressButton")(button); }
  void HideDialog() const { Proc<void (*)()>("StandinSamp_HideDialog")(); }
  void TypeLine(const char* text) const { Proc<void (*)(const char*)>("StandinSamp_TypeLine")(text); }
  int SentCount() const { return Proc<int (*)()>("StandinSamp_SentCount")(); }
  std::string Sent(int i) const {
    // Zeroed first, so an index for which the export writes nothing gives an empty string. The
    // other text getters do the same.
    char buffer[320] = {};
    Proc<int (*)(int, char*, int)>("StandinSamp_Sent")(i, buffer, sizeof buffer);
    return buffer;
  }
  int ResponseCount() const { return Proc<int (*)()>("StandinSamp_ResponseCount")(); }
  struct Response {
    int id = 0, button = 0;
    std::string text;
  };
  Response ResponseAt(int i) const {
    // Id and button start at 0 and are filled through the out pointers, the text through the local
    // buffer.
    Response r;
    char buffer[520] = {};
    Proc<int (*)(int, int*, int*, char*, int)>("StandinSamp_Response")(i, &r.id, &r.button, buffer,
                                                                       sizeof buffer);
    r.text = buffer;
    return r;
  }
  int ChatLineCount() const { return Proc<int (*)()>("StandinSamp_ChatLineCount")(); }
  std::string ChatLine(int i, uint32_t* colour = nullptr) const {
    char buffer[200] = {};
    uint32_t c = 0;
    Proc<int (*)(int, uint32_t*, char*, int)>("StandinSamp_ChatLine")(i, &c, buffer, sizeof buffer);
    // The export always gets a real place for the colour, and the caller's pointer is written only
    // when one was passed.
    if (colour != nullptr) *colour = c;
    return buffer;
  }
  int CommandCount() const { return Proc<int (*)()>("StandinSamp_CommandCount")(); }
  std::string CommandName(int i) const {
    char buffer[64] = {};
    Proc<int (*)(int, char*, int)>("StandinSamp_CommandName")(i, buffer, sizeof buffer);
    return buffer;
  }
  void RecreateInput() const { Proc<void (*)()>("StandinSamp_RecreateInput")(); }
  void SetChatInputOpen(bool open) const { Proc<void (*)(int)>("StandinSamp_SetChatInputOpen")(open); }
  int CursorCallCount() const { return Proc<int (*)()>("StandinSamp_CursorCallCount")(); }
  std::pair<int, int> CursorCall(int i) const {
    // Starting at -1 keeps an unrecorded call from comparing equal to a real one such as (0, 1).
    int mode = -1, second = -1;
    Proc<int (*)(int, int*, int*)>("StandinSamp_CursorCall")(i, &mode, &second);
    return {mode, second};
  }
  int Runs(standin_samp::Routine r) const { return Proc<int (*)(int)>("StandinSamp_Runs")(r); }
  void SetFaulting(standin_samp::Routine r, bool on) const {
    Proc<void (*)(int, int)>("StandinSamp_SetFaulting")(r, on);
  }
  // Sets two separate sources of the name. The identity tests give them different values to see
  // which one a build uses: with a refused text object name, build 1 falls back to the getter and
  // build 2 does not.
  void SetLocalName(const char* textObject, const char* getter) const {
    Proc<void (*)(const char*, const char*)>("StandinSamp_SetLocalName")(textObject, getter);
  }
  void SetServer(const char* host, const char* name, int port) const {
    Proc<void (*)(const char*, const char*, int)>("StandinSamp_SetServer")(host, name, port);
  }
  void SetEditCapacity(int units) const { Proc<void (*)(int)>("StandinSamp_SetEditCapacity")(units); }
  int EditCapacity() const { return Proc<int (*)()>("StandinSamp_EditCapacity")(); }

 private:
  HMODULE module_ = nullptr;
};

// An address that faults on every access: reserved, never committed, and kept
// reserved so nothing else is placed there.
inline uint32_t UnmappedAddress() {
  // Being static, the block is reserved once and every call returns the same address. It is never
  // released.
  static void* const reserved = VirtualAlloc(nullptr, 0x10000, MEM_RESERVE, PAGE_NOACCESS);
  // The offset puts the address inside the 0x10000 block: a block at 0x00500000 gives 0x00500100,
  // so small offsets to either side fault as well.
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(reserved)) + 0x100;
}

// memcpy asks for no alignment, so any address will do. The page must already be writable, as
// protection is not changed here.
inline void Write32(uint32_t address, uint32_t value) {
  memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), &value, 4);
}
inline uint32_t Read32(uint32_t address) {
  uint32_t v;
  memcpy(&v, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), 4);
  return v;
}
// Keeps the low 32 bits, which is the whole pointer only in a 32-bit process. The result can be
// passed to Read32 and Write32 or compared with addresses stored in the client.
inline uint32_t AddressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace kestrovan::bench
