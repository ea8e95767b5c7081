// Every kept fuzz input (the seeds in tests/fuzz/corpus/<target>/ and the findings
// in tests/fuzz/regressions/<target>/) replayed through the same properties the
// fuzz target checks, here under the unit tests' sanitizers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "properties/fuzz_properties.h"

namespace kestrovan {
namespace {

namespace fs = std::filesystem;

const fs::path kInputs = KV_FUZZ_INPUTS_DIR;

std::vector<uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

TEST(FuzzReplay, KeptInputsHoldEveryProperty) {
  for (const fuzz::FuzzTarget& target : fuzz::FuzzTargets()) {
    SCOPED_TRACE(target.name);
    size_t seeds = 0;
    for (const char* kind : {"corpus", "regressions"}) {
      for (const fs::path& file : FilesIn(kInputs / kind / target.name)) {
        const std::vector<uint8_t> bytes = ReadBytes(file);
        EXPECT_EQ(target.check(bytes.data(), bytes.size()), "") << file;
        if (std::string(kind) == "corpus") ++seeds;
      }
    }
    // A target without seeds would replay nothing here.
    EXPECT_GT(seeds, 0u) << "no seeds in " << (kInputs / "corpus" / target.name);
  }
}

// Kept inputs live only under the folders of known targets, where they are replayed.
TEST(FuzzReplay, EveryInputFolderBelongsToATarget) {
  std::set<std::string> names;
  for (const fuzz::FuzzTarget& target : fuzz::FuzzTargets()) {
    names.insert(target.name);
    EXPECT_TRUE(fs::exists(kInputs / (std::string(target.name) + "_fuzz.cpp"))) << target.name;
  }
  for (const char* kind : {"corpus", "regressions"}) {
    if (!fs::is_directory(kInputs / kind)) continue;
    for (const auto& entry : fs::directory_iterator(kInputs / kind)) {
      if (!entry.is_directory()) continue;
      EXPECT_TRUE(names.count(entry.path().filename().string())) << entry.path();
    }
  }
}

}  // namespace
}  // namespace kestrovan
