// The built module as a player receives it: a 32-bit x86 DLL that needs nothing
// but Windows' own libraries and says what it is in its version resource.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness/game_process.h"
#include "kv_version_header.h"
#include "ui/text.h"

namespace kestrovan::bench {
namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Windows' own libraries: the only ones a player's machine is sure to have.
bool IsSystemLibrary(const std::string& name) {
  // Entries must be in lower case, since the name is lowered before the search.
  static const char* const kAllowed[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll",
                                         "crypt32.dll",  "d3d9.dll",   "msvcrt.dll"};
  const std::string lower = Lower(name);
  // The prefix test is anchored at position 0 and accepts the whole API set family without listing
  // its members. A name with this text further in does not match.
  if (lower.rfind("api-ms-win-", 0) == 0) return true;
  return std::find(std::begin(kAllowed), std::end(kAllowed), lower) != std::end(kAllowed);
}

// Each test gets a fresh copy of the file's raw bytes and reads the PE structures straight out of
// it. The loader never maps the module here, so every RVA has to go through Offset before it can
// index bytes_.
class ModuleFile : public testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, which is why the tests use
  // nt_ without a null check.
  void SetUp() override {
    bytes_ = ReadFileBytes(ModulePath());
    ASSERT_GE(bytes_.size(), sizeof(IMAGE_DOS_HEADER)) << "cannot read " << ModulePath();
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes_.data());
    ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
    // e_lfanew comes from the file, so the full NT headers must fit in the buffer before nt_
    // points at them.
    ASSERT_LE(static_cast<size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), bytes_.size());
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS32*>(bytes_.data() + dos->e_lfanew);
    ASSERT_EQ(nt_->Signature, IMAGE_NT_SIGNATURE);
  }

  // The module's version resource, as GetFileVersionInfoA gives it.
  static void ReadVersionInfo(std::vector<uint8_t>* info) {
    const std::string path = ModulePath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // ASSERT macros return from the enclosing function, so this helper is void and hands its
    // result back through the pointer. Callers need ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_GT(size, 0u) << "no version resource";
    info->resize(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info->data()));
  }

  // File offset of an RVA, or 0 when no section holds it.
  size_t Offset(uint32_t rva) const {
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt_);
    for (unsigned i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
      // Raw size is padded to the file alignment and can exceed the virtual size, while
      // zero-filled data makes the virtual size the larger one.
      const uint32_t size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
      if (rva >= section->VirtualAddress && rva < section->VirtualAddress + size) {
        // For example, RVA 0x2010 in a section at 0x2000 whose raw data starts at 0x600 gives file
        // offset 0x610.
        const size_t at = rva - section->VirtualAddress + section->PointerToRawData;
        // An offset past the end of the file also gives 0. That cannot be confused with a real
        // result, as the DOS header sits at offset 0.
        return at < bytes_.size() ? at : 0;
      }
    }
    return 0;
  }
  std::string TextAt(uint32_t rva) const {
    const size_t at = Offset(rva);
    if (at == 0) return "";
    const auto* text = reinterpret_cast<const char*>(&bytes_[at]);
    // The length is capped at the bytes left in the file, so a name without a terminator cannot be
    // read past the buffer.
    return std::string(text, strnlen(text, bytes_.size() - at));
  }

  std::vector<uint8_t> bytes_;
  // Points into bytes_, so bytes_ must not be resized or reassigned after SetUp.
  const IMAGE_NT_HEADERS32* nt_ = nullptr;
};

TEST_F(ModuleFile, IsA32BitX86Dll) {
  EXPECT_EQ(nt_->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  EXPECT_TRUE(nt_->FileHeader.Characteristics & IMAGE_FILE_DLL);
  EXPECT_EQ(nt_->OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
}

TEST_F(ModuleFile, ImportsOnlySystemLibraries) {
  std::vector<std::string> imported;
  const IMAGE_DATA_DIRECTORY& imports = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  ASSERT_NE(imports.VirtualAddress, 0u);
  // Import descriptors form an array without a count. The walk ends at the entry with a zero name,
  // or when a whole descriptor no longer fits in the file.
  for (size_t at = Offset(imports.VirtualAddress); at != 0 && at + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes_.size();
       at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(&bytes_[at]);
    if (entry->Name == 0) break;
    // A name that cannot be located comes back empty, which is not an allowed library, so it fails
    // the test rather than being passed over.
    imported.push_back(TextAt(entry->Name));
  }
  // Delay-loaded libraries count the same.
  const IMAGE_DATA_DIRECTORY& delayed = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  // Having no delayed imports is fine, so an absent directory skips the loop instead of failing as
  // the one above does.
  for (size_t at = delayed.VirtualAddress ? Offset(delayed.VirtualAddress) : 0;
       at != 0 && at + sizeof(IMAGE_DELAYLOAD_DESCRIPTOR) <= bytes_.size(); at += sizeof(IMAGE_DELAYLOAD_DESCRIPTOR)) {
    const auto* entry = reinterpret_cast<const IMAGE_DELAYLOAD_DESCRIPTOR*>(&bytes_[at]);
    if (entry->DllNameRVA == 0) break;
    imported.push_back(TextAt(entry->DllNameRVA));
  }
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(imported.empty());
  for (const std::string& name : imported) EXPECT_TRUE(IsSystemLibrary(name)) << "imports " << name;
}

TEST_F(ModuleFile, DescribesItselfInItsVersionResource) {
  std::vector<uint8_t> info;
  ASSERT_NO_FATAL_FAILURE(ReadVersionInfo(&info));
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  // VerQueryValueA returns a pointer into info, so the results are valid only while info lives
  // unchanged.
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                             &length));
  ASSERT_GE(length, sizeof(Translation));
  char key[64];
  // String blocks are named by language and code page in hex: 0x0409 and 0x04B0 give 040904b0.
  // Only the first translation is looked up.
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\FileDescription", translations[0].language,
                translations[0].codePage);
  char* description = nullptr;
  ASSERT_TRUE(VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&description), &length)) << key;
  EXPECT_STREQ(description, "Kestrovan & AutoFill for SA-MP");
}

