#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/seal_entropy.h"

namespace kestrovan {
namespace {

constexpr const char* kNoEntropy = "<none>";

// A sealed blob as DPAPI treats it: it opens only under the entropy it was sealed with.
struct FakeBlob {
  std::string sealedUnder;          // kNoEntropy: sealed without entropy
  std::vector<std::string> tried;   // the entropies the unseal tried, in order
};

bool FakeUnprotect(const SealEntropyBytes* entropy, void* context) {
  FakeBlob& blob = *static_cast<FakeBlob*>(context);
  const std::string used = entropy == nullptr ? kNoEntropy : std::string(entropy->bytes, entropy->size);
  blob.tried.push_back(used);
  return used == blob.sealedUnder;
}

// A SealEntropy set after passwords were saved: they still open (under the
// built-in entropy) and are marked to be sealed again; the built-in entropy is
// not tried twice when it is the configured one.
TEST(SealEntropyTest, UnsealTriesConfiguredThenBuiltInThenNone) {
  const std::string builtIn = "ZEBRINA.QX::PassStore::SEAL::w7";
  struct Row {
    const wchar_t* setting;
    std::string sealedUnder;
    SealOpening opening;
    std::vector<std::string> tried;
  };
  const Row rows[] = {
      {L"my-own", builtIn, SealOpening::Older, {"my-own", builtIn}},
      {L"my-own", "my-own", SealOpening::Configured, {"my-own"}},
      {L"my-own", kNoEntropy, SealOpening::Older, {"my-own", builtIn, kNoEntropy}},
      {L"my-own", "other-one", SealOpening::Failed, {"my-own", builtIn, kNoEntropy}},
      {L"", builtIn, SealOpening::Configured, {builtIn}},
      {L"", kNoEntropy, SealOpening::Older, {builtIn, kNoEntropy}},
      {L"", "my-own", SealOpening::Failed, {builtIn, kNoEntropy}},
      // An unusable setting is the built-in entropy: nothing to seal again.
      {L"has space", builtIn, SealOpening::Configured, {builtIn}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.setting, row.setting + std::wcslen(row.setting)) + " / " +
                 row.sealedUnder);
    FakeBlob blob{row.sealedUnder, {}};
    const SealEntropyBytes configured = SealEntropyFromSetting(row.setting);
    EXPECT_EQ(OpenWithKnownEntropies(configured, &FakeUnprotect, &blob), row.opening);
    EXPECT_EQ(blob.tried, row.tried);
  }
}

}  // namespace
}  // namespace kestrovan
