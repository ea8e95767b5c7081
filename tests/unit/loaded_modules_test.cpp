#include "platform/loaded_modules.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrovan {
namespace {

std::u16string Units(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

bool Matches(const char* request, const char* moduleName,
             const char* modulePath = "C:\\Games\\GTA San Andreas\\samp.asi") {
  const std::u16string r = Units(request), n = Units(moduleName), p = Units(modulePath);
  return ModuleNameMatches(reinterpret_cast<const uint16_t*>(r.c_str()),
                           reinterpret_cast<const uint16_t*>(n.data()), n.size(),
                           reinterpret_cast<const uint16_t*>(p.data()), p.size());
}

// GetModuleHandleA's rules for a module's name.
TEST(LoadedModulesTest, NameRulesOfAModuleLookUp) {
  const struct {
    const char* request;
    const char* module;
    bool matches;
  } rows[] = {
      {"samp.asi", "samp.asi", true},
      {"SAMP.ASI", "samp.asi", true},
      {"Samp.Asi", "SAMP.asi", true},
      {"samp.asi", "samp.dll", false},
      {"samp", "samp.dll", true},          // a bare name means a DLL
      {"SAMP", "samp.DLL", true},
      {"samp", "samp.asi", false},
      {"samp", "samp", false},             // ... not a module without an extension
      {"Centrivo.", "Centrivo", true},     // a trailing dot: no extension
      {"Centrivo.", "Centrivo.dll", false},
      {"samp.dll.", "samp.dll", true},
      {"samp.as", "samp.asi", false},
      {"amp.asi", "samp.asi", false},
      {"samp.asi ", "samp.asi", false},
      {"", "samp.asi", false},
      {".", "samp.asi", false},
      {"vorlets.asi", "Vorlets.asi", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.request) + " against " + row.module);
    EXPECT_EQ(Matches(row.request, row.module), row.matches);
  }
}

TEST(LoadedModulesTest, ANameWithAPathIsComparedWithTheFullPath) {
  const char* path = "C:\\Games\\GTA San Andreas\\samp.asi";
  EXPECT_TRUE(Matches("c:\\games\\gta san andreas\\SAMP.ASI", "samp.asi", path));
  EXPECT_TRUE(Matches("C:/Games/GTA San Andreas/samp.asi", "samp.asi", path));
  EXPECT_FALSE(Matches("D:\\Games\\GTA San Andreas\\samp.asi", "samp.asi", path));
  EXPECT_FALSE(Matches("\\samp.asi", "samp.asi", path));
  EXPECT_TRUE(Matches("C:\\Games\\GTA San Andreas\\samp", "samp.dll",
                      "C:\\Games\\GTA San Andreas\\samp.dll"));
  // A dot in a folder's name is no extension of the file.
  EXPECT_TRUE(Matches("C:\\mods.v2\\Remendo", "Remendo.dll", "C:\\mods.v2\\Remendo.dll"));
}

TEST(LoadedModulesTest, OnlyAsciiLettersFoldCase) {
  // 0xC9 / 0xE9: E acute upper and lower; Windows folds them, the module's texts
  // are ASCII, and this look-up leaves them as they are.
  const std::u16string request = u"\u00C9.asi", module = u"\u00E9.asi", same = u"\u00C9.asi";
  EXPECT_FALSE(ModuleNameMatches(reinterpret_cast<const uint16_t*>(request.c_str()),
                                 reinterpret_cast<const uint16_t*>(module.data()), module.size(),
                                 nullptr, 0));
  EXPECT_TRUE(ModuleNameMatches(reinterpret_cast<const uint16_t*>(request.c_str()),
                                reinterpret_cast<const uint16_t*>(same.data()), same.size(),
                                nullptr, 0));
  EXPECT_FALSE(ModuleNameMatches(nullptr, nullptr, 0, nullptr, 0));
}

}  // namespace
}  // namespace kestrovan
