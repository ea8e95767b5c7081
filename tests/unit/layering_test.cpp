// The toolkit stands below its users: nothing in src/ui includes a header of the
// settings window (src/windows), the suite (src/suite) or the plug-in (src/plugin).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrovan {
namespace {

TEST(LayeringTest, TheToolkitIncludesNothingOfTheWindowsTheSuiteOrThePlugIn) {
  const std::filesystem::path ui = std::filesystem::path(KV_SOURCE_DIR) / "src" / "ui";
  ASSERT_TRUE(std::filesystem::is_directory(ui));
  std::vector<std::string> offending;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ui)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("#include", 0) != 0) continue;
      for (const char* layer : {"\"windows/", "\"suite/", "\"plugin/"}) {
        if (line.find(layer) != std::string::npos) offending.push_back(entry.path().filename().string() + ": " + line);
      }
    }
  }
  EXPECT_GT(files, 10);
  for (const std::string& o : offending) ADD_FAILURE() << o;
}

}  // namespace
}  // namespace kestrovan