// The version text and numbers come from the build's VERSION ("+dirty" when the
// tree had uncommitted changes), with the project's copyright line.
TEST_F(ModuleFile, CarriesTheBuildVersionInItsVersionResource) {
  std::vector<uint8_t> info;
  ASSERT_NO_FATAL_FAILURE(ReadVersionInfo(&info));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  // MAKELONG takes the low word first. Version 1.2.3 gives 0x00010002 here and 0x00030000 below,
  // so the fourth number is expected to be 0.
  const DWORD high = MAKELONG(KV_VERSION_MINOR, KV_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, KV_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  const struct {
    const char* key;
    const char* text;
  } strings[] = {{"FileVersion", KV_VERSION_TEXT},
                 {"ProductVersion", KV_VERSION_TEXT},
                 {"LegalCopyright", "Copyright (c) 2026 The Kestrovan developers"}};
  for (const auto& row : strings) {
    char key[64];
    // The block name is fixed here, not taken from the translation table, so changing the
    // resource's language or code page fails this lookup.
    std::snprintf(key, sizeof key, "\\StringFileInfo\\040904b0\\%s", row.key);
    char* text = nullptr;
    ASSERT_TRUE(VerQueryValueA(info.data(), key, reinterpret_cast<void**>(&text), &length)) << key;
    EXPECT_STREQ(text, row.text) << row.key;
  }
  std::printf("version resource: %s (%u.%u.%u.%u)\n", KV_VERSION_TEXT, HIWORD(fixed->dwFileVersionMS),
              LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
}

// What would make two builds of one commit differ: a link time in the headers or
// the folder it was built in.
TEST_F(ModuleFile, HoldsNoTimeStampAndNoBuildFolder) {
  EXPECT_EQ(nt_->FileHeader.TimeDateStamp, 0u);
  const IMAGE_DATA_DIRECTORY& exports = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  // Offset 0 means the directory is absent or unmapped, and the next line would then read the DOS
  // header as an export directory.
  ASSERT_NE(Offset(exports.VirtualAddress), 0u);
  EXPECT_EQ(reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(&bytes_[Offset(exports.VirtualAddress)])->TimeDateStamp, 0u);
  const IMAGE_DATA_DIRECTORY& resources = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
  ASSERT_NE(Offset(resources.VirtualAddress), 0u);
  EXPECT_EQ(reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(&bytes_[Offset(resources.VirtualAddress)])->TimeDateStamp,
            0u);
  // Debug entries carry a time stamp of their own and can name the symbol file's path, so none may
  // be present.
  EXPECT_EQ(nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG].Size, 0u);
  // Built from a range, the string keeps embedded zero bytes and the search covers the whole file.
  const std::string file(bytes_.begin(), bytes_.end());
  for (const char* folder : {KV_SOURCE_DIR, KV_BINARY_DIR}) {
    EXPECT_EQ(file.find(folder), std::string::npos) << folder;
  }
}

// The module's size as the player downloads it, what of it is beyond the embedded
// font (the part the code decides, against its 400 KB goal), and what its sections hold.
TEST_F(ModuleFile, FiguresSizeOfTheFile) {
  // The goal is only reported: exceeding it changes the printed line but does not fail the test.
  constexpr size_t kBeyondFontGoal = 400 * 1024;
  std::printf("module file %s: %.1f KB (%zu bytes)\n", ModulePath().c_str(), bytes_.size() / 1024.0, bytes_.size());
  const size_t font = InterFontBlockSize();
  // Both sizes are unsigned, so the subtraction below would wrap if the font block were larger
  // than the file.
  ASSERT_GT(bytes_.size(), font);
  const size_t beyond = bytes_.size() - font;
  // The smaller size is always taken from the larger to avoid wrapping: 390 KB prints "under by
  // 10.0 KB", 410 KB "over by 10.0 KB".
  std::printf("  beyond the font block (%zu bytes): %.1f KB (%zu bytes), goal %.0f KB: %s by %.1f KB\n", font,
              beyond / 1024.0, beyond, kBeyondFontGoal / 1024.0, beyond <= kBeyondFontGoal ? "under" : "over",
              (beyond <= kBeyondFontGoal ? kBeyondFontGoal - beyond : beyond - kBeyondFontGoal) / 1024.0);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt_);
  std::string line = " ";
  for (unsigned i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
    // Sections without raw data, such as purely zero-filled ones, take no space in the file.
    if (section->SizeOfRawData == 0) continue;
    char part[48];
    // A section name fills up to 8 bytes and has no terminator when it uses them all, hence the
    // precision limit.
    std::snprintf(part, sizeof part, " %.8s %.1f KB", reinterpret_cast<const char*>(section->Name),
                  section->SizeOfRawData / 1024.0);
    line += part;
  }
  std::printf("%s\n", line.c_str());
}

}  // namespace
}  // namespace kestrovan::bench
