// CRC-32 (the zlib polynomial) for the game's checksum command.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrovan::bench {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace kestrovan::bench
