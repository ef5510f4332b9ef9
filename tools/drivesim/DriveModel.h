// The drive's side of the telegrams: login and logout; words, blocks and strings of a RAM
// that starts cleared but for the firmware release text and the firmware's chain of info
// nodes; words and blocks of a flash memory that starts erased and outlives a reboot;
// parameters by UPID; status, start, stop and reset; the search for info nodes; instance
// names; the serial baud rates; the real-time clock; the message and error logs
// (EventLogs.h); the oscilloscope (ScopeRecorder.h); the curve memory (CurveMemory.h);
// the safety module (SafetyModule.h)
// on the protocols that have it; the other standard commands are
// acknowledged. Requests and answers are payloads: command byte and little-endian fields;
// an answer is the command byte, a status byte and data.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LittleEndian.h"
#include "DriveParameters.h"
#include "EventLogs.h"
#include "Measurement.h"
#include "Options.h"
#include "SafetyModule.h"
#include "ScopeRecorder.h"

namespace drivesim {

inline constexpr std::uint8_t StatusOk = 0x00;
inline constexpr std::uint8_t StatusBusy = 0x01;  // the next byte, when there is one: seconds to wait
inline constexpr std::uint8_t StatusError = 0x80;          // unknown command, short request
inline constexpr std::uint8_t StatusAnotherInstance = 0xB3;  // login while another program is logged in
inline constexpr std::uint8_t StatusUnknownParameter = 0xC0;
inline constexpr std::uint8_t StatusChecksumError = 0xEE;  // the request's frame sum was wrong

// Where the firmware keeps its release text, 32 bytes (the low A bytes of the address).
inline constexpr std::uint32_t ReleaseTextAddress = 0xA2001F48;
inline constexpr std::size_t ReleaseTextSize = 32;
// Where the chain of info nodes begins: low enough for 3-byte addresses, far from the
// release text.
inline constexpr std::uint32_t InfoNodeAddress = 0x00040000;
// A sector of the flash, the unit of the sector erase, in bytes.
inline constexpr std::uint64_t FlashSectorSize = 4096;
// The Ethernet scan: its request's command byte and kinds, and the UPID of the drive's name.
inline constexpr std::uint8_t StatusCommand = 0x03;
inline constexpr std::uint8_t ScanCommand = 0x05;
inline constexpr std::uint8_t ScanKindScan = 0x00;
inline constexpr std::uint8_t ScanKindBlink = 0x01;
inline constexpr std::size_t ScanRequestSize = 4;
inline constexpr std::uint16_t DriveNameUPID = 0x03E8;

class TDriveModel {
 public:
  // LogName: the drive's name in the frame log.
  TDriveModel(const TOptions& Options, std::string LogName);

  // The answer to a request; none for an empty one.
  std::optional<std::string> Answer(std::string_view Request);
  // The Ethernet scan's request 05 <group low> <group high> 00: the drive's identity in
  // the scan answer's 95 bytes, byte 1 B3 while AnotherInstance; none for another group.
  std::optional<std::string> ScanAnswer(std::string_view Request, bool AnotherInstance) const;
  // A reboot: the RAM is cleared, the working parameters take their stored values.
  void Reboot();
  // Changed between requests by the controls on standard input.
  TDriveState& State() { return FState; }
  const TDriveParameters& Parameters() const { return FParameters; }
  void RefreshMotion() { FParameters.RefreshMotion(FState); }
  // The bytes of a range of the RAM or the flash, as the drive holds them.
  std::string Memory(const TMemoryRange& Range) const;
  // The safety module's dump in the log; nothing for a drive without the module.
  void DumpSafety() const;
  // Both event logs with their pointers and counts: name and bytes per line.
  std::vector<std::pair<std::string, std::string>> DumpLogs() const { return FLogs.Dump(); }
  // The curves of the RAM's and of the flash's curve block: "curve ram LINE" and "curve
  // flash LINE" (CurveMemory.h), or "curve ram none" for a block without curves.
  std::vector<std::string> DumpCurves() const;
  // "table ram " or "table flash " and each defined entry (DecodeCommandTable), or "none".
  std::vector<std::string> DumpCommandTable() const;
  // Appends the log entries the controls asked for.
  void TakeLogControls() { FLogs.TakeControls(FState.Logs); }
  // The measurement's state line (Measurement.h).
  std::string DumpMeasurement() const { return FMeasurement.Dump(); }
  // Writes the bytes into the RAM, as the control "poke" asks.
  void Poke(std::uint32_t Address, std::string_view Bytes) { Write(Address, Bytes); }

 private:
  class TFields;
  struct TPlacedNode {
    std::uint32_t Address;
    std::uint8_t Type;
    std::size_t Size;
  };

