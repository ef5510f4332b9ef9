// A round trip of parameter values through a file: every parameter a file carries is set,
// row by row, to its type's extremes and a typical value in one drivesim (A); the program
// writes the file from A and reads it into a second drivesim (B); then B holds the bytes
// A holds.
//
//   const auto rows = RoundTripRows(*service, drive A's defaults, Carried);
//   for (const TRoundTripRow& row : rows) {
//     SCOPED_TRACE(row.Name);
//     drivesim::TDriveSim a(WithRow(args, row));
//     ApplyRow(a, row);
//     ... log in to a, write the file; log in to b, read it ...
//     ExpectRoundTrip(row, DriveValues(a), DriveValues(b));
//   }
//
// Integers take their parameter's minimum, maximum and a typical value of their type
// inside that range (unsigned 32-bit above 2^31, 64-bit beyond 32 bits, negative where
// signed); booleans false, true, true; selections their lowest, highest and a middle
// option; texts empty, full length and half; floats their limits and a typical value
// between them. The parameters' display forms (binary, hexadecimal, scaled) are the tree's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DriveValues.h"
#include "Launcher.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/FloatParameters.h"
#include "parameters/values/IntegerParameters.h"
#include "parameters/values/StringParameters.h"

namespace vt::test {

using TDriveHolding = std::map<std::uint16_t, std::pair<std::string, std::string>>;

enum TRoundTripRowKind { rtMinimum, rtMaximum, rtTypical };

// One row: how drivesim is told to hold it, and the bytes the drive then holds.
struct TRoundTripRow {
  std::string Name;
  std::vector<std::string> StartArgs;          // "--text-parameter=..."
  std::vector<std::string> Changes;            // "change=UPID:VALUE"
  std::map<std::uint16_t, std::string> Bytes;  // by device UPID, as DriveValues shows them
};

namespace round_trip_detail {

inline std::string HexBytes(const std::string& Raw) {
  std::string text;
  char pair[4];
  for (unsigned char c : Raw) {
    std::snprintf(pair, sizeof pair, text.empty() ? "%02X" : " %02X", c);
    text += pair;
  }
  return text;
}

inline std::string LittleEndian(std::uint64_t Pattern, std::size_t Size) {
  std::string raw;
  for (std::size_t i = 0; i < Size; ++i) raw += static_cast<char>(Pattern >> (8 * i) & 0xFF);
  return raw;
}

// The size the drive gives the UPID, from its dump of defaults; 0 for a UPID it lacks.
inline std::size_t DriveSize(const TDriveHolding& Defaults, std::uint16_t UPID) {
  const auto it = Defaults.find(UPID);
  return it == Defaults.end() || it->second.first.empty() ? 0 : (it->second.first.size() + 1) / 3;
}

// A typical value of the integer's type, past the width below it where it has one.
inline std::int64_t TypicalInteger(const AnsiString& Type) {
  static const std::map<AnsiString, std::int64_t> typical = {
      {"UInt8", 0xA5},           {"SInt8", -91},          {"UInt16", 0xC0DE},
      {"SInt16", -12345},        {"UInt32", 0xC0A8010A},  {"SInt32", -123456789},
      {"UInt64", 3000000000LL},  {"SInt64", -3000000000LL}};
  const auto it = typical.find(Type);
  return it == typical.end() ? 1 : it->second;
}

inline std::uint64_t IntegerPattern(TGenericIntParameter& Node, TRoundTripRowKind Kind) {
  if (auto* wide = dynamic_cast<TUInt64Parameter*>(&Node)) {
    const std::uint64_t low = wide->GetMinValueUInt(), high = wide->GetMaxValueUInt();
    if (Kind != rtTypical) return Kind == rtMinimum ? low : high;
    return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(TypicalInteger(Node.TypeStr())), low, high);
  }
  const std::int64_t low = Node.GetMinValueInt(), high = Node.GetMaxValueInt();
  if (Kind != rtTypical) return static_cast<std::uint64_t>(Kind == rtMinimum ? low : high);
  return static_cast<std::uint64_t>(std::clamp(TypicalInteger(Node.TypeStr()), low, high));
}

// A float's limits, or its typical value between them, in its own precision.
inline std::uint64_t FloatPattern(TGenericFloatParameter& Node, TRoundTripRowKind Kind) {
  const double low = Node.GetMinValueRAWDouble(), high = Node.GetMaxValueRAWDouble();
  const double value = Kind == rtMinimum ? low : Kind == rtMaximum ? high : std::clamp(1234.5678, low, high);
  if (Node.IsFloat32()) {
    const auto single = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    return bits;
  }
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline std::vector<std::int64_t> OptionValues(TParameter& Node) {
  std::vector<std::int64_t> values;
  Node.ForEachChild([&](TParameter* Child, bool&) {
    if (Child->IsChild()) values.push_back(Child->GetChildValue());
  });
  std::sort(values.begin(), values.end());
  return values;
}

// The text of a row: none, every character the parameter holds, or half of them.
inline std::string RowText(std::size_t Size, TRoundTripRowKind Kind) {
  static const std::string characters =
      "Vorlix Talk 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz-_";
  const std::size_t length = Kind == rtMinimum ? 0 : Kind == rtMaximum ? Size : Size / 2;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += characters[i % characters.size()];
  return text;
}

inline std::size_t TextSize(TParameter& Node) {
  if (auto* text = dynamic_cast<TStringParameter*>(&Node)) return text->MaxSize();
  if (auto* folder = dynamic_cast<TCapDirParameter*>(&Node)) return folder->MaxSize();
  return 0;
}

// The lowest, the highest or the middle one of Values.
inline std::int64_t Pick(const std::vector<std::int64_t>& Values, TRoundTripRowKind Kind) {
  return Values[Kind == rtMinimum ? 0 : Kind == rtMaximum ? Values.size() - 1 : Values.size() / 2];
}

// The number the row gives a number parameter; none for a node that holds no number. A
// value that names a UPID names one of the tree's (UPIDs), as a file maps it by the
// parameter it names.
inline std::optional<std::uint64_t> RowNumber(TParameter& Node, TRoundTripRowKind Kind,
                                              const std::vector<std::int64_t>& UPIDs) {
  if (auto* integer = dynamic_cast<TGenericIntParameter*>(&Node)) {
    if (!integer->IsUPID()) return IntegerPattern(*integer, Kind);
    std::vector<std::int64_t> named;
    for (std::int64_t upid : UPIDs)
      if (upid >= integer->GetMinValueInt() && upid <= integer->GetMaxValueInt()) named.push_back(upid);
    return named.empty() ? std::nullopt : std::optional<std::uint64_t>(Pick(named, Kind));
  }
  if (auto* floating = dynamic_cast<TGenericFloatParameter*>(&Node)) return FloatPattern(*floating, Kind);
  if (Node.IsBoolean()) return Kind == rtMinimum ? 0 : 1;
  const std::vector<std::int64_t> options = OptionValues(Node);
  if (options.empty() || Node.GetSize() <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(Pick(options, Kind));
}

inline void AddParameter(TRoundTripRow& Row, TParameter& Node, TRoundTripRowKind Kind, const TDriveHolding& Defaults,
                         const std::vector<std::int64_t>& UPIDs) {
  const auto upid = static_cast<std::uint16_t>(Node.UPID());
  const std::size_t size = DriveSize(Defaults, upid);
  if (size == 0) return;
  if (const std::size_t textSize = TextSize(Node)) {
    if (textSize != size || size > 0xFF) return;
    const std::string text = RowText(size, Kind);
    Row.StartArgs.push_back("--text-parameter=" + std::to_string(upid) + "," + std::to_string(size) + "," +
                            std::to_string(Node.AddrUsage()) + "," + text);
    Row.Bytes[upid] = HexBytes(text + std::string(size - text.size(), '\0'));
  } else if (const auto number = RowNumber(Node, Kind, UPIDs)) {
    Row.Changes.push_back("change=" + std::to_string(upid) + ":" + std::to_string(static_cast<std::int64_t>(*number)));
    Row.Bytes[upid] = HexBytes(LittleEndian(*number, size));
  }
}

}  // namespace round_trip_detail

// The three rows over every parameter of Service that Carried selects (option nodes
// aside, whose value is their selection's) and the drive holds (Defaults: its dump).
inline std::vector<TRoundTripRow> RoundTripRows(TParameterService& Service, const TDriveHolding& Defaults,
                                                const std::function<bool(TParameter&)>& Carried) {
  std::vector<TRoundTripRow> rows(3);
  rows[rtMinimum].Name = "minimum";
  rows[rtMaximum].Name = "maximum";
  rows[rtTypical].Name = "typical";
  std::vector<std::int64_t> upids;
  Service.ForEachParameter([&](TParameter* Node, bool&) {
    if (!Node->IsChild() && Defaults.contains(static_cast<std::uint16_t>(Node->UPID()))) upids.push_back(Node->UPID());
  });
  std::sort(upids.begin(), upids.end());
  Service.ForEachParameter([&](TParameter* Node, bool&) {
    if (Node->IsChild() || !Carried(*Node)) return;
    for (int kind = rtMinimum; kind <= rtTypical; ++kind)
      round_trip_detail::AddParameter(rows[kind], *Node, static_cast<TRoundTripRowKind>(kind), Defaults, upids);
  });
  return rows;
}

// Base with the row's start options.
inline std::vector<std::string> WithRow(std::vector<std::string> Base, const TRoundTripRow& Row) {
  Base.insert(Base.end(), Row.StartArgs.begin(), Row.StartArgs.end());
  return Base;
}

// Sets the row's numbers in the drive.
inline void ApplyRow(drivesim::TDriveSim& Sim, const TRoundTripRow& Row) {
  for (const std::string& change : Row.Changes) Sim.Set(change);
}

// A holds the row (else the trip proves nothing), and B holds every value as A does.
inline void ExpectRoundTrip(const TRoundTripRow& Row, const TDriveHolding& A, const TDriveHolding& B) {
  std::string notHeld, differing;
  char upid[8];
  for (const auto& [u, bytes] : Row.Bytes) {
    std::snprintf(upid, sizeof upid, "%04X", u);
    const auto it = A.find(u);
    if (it == A.end() || it->second.first != bytes) notHeld += std::string("\n  ") + upid + ": " + bytes;
  }
  for (const auto& [u, values] : A) {
    std::snprintf(upid, sizeof upid, "%04X", u);
    const auto it = B.find(u);
    const auto other = it == B.end() ? std::pair<std::string, std::string>("<none>", "<none>") : it->second;
    if (other != values)
      differing += std::string("\n  ") + upid + ": A " + values.first + " / " + values.second + ", B " + other.first +
                   " / " + other.second;
  }
  EXPECT_FALSE(Row.Bytes.empty());
  EXPECT_TRUE(notHeld.empty()) << "drive A does not hold the row:" << notHeld;
  EXPECT_TRUE(differing.empty()) << "drive B holds other values than A (stored / working):" << differing;
}

}  // namespace vt::test
