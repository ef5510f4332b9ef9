// The memory kept in the motor itself, as the motor memory window reads and writes it:
// 8-byte entries (bytes 0-3 the data, little-endian, or four characters of a text;
// 4-5 the UPID; 6 the flags; 7 the size) in an info block of 32 entries and a
// configuration block whose first 32 entries are the production-data block and the rest
// the device-data block. Here: an entry decoded and named from the drive's parameter
// and variable descriptions, encoded again for the write-back, shown as grid rows, and
// the addresses each transfer starts at by the drive's protocol version.
//
// Threads: the GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextConversion.h"
#include "tuning/TuningLimits.h"

namespace vt {

class TDevice;

// One decoded entry.
struct TMotParameter {
  std::int32_t FUPID = 0;
  std::int32_t FVirtAddr = 0;
  std::int32_t FSize = 0;
  AnsiString FFlags;
  AnsiString FName;
  std::int32_t FData = 0;
  AnsiString FDataHex;  // the data bytes as 8 digits, most significant first
  AnsiString FStringData;
  bool FStringFlag = false;
  AnsiString FScaleData;
};
using TMotParameterList = std::vector<TMotParameter>;

// What naming an entry needs of a parameter the drive describes.
struct TMotParInfo {
  AnsiString Caption;
  bool IsString = false;
  std::int32_t MaxSize = 0;  // a text's greatest length
  int SignedBytes = 0;       // 1, 2 or 4 for the signed integer classes, else 0
  double Factor = 1;
  AnsiString Unit;
};
// ... and of a drive variable.
struct TMotVarInfo {
  AnsiString Caption;
  int VarType = 0;  // 8: a text
  std::int32_t MaxSize = 0;
};
inline constexpr int MotVarTypeString = 8;

// The drive's descriptions as the naming asks them.
class TMotorMemoryNames {
 public:
  virtual ~TMotorMemoryNames() = default;
  virtual std::optional<TMotParInfo> Parameter(std::int32_t UPID) const = 0;
  virtual std::optional<TMotVarInfo> Variable(std::int32_t DeviceUPID) const = 0;
};

// The device's parameter service (in its unit service's unit system) and variable
// service; a device without them names nothing.
std::unique_ptr<TMotorMemoryNames> DeviceMotorNames(const TDevice* Device);

// The three block lists and the naming state that runs across the entries of a string.
class TMotorMemoryBlocks {
 public:
  TMotParameterList InfoBlockList, ProdBlockList, DeviceBlockList;

  // Answer number Counter (from 1) of an info read, its 8 bytes, into InfoBlockList.
  // Every field comes from the bytes; an empty entry (UPID 0 or FFFFh) is named "-", an
  // unknown UPID "unknown".
  void EvalInfo(int Counter, std::string_view Answer, const TMotorMemoryNames& Names);
  // Answer number Counter of a configuration read into the production or device list.
  void EvalConfig(int Counter, std::string_view Answer, const TMotorMemoryNames& Names);
  // Empties the production and device lists before a configuration read.
  void ClearConfig();
  void Clear();
  // The number of configuration entries the info block names; none without its entry.
  std::optional<std::int32_t> ConfigCount() const;
  // Why the info block's count of configuration entries is none a motor holds; empty
  // when it is one.
  AnsiString ConfigCountRefusal() const;
  // Why the lists cannot be written back, so that every entry goes to its own address:
  // empty with 32 info and 32 production entries and as many device entries as the info
  // block's count leaves.
  AnsiString WriteBackRefusal() const;
  std::size_t EntryCount() const { return InfoBlockList.size() + ProdBlockList.size() + DeviceBlockList.size(); }
  // Entry N of the write-back (info, production, device, in this order).
  const TMotParameter& WriteEntry(std::size_t N) const;

 private:
  // Names a configuration entry; true for a piece of a string.
  bool NameConfig(TMotParameter& Entry, bool Device, const TMotorMemoryNames& Names,
                  std::optional<TMotParInfo>& Named);
  bool StartString(TMotParameter& Entry, const AnsiString& Caption, std::int32_t MaxSize);

  int FStringletCounter = 0, FStringLength = 0;
  AnsiString FStringName;
};

// What the motor holds after a write-back of Total entries stopped with Written of them
// taken, one more Perhaps (its answer lost): its own entries while none was written, else
// part of the new ones, with what to do. A sentence, with a blank in front.
AnsiString WriteBackHolding(std::size_t Written, std::size_t Total, bool Perhaps);

// The common fields of an answer: data, its hex text, UPID, flags and size.
TMotParameter DecodeEntry(std::string_view Answer);
// The 8 bytes the write-back sends for an entry.
std::string DataforWriteBlock(const TMotParameter& Entry);

// A grid's rows, the header first: "VirtAddr", "UPID", "Name", "Data", "DataHex",
// "Flags", "Size". Info: the data cell is always the value.
using TMotGridRow = std::array<AnsiString, 7>;
std::vector<TMotGridRow> MotorBlockRows(const TMotParameterList& List, bool Info);

// Where a transfer starts on a drive of the protocol version; none where the drive
// defines no address (the transfer is refused).
enum TMotorTransfer { mtInfo, mtConfig, mtTable, mtWrite };
std::optional<std::uint32_t> MotorMemoryAddress(TMotorTransfer Transfer, std::uint8_t Protocol);

}  // namespace vt
