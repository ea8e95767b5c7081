// The login engine's Windows services: the sibling dialog module's exports, the
// keyboard and foreground tests, and the module's own export by name and ordinal.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "login/login_services.h"

namespace kestrovan::bench {
namespace {

namespace services = login_services;

std::wstring BesideExe(const wchar_t* relative) {
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring path = exe;
  return path.substr(0, path.find_last_of(L"\\/") + 1) + relative;
}

using ConfigureFn = void(__cdecl*)(bool, bool, bool, const char*, bool);
using LastSetFn = int(__cdecl*)(char*, int);

// A name the module does not export comes back as null, so callers assert on the result before
// calling through it. Fn must match the export's real signature and calling convention; the casts
// check neither.
template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

TEST(LoginServicesTest, VorletsAbsentCountsAsFalse) {
  // The answers below mean something only while the module is not loaded in this process, so a
  // copy left over from another test stops this one here.
  ASSERT_EQ(GetModuleHandleA("Vorlets.asi"), nullptr);
  bool shown = true, ticked = true;
  char buffer[16] = {};
  EXPECT_FALSE(services::VorletsSetInputText("x"));
  EXPECT_FALSE(services::VorletsGetInputText(buffer, sizeof buffer));
  EXPECT_FALSE(services::VorletsGetSaveCheck(1, &shown, &ticked));
}

TEST(LoginServicesTest, VorletsExportsAreCalledWithTheirAnswers) {
  HMODULE vorlets = LoadLibraryW(BesideExe(L"standin\\Vorlets.asi").c_str());
  ASSERT_NE(vorlets, nullptr);
  auto configure = Export<ConfigureFn>(vorlets, "StandinVorlets_Configure");
  auto lastSet = Export<LastSetFn>(vorlets, "StandinVorlets_LastSetText");
  ASSERT_NE(configure, nullptr);
  ASSERT_NE(lastSet, nullptr);
  const struct {
    bool known, shown, ticked;
    const char* input;
    bool inputResult;
  } rows[] = {{true, true, true, "typed", true}, {true, true, false, "", false},
              {false, false, false, "other", true}};
  for (const auto& row : rows) {
    configure(row.known, row.shown, row.ticked, row.input, row.inputResult);
    // Both start as the opposite of the expected value, so the checks below pass only if the call
    // writes them, even in the third row, where it returns false.
    bool shown = !row.shown, ticked = !row.ticked;
    EXPECT_EQ(services::VorletsGetSaveCheck(7, &shown, &ticked), row.known);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(ticked, row.ticked);
    char buffer[256] = {};
    EXPECT_EQ(services::VorletsGetInputText(buffer, sizeof buffer), row.inputResult);
    EXPECT_STREQ(buffer, row.input);
    EXPECT_TRUE(services::VorletsSetInputText("filled"));
    char set[64] = {};
    EXPECT_EQ(lastSet(set, sizeof set), 1);
    EXPECT_STREQ(set, "filled");
  }
  // Drops the reference taken above, so the last call must notice that the module has gone and not
  // use an export address it kept.
  FreeLibrary(vorlets);
  EXPECT_FALSE(services::VorletsSetInputText("gone"));
}

TEST(LoginServicesTest, KeysAndForegroundOfThisProcess) {
  HWND window = CreateWindowExA(0, "STATIC", "login keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  SetForegroundWindow(window);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  // Windows may refuse the foreground to a background process, and the keys sent below would then
  // go to another window. The window is destroyed first because GTEST_SKIP returns from the test.
  if (GetForegroundWindow() != window) {
    DestroyWindow(window);
    GTEST_SKIP() << "no foreground window for the test process here";
  }
  EXPECT_TRUE(services::IsForegroundWindowOurs());
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = VK_CONTROL;
  input[1].ki.wVk = 'S';
  SendInput(2, input, sizeof(INPUT));
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_TRUE(services::IsKeyDown(VK_CONTROL));
  EXPECT_TRUE(services::IsKeyDown('S'));
  EXPECT_FALSE(services::IsKeyDown('N'));
  // The same two events are sent again as releases. The checks since the press are EXPECTs, which
  // do not return, so a failure there cannot leave Ctrl and S held down.
  input[0].ki.dwFlags = input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_FALSE(services::IsKeyDown(VK_CONTROL));
  EXPECT_FALSE(services::IsKeyDown('S'));
  DestroyWindow(window);
}

using QueryFn = bool(__cdecl*)(int, int, const char*, const char*, const char*, bool*);

TEST(LoginServicesTest, CheckboxExportByNameAndByOrdinal) {
  const char* path = std::getenv("KESTROVAN_ASI");
  if (path == nullptr) GTEST_SKIP() << "KESTROVAN_ASI is not set";
  HMODULE module = LoadLibraryA(path);
  ASSERT_NE(module, nullptr) << path;
  auto byName = Export<QueryFn>(module, "Tesavo_Kestrovan_QueryDialogCheckbox");
  auto byOrdinal = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(1))));
  ASSERT_NE(byName, nullptr);
  // With byName known to be non-null, equality also proves that ordinal 1 resolved.
  EXPECT_EQ(byName, byOrdinal);
  // Without a client the identity is incomplete: no box, and the output is written.
  for (QueryFn query : {byName, byOrdinal}) {
    // Set to true before each query, so that reading false afterwards shows the output was
    // written.
    bool has = true;
    EXPECT_FALSE(query(-1, 3, "Login", "Enter your password", "Login", &has));
    EXPECT_FALSE(has);
    has = true;
    EXPECT_FALSE(query(7, 3, "Login", "Enter your password", "Login", &has));
    EXPECT_FALSE(has);
    // Null texts and a null output must be tolerated as well, with the same answer.
    EXPECT_FALSE(query(7, 3, nullptr, nullptr, nullptr, nullptr));
  }
  FreeLibrary(module);
}

}  // namespace
}  // namespace kestrovan::bench
