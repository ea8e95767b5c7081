// Hexadecimal text of byte strings, as the vault keeps sealed passwords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovan {

// Two upper-case digits per byte, high nibble first.
std::string HexEncode(const uint8_t* data, size_t size);

// Accepts either case. Fails (out cleared) on an empty or odd-length text or any
// character that is not a hexadecimal digit.
bool HexDecode(std::string_view text, std::vector<uint8_t>& out);

}  // namespace kestrovan
