// The comparison of two devices' parameters: each device's parameters as texts at one
// moment (the values the parameter services hold; no drive is read), the differences
// between the two lists by master UPID, their cells in the difference list and the lines
// of the difference file.
//
// Threads: the GUI thread only (the lists read the parameter objects).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

class TDevice;
class TParameterService;

// One parameter of one device.
struct TParaObject {
  std::int32_t UPID = 0;  // the master UPID; -1 marks the side of a UPID the device lacks
  AnsiString Path;
  AnsiString Name;
  AnsiString Value;
  AnsiString ScaledVAlue;
  AnsiString UnitOfValue;
  double Scale = 1;
  double Offset = 0;
  bool Writable = false;
  bool IsDeveloper = false;
  bool IsService = false;
  AnsiString RawData;
};

// One difference: device 1's side and device 2's side.
struct TDParaObject {
  TParaObject ParaObject1;
  TParaObject ParaObject2;
};

// A device's parameters in the order of its parameter list; a UPID finds its first entry.
class TParaObjectList {
 public:
  void Clear();
  void Add(TParaObject Object);
  const TParaObject* Find(std::int32_t UPID) const;
  const std::vector<TParaObject>& Items() const { return FItems; }

 private:
  std::vector<TParaObject> FItems;
  std::unordered_map<std::int32_t, std::size_t> FFirst;
};

// The differences in the order found; a UPID is listed once.
class TDifferenceList {
 public:
  void Clear();
  // False when the UPID is listed already.
  bool Add(std::int32_t UPID, TDParaObject Difference);
  const std::vector<std::pair<std::int32_t, TDParaObject>>& Items() const { return FItems; }

 private:
  std::vector<std::pair<std::int32_t, TDParaObject>> FItems;
  std::unordered_set<std::int32_t> FKeys;
};

// The parameter tree names of one device: OS empty, MC, interface and application "None"
// when the device lacks the parameter naming them, safety empty.
struct TTreeNames {
  AnsiString OS, MC, Interface, Application, Safety;
};
TTreeNames Trees(const TParameterService& Service);

// The user level a comparison reads with: the lower of the two devices', at least SERVICE.
std::int32_t ComparisonUser(const TDevice& Device1, const TDevice& Device2);

// Every parameter of the service, as the comparison sees it at User's level.
void FillDeviceList(TParameterService& Service, std::int32_t User, TParaObjectList& List);

// What a comparison looks at: the ranges (OS 0000h-0FFFh, MC 1000h-, interface 2000h-,
// application 3000h-, safety 4000h-4FFFh; nothing above), the writable ones only, raw
// data in place of values where both sides have them.
struct TCompareOptions {
  bool OS = true, MC = true, Interface = true, Application = true, Safety = true;
  bool WritableOnly = true;
  bool RawDataOnly = true;
  std::int32_t User = 7;
};

// The entries of A that B lacks or holds otherwise; Side 1 when A is device 1's list.
void CompareList(const TParaObjectList& A, const TParaObjectList& B, int Side, const TCompareOptions& Options,
                 TDifferenceList& Differences);
// Device 1's differences, then those only device 2's side shows.
void CompareParameters(const TParaObjectList& List1, const TParaObjectList& List2, const TCompareOptions& Options,
                       TDifferenceList& Differences);

// A UPID as the program shows it: "%4.4x" + "h" in the "HEX" UPID mode, else decimal.
AnsiString ComparedUPIDText(std::int32_t UPID, bool Hex);
// The two value cells of a difference: with units, and scale and offset where they differ.
std::pair<AnsiString, AnsiString> ValueCells(const TDParaObject& Difference);
// The difference file: the raw-data header, the captions, one line per difference.
std::vector<AnsiString> DifferenceFileLines(const TDifferenceList& Differences, bool Hex);

}  // namespace vt