  // Bytes not held are 0 in the RAM and FF (erased) in the flash.
  struct TMemory {
    char Erased;
    std::unordered_map<std::uint64_t, char> Bytes;
  };

  // A parameter read's answer, its last byte cut while the state asks for short answers.
  std::string CutShort(std::string Answer);
  std::string LoginAnswer() const;
  std::string MemoryAnswer(char Command, TFields& F);
  // A block read (30) of the motor's memory while the controls leave those unanswered.
  bool HoldsMotorRead(TFields F) const;
  std::string FlashAnswer(char Command, TFields& F);
  // 08 00: the clock service's version; 08 01: the UTC date and time.
  std::string ClockAnswer(std::string_view Fields) const;
  // Whether a block request at the address fails now, as the controls asked.
  bool FailsBlock(std::uint32_t Address);
  // 89 08 <instance>: the instance's parameters, and the safety instance's module, back
  // to their defaults.
  void DefaultInstance(std::uint8_t Instance);
  std::string InstanceAnswer(char Command, TFields& F) const;
  std::string OtherAnswer(char Command, TFields& F);
  std::string StatusAnswer(char Command, TFields& F) const;
  // The status word as answered: bit 8 while a reset's plug-and-play phase lasts.
  std::uint16_t StatusWord() const;
  // 25 <address> <type>: the first node at or after the address, of the type (0: any).
  std::string FindNodeAnswer(char Command, TFields& F) const;
  // Whether a block read at the address fails now: the first one within a node after
  // the control asked for it.
  bool FailsNodeRead(std::uint32_t Address);
  // The byte at which a word address begins: a word of D bytes spans "increment"
  // address units.
  std::uint64_t ByteOffset(std::uint32_t Address) const;
  std::string Read(const TMemory& Store, std::uint32_t Address, std::size_t Count) const;
  void Write(TMemory& Store, std::uint32_t Address, std::string_view Bytes);
  std::string Read(std::uint32_t Address, std::size_t Count) const { return Read(FRam, Address, Count); }
  void Write(std::uint32_t Address, std::string_view Bytes) { Write(FRam, Address, Bytes); }
  // Erases the flash bytes from From up to (not including) To.
  void Erase(std::uint64_t From, std::uint64_t To);
  // 26 START END: the first address from which the flash is erased up to END.
  std::string FirstEmptyAnswer(char Command, TFields& F) const;
  void LoadReleaseText();
  // Writes the chain into the RAM, one node after the other.
  void LoadInfoNodes();
  // The RAM's curve block from the flash's; 90 0D: the flash's from the RAM's.
  void LoadCurves();
  void SaveCurves();
  void LoadCommandTable();
  // The curve save (90 0D) or the command table save (94 08); other sub-commands save nothing.
  void SaveBlock(std::uint8_t Command, std::uint8_t Sub);
  // The RAM's bytes of the range replace the flash's.
  void SaveToFlash(std::uint32_t Address, std::size_t Count);
  // Copies the bytes held in Count bytes from Address of From into To.
  void CopyBytes(const TMemory& From, TMemory& To, std::uint32_t Address, std::size_t Count);
  // The process-monitor firmware's last curve, at both places (ProcessImage.h).
  void LoadProcessCurve();
  // The correction tables: the ROM's copies, which outlive a reboot, and the RAM's
  // working tables loaded from them (CorrectionTables.h).
  void LoadCorrectionTables();
  // 00: the rates offered; 02 LOW HIGH: a rate code to use from now on.
  std::string BaudRate(std::string_view Fields) const;

  const TLoginFields FLogin;
  const std::uint16_t FBaudMask;
  const std::string FLogName;
  const std::string FReleaseText;
  const std::uint64_t FMacId;
  const std::uint16_t FGroup;
  std::vector<TInfoNode> FNodes;
  std::vector<TPlacedNode> FPlacedNodes;
  bool FProcessCurve = false;
  // The ROM's correction tables by their address.
  std::map<std::uint32_t, std::string> FRomTables;
  TDriveState FState;
  std::chrono::steady_clock::time_point FPnPUntil;  // the plug-and-play phase of the last reset
  TMemory FRam{'\0', {}};
  TMemory FFlash{'\xFF', {}};
  TDriveParameters FParameters;
  // Protocols 0x70 and 0x90 carry the safety module; after FState, which it uses.
  std::optional<TSafetyModule> FSafety;
  // After the RAM and the parameters, which it samples.
  TScopeRecorder FScope;
  // After the RAM and the parameters' clock.
  TEventLogs FLogs;
  // After the state and the parameters.
  TMeasurement FMeasurement;
};

// An answer: the command byte, the status byte and the data.
std::string Reply(char Command, std::uint8_t Status, std::string_view Data = {});

}  // namespace drivesim
