// Turns a fuzzer's bytes into the fields a check needs. Every byte value is
// allowed in every field; a field takes what is left when the input runs short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrovan::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t Left() const { return size_ - pos_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t U32() { return U16() | static_cast<uint32_t>(U16()) << 16; }

  // A length (one byte, two for limits above 255, taken modulo limit + 1) and then
  // that many bytes.
  std::string Text(size_t limit) {
    const size_t wanted = (limit < 256 ? Byte() : U16()) % (limit + 1);
    const size_t n = wanted < Left() ? wanted : Left();
    std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return out;
  }
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_ + pos_), Left());
    pos_ = size_;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A text as the client hands it over: NUL-terminated, so it ends at the first NUL.
inline std::string CText(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find('\0'))); }

// Bytes shown in a failure message: printable ASCII as it is, the rest as \xNN.
std::string Quote(std::string_view bytes);

}  // namespace kestrovan::fuzz
