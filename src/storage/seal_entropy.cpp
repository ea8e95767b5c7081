#include "storage/seal_entropy.h"

#include <cstring>

namespace kestrovan {

namespace {
constexpr char kDefaultEntropy[] = "ZEBRINA.QX::PassStore::SEAL::w7";
static_assert(sizeof kDefaultEntropy - 1 == 31);

bool IsUsable(std::wstring_view value) {
  if (value.empty() || value.size() >= kSealEntropyCapacity - 1) return false;
  for (wchar_t c : value) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}
}  // namespace

SealEntropyBytes BuiltInSealEntropy() {
  SealEntropyBytes out;
  std::memcpy(out.bytes, kDefaultEntropy, sizeof kDefaultEntropy);
  out.size = sizeof kDefaultEntropy - 1;
  return out;
}

SealEntropyBytes SealEntropyFromSetting(std::wstring_view value) {
  if (!IsUsable(value)) return BuiltInSealEntropy();
  SealEntropyBytes out;
  for (size_t i = 0; i < value.size(); ++i) out.bytes[i] = static_cast<char>(value[i]);
  out.bytes[value.size()] = '\0';
  out.size = value.size();
  return out;
}

SealOpening OpenWithKnownEntropies(const SealEntropyBytes& configured, UnprotectAttempt attempt,
                                   void* context) {
  if (attempt(&configured, context)) return SealOpening::Configured;
  // A SealEntropy set after passwords were saved must not lose them.
  const SealEntropyBytes builtIn = BuiltInSealEntropy();
  const bool sameAsBuiltIn = configured.size == builtIn.size &&
                             std::memcmp(configured.bytes, builtIn.bytes, builtIn.size) == 0;
  if (!sameAsBuiltIn && attempt(&builtIn, context)) return SealOpening::Older;
  if (attempt(nullptr, context)) return SealOpening::Older;
  return SealOpening::Failed;
}

}  // namespace kestrovan
