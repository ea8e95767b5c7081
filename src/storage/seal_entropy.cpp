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

SealEntropyBytes SealEntropyFromSetting(std::wstring_view value) {
  SealEntropyBytes out;
  if (!IsUsable(value)) {
    std::memcpy(out.bytes, kDefaultEntropy, sizeof kDefaultEntropy);
    out.size = sizeof kDefaultEntropy - 1;
    return out;
  }
  for (size_t i = 0; i < value.size(); ++i) out.bytes[i] = static_cast<char>(value[i]);
  out.bytes[value.size()] = '\0';
  out.size = value.size();
  return out;
}

}  // namespace kestrovan
