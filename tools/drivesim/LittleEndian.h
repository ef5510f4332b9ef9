// Little-endian fields of the drive's answers and memory images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace drivesim {

inline void PutLittleEndian(std::string& Out, std::uint64_t Value, int Size) {
  for (int i = 0; i < Size; ++i) Out += static_cast<char>((Value >> (8 * i)) & 0xFF);
}

inline std::uint32_t GetLittleEndian(std::string_view In, int Size) {
  std::uint32_t v = 0;
  for (int i = Size - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(In[i]);
  return v;
}

}  // namespace drivesim
