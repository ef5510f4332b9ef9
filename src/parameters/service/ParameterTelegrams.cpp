// The parameter telegrams; see ParameterTelegrams.h.
#include "parameters/service/ParameterTelegrams.h"

#include "parameters/values/Parameter.h"

namespace vt {

// Picks the mode byte from a parameter's address usage, packs it with the UPID into a request, and
// unpacks a poll's answer. Nothing here sends. The version check ignores the low four bits, so
// 0x93 counts as 0x90.
bool HasServiceTelegrams(std::uint8_t ProtocolVersion) {
  const std::uint8_t family = ProtocolVersion & 0xF0;
  return family == 0x80 || family == 0x90 || family == 0xA0;
}

TParameterServiceCollection::TParameterServiceCollection(TTalkServiceInterface* TalkService,
                                                         std::uint8_t ProtocolVersion) {
  // Both pointers stay null here, so HasPatterns can answer for the pair by testing one.
  if (!HasServiceTelegrams(ProtocolVersion)) return;
  FSetRequest = std::make_unique<TCustomPattern>(TalkService, SetParameterCommand);
  FGetRequest = std::make_unique<TCustomPattern>(TalkService, GetParameterCommand);
}

std::optional<std::uint8_t> ReadModeOf(std::uint16_t AddrUsage) {
  if (AddrUsage & AddrRomRead) return GetModeROM;
  if (AddrUsage & AddrRamRead) return GetModeRAM;
  return std::nullopt;
}

std::optional<std::uint8_t> WriteModeOf(std::uint16_t AddrUsage) {
  const bool rom = (AddrUsage & AddrRomWrite) != 0;
  const bool ram = (AddrUsage & AddrRamWrite) != 0;
  // Tested before the single memories: otherwise a parameter writable in both would get the ROM
  // mode alone.
  if (rom && ram) return SetModeROMAndRAM;
  if (rom) return SetModeROM;
  if (ram) return SetModeRAM;
  return std::nullopt;
}

std::string ParameterPayload(std::uint8_t Mode, std::int32_t UPID, std::string_view Value) {
  // Mode 0x01 with UPID 0x1234 gives the bytes 01 34 12; higher UPID bits are dropped.
  std::string payload{static_cast<char>(Mode), static_cast<char>(UPID & 0xFF), static_cast<char>(UPID >> 8 & 0xFF)};
  return payload.append(Value);
}

std::vector<std::uint16_t> ChangedUPIDs(std::string_view Data) {
  std::vector<std::uint16_t> upids;
  // Comparing i + 1 keeps empty data from wrapping size() - 1 around.
  for (std::size_t i = 0; i + 1 < Data.size(); i += 2)
    upids.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(Data[i]) |
                                               static_cast<std::uint8_t>(Data[i + 1]) << 8));
  return upids;
}

}  // namespace vt
