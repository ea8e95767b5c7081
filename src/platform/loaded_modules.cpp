// The naming rules of a module look-up by name (GetModuleHandleA's).
#include "platform/loaded_modules.h"

namespace kestrovan {

namespace {

constexpr uint16_t Fold(uint16_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr bool IsSeparator(uint16_t c) { return c == '\\' || c == '/'; }

bool SameUnit(uint16_t a, uint16_t b) {
  return Fold(a) == Fold(b) || (IsSeparator(a) && IsSeparator(b));
}

constexpr uint16_t kDll[] = {'.', 'd', 'l', 'l'};

}  // namespace

bool PrepareModuleName(const uint16_t* request, ModuleNameRequest* out) {
  *out = {};
  if (request == nullptr || request[0] == 0) return false;
  size_t length = 0;
  size_t filePart = 0;  // where the file name starts in the request
  while (request[length] != 0) {
    if (IsSeparator(request[length])) filePart = length + 1;
    ++length;
  }
  bool hasDot = false;
  for (size_t i = filePart; i < length; ++i) hasDot = hasDot || request[i] == '.';
  if (!hasDot) {
    out->dllSuffix = true;  // a bare name means a DLL
  } else if (request[length - 1] == '.') {
    --length;  // a trailing dot: no extension
  }
  if (length == filePart) return false;  // nothing left of the file name
  out->units = request;
  out->length = length;
  out->path = filePart != 0;
  return true;
}

bool ModuleNameMatches(const ModuleNameRequest& request, const uint16_t* moduleName,
                       size_t nameLength, const uint16_t* modulePath, size_t pathLength) {
  if (request.units == nullptr) return false;
  const uint16_t* target = request.path ? modulePath : moduleName;
  const size_t targetLength = request.path ? pathLength : nameLength;
  const size_t suffixLength = request.dllSuffix ? 4 : 0;
  if (target == nullptr || targetLength != request.length + suffixLength) return false;
  for (size_t i = 0; i < request.length; ++i) {
    if (!SameUnit(request.units[i], target[i])) return false;
  }
  for (size_t i = 0; i < suffixLength; ++i) {
    if (Fold(target[request.length + i]) != kDll[i]) return false;
  }
  return true;
}

bool ModuleNameMatches(const uint16_t* request, const uint16_t* moduleName, size_t nameLength,
                       const uint16_t* modulePath, size_t pathLength) {
  ModuleNameRequest prepared;
  return PrepareModuleName(request, &prepared) &&
         ModuleNameMatches(prepared, moduleName, nameLength, modulePath, pathLength);
}

}  // namespace kestrovan
