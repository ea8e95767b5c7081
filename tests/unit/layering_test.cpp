// The layers of src, from the game up: each folder includes only its own headers
// and those of the folders below it. The few includes that reach up are listed
// here one by one, so that a new one fails until it is made a seam or listed (and
// docs/architecture.md says why):
// - the login layer opens and closes the settings window (the /kestrovan command
//   and the Windows side of its services);
// - the suite's Windows side reads whether the settings window is open and gives
//   the module's version (its mod-info export and its services).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kestrovan {
namespace {

constexpr const char* kLayers[] = {"platform", "storage", "samp", "ui", "suite", "login", "windows", "plugin"};

const std::set<std::string> kUpwardIncludes = {
    "src/login/kestrovan_command.cpp -> windows/settings_window.h",
    "src/login/login_services_win.cpp -> windows/settings_window.h",
    "src/suite/mod_info_export_win.cpp -> windows/settings_window.h",
    "src/suite/suite_services_win.cpp -> windows/settings_window.h",
    "src/suite/suite_services_win.cpp -> plugin/diagnostic_log.h",
    "src/login/login_services_win.cpp -> plugin/diagnostic_log.h",
    "src/samp/dialog_hooks_win.cpp -> plugin/diagnostic_log.h",
};

int LayerOf(const std::string& folder) {
  const auto* end = std::end(kLayers);
  const auto* at = std::find(std::begin(kLayers), end, folder);
  return at == end ? -1 : static_cast<int>(at - std::begin(kLayers));
}

TEST(LayeringTest, EveryLayerIncludesOnlyItselfAndTheLayersBelow) {
  const std::filesystem::path src = std::filesystem::path(KV_SOURCE_DIR) / "src";
  std::set<std::string> upward;
  std::vector<std::string> unknown;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string name = std::filesystem::relative(entry.path(), KV_SOURCE_DIR).generic_string();
    const std::string folder = std::filesystem::relative(entry.path(), src).begin()->string();
    const int own = LayerOf(folder);
    if (own < 0) {
      unknown.push_back(name);
      continue;
    }
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string header = line.substr(10, line.find('"', 10) - 10);
      const size_t slash = header.find('/');
      if (slash == std::string::npos) continue;  // a generated header of the build
      const int layer = LayerOf(header.substr(0, slash));
      if (layer > own) upward.insert(name + " -> " + header);
    }
  }
  EXPECT_GT(files, 100);
  EXPECT_TRUE(unknown.empty()) << "a folder of src without a layer: " << ::testing::PrintToString(unknown);
  for (const std::string& include : upward) {
    EXPECT_EQ(kUpwardIncludes.count(include), 1u) << include << " reaches up a layer";
  }
  for (const std::string& include : kUpwardIncludes) {
    EXPECT_EQ(upward.count(include), 1u) << include << " is listed but no longer there";
  }
}

}  // namespace
}  // namespace kestrovan
