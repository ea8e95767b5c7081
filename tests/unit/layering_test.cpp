// The layers of src, from the game up: each folder includes only its own headers
// and those of the folders below it. The few includes that reach up are listed
// here one by one, so that a new one fails until it is made a seam or listed (and
// docs/architecture.md says why):
// - the login layer opens and closes the settings window (the /kestrovan command
//   and the Windows side of its services);
// - the suite's Windows side reads whether the settings window is open and gives
//   the module's version (its mod-info export and its services).
// The overlay's drawing is three folders: the toolkit (ui), its Direct3D 9 back end
// (ui/d3d9, a layer of its own) and the surfaces drawn with them (windows). The back
// end is met only through the device seam, ui/overlay_device.h: it includes nothing
// else of the toolkit, nothing includes it, and it alone includes Direct3D.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kestrovan {
namespace {

constexpr const char* kLayers[] = {"platform", "storage", "samp", "ui", "ui/d3d9", "suite", "login", "windows", "plugin"};
constexpr const char* kDeviceBackEnd = "ui/d3d9";
constexpr const char* kDeviceSeam = "ui/overlay_device.h";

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

// The layer folder of a path under src ("ui/text.h", "ui/d3d9/x.cpp"): a listed
// folder two deep, else the first one.
std::string FolderOf(const std::string& path) {
  const size_t first = path.find('/');
  if (first == std::string::npos) return path;
  const size_t second = path.find('/', first + 1);
  if (second != std::string::npos && LayerOf(path.substr(0, second)) >= 0) return path.substr(0, second);
  return path.substr(0, first);
}

// Each source file of src (its path under src) with the lines of its includes.
struct SourceFile {
  std::string path;
  std::vector<std::string> includes;  // "ui/text.h", "<d3d9.h>"
};

std::vector<SourceFile> ReadSources() {
  const std::filesystem::path src = std::filesystem::path(KV_SOURCE_DIR) / "src";
  std::vector<SourceFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    SourceFile file{std::filesystem::relative(entry.path(), src).generic_string(), {}};
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include \"", 0) == 0) file.includes.push_back(line.substr(10, line.find('"', 10) - 10));
      if (line.rfind("#include <", 0) == 0) file.includes.push_back(line.substr(9, line.find('>', 10) - 8));
    }
    files.push_back(std::move(file));
  }
  return files;
}

TEST(LayeringTest, EveryLayerIncludesOnlyItselfAndTheLayersBelow) {
  std::set<std::string> upward;
  std::vector<std::string> unknown;
  int files = 0;
  for (const SourceFile& file : ReadSources()) {
    const std::string name = "src/" + file.path;
    const int own = LayerOf(FolderOf(file.path));
    if (own < 0) {
      unknown.push_back(name);
      continue;
    }
    ++files;
    for (const std::string& header : file.includes) {
      if (header[0] == '<' || header.find('/') == std::string::npos) continue;  // a system or generated header
      const int layer = LayerOf(FolderOf(header));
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

TEST(LayeringTest, TheDeviceBackEndIsMetOnlyThroughTheDeviceSeam) {
  const std::string backEnd = kDeviceBackEnd;
  int backEndFiles = 0;
  for (const SourceFile& file : ReadSources()) {
    const bool inBackEnd = FolderOf(file.path) == backEnd;
    backEndFiles += inBackEnd ? 1 : 0;
    for (const std::string& header : file.includes) {
      if (inBackEnd) {
        EXPECT_TRUE(FolderOf(header) != "ui" || header == kDeviceSeam)
            << "src/" << file.path << " -> " << header << ": the back end sees the toolkit only through the seam";
      } else {
        EXPECT_NE(FolderOf(header), backEnd) << "src/" << file.path << " -> " << header << " reaches into the back end";
        EXPECT_NE(header.rfind("<d3d", 0), 0u) << "src/" << file.path << " -> " << header
                                               << ": Direct3D is included by the back end only";
      }
    }
  }
  EXPECT_GT(backEndFiles, 0);
}

}  // namespace
}  // namespace kestrovan
