// The process monitor's data: the drive's last process curve (an X/Y curve of two drive
// variables, decoded from a block of drive RAM), the check windows the drive evaluates it
// against with the sides it reported as violated, and the two axes. The drive decides
// whether a curve passes; the program only turns its definitions and results into marks.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "logs/LogLimits.h"
#include "platform/TextConversion.h"

namespace vt {

class TDevice;
class TParameterService;
class TStatusService;
class TVariableService;

// Whether the commander offers the process monitor for the device: online, its
// application software's name "ApplSwProcMon..." and its tree not being read.
bool ProcessMonitorApplies(const TDevice& Device);
// The same from the device's status and parameter services (none: not offered).
bool ProcessMonitorApplies(TStatusService* Status, TParameterService* Parameters);

struct TProcMonPoint {
  TProcMonPoint(std::int32_t X, std::int32_t Y) : XValue(X), YValue(Y) {}
  std::int32_t XValue, YValue;
};

class TProcMonCurve {
 public:
  bool AddPoint(std::int32_t XValue, std::int32_t YValue);
  // Removes the point at Index; false when there is none.
  bool DeletePoint(int Index);
  // Appends the points of a curve block: X words in the first half, Y words in the
  // second, 4-byte little-endian; type 1 takes a word's low 16 bits signed, type 11 its
  // low 8 bits signed, any other type the whole word. Then the extremes over all points
  // (none: maxima -2147483648, minima 2147483647).
  bool FillCurveData(const std::string& DataStr, std::int32_t VarTypeX, std::int32_t VarTypeY);

  int Count() const { return static_cast<int>(PointList.size()); }
  const TProcMonPoint& Point(int Index) const { return PointList[static_cast<std::size_t>(Index)]; }
  std::int32_t MaxX() const { return FMaxX; }
  std::int32_t MinX() const { return FMinX; }
  std::int32_t MaxY() const { return FMaxY; }
  std::int32_t MinY() const { return FMinY; }

 private:
  std::vector<TProcMonPoint> PointList;  // in block order
  std::int32_t FMaxX = 0, FMinX = 0, FMaxY = 0, FMinY = 0;
};

// One check window; the side bits are 0 left, 1 right, 2 bottom, 3 top.
struct TProcMonWindow {
  bool Enable = false;
  std::int32_t CurveSegment = 4;
  std::int32_t WinEntry = 1;
  std::int32_t WinExit = 1;
  std::int32_t MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  std::int32_t ErrorSides = 0;  // 255: all four
};

// The windows by number (1 to 16), in the order their numbers were first set.
class TProcMonWindowList {
 public:
  // Creates the window when absent; enables it and sets every field. Always true.
  bool SetWindowData(int WindowIndex, std::int32_t CurveSegment, std::int32_t WinEntry, std::int32_t WinExit,
                     std::int32_t MinX, std::int32_t MaxX, std::int32_t MinY, std::int32_t MaxY,
                     std::int32_t ErrorSides);
  // False, creating nothing, when the number is not in the list.
  bool DisableWindow(int WindowIndex);
  // Over the enabled windows; none enabled: the opposite extreme of the type.
  std::int32_t ListMaxX() const;
  std::int32_t ListMaxY() const;
  std::int32_t ListMinX() const;
  std::int32_t ListMinY() const;
  // None past the end.
  const TProcMonWindow* GetWindowPos(int Index) const;
  int WinCount() const { return static_cast<int>(WindowList.size()); }
  // -1 past the end.
  int GetWinNr(int Index) const;

 private:
  std::vector<std::pair<int, std::unique_ptr<TProcMonWindow>>> WindowList;
};

// One axis: the drive variable it shows and how its raw values are shown.
struct TUPIDInfo {
  std::int32_t UPID = 0;  // 0: no axis variable known
  double Scale = 1.0;
  AnsiString UnitStr;
  std::int32_t VarType = 0;
};

// The curve block by the talk service's protocol version.
struct TProcMonBlock {
  std::uint32_t Address, Size;
};
TProcMonBlock CurveBlockOf(std::uint8_t ProtocolVersion);

// The device UPID of parameter K of window N (1 to 16).
inline std::int32_t WindowParameterUPID(int N, int K) {
  return ProcMonFirstWindowUPID + ProcMonWindowUPIDStep * (N - 1) + K;
}

// Refreshes the axes from the parameters 0x3001 and 0x3002 and the variables they name;
// without either service only the UPIDs become 0. What is not found keeps its value.
void GetAxisData(TUPIDInfo& X, TUPIDInfo& Y, const TParameterService* Parameters, const TVariableService* Variables);
// Window N from its parameters and the drive's results in the variable cache; see the
// source for the defaults. Without P(0) (or its value) the list is not touched.
void GetWindowXData(TProcMonWindowList& List, int N, const TParameterService* Parameters,
                    const TVariableService* Variables);
// The points of the last curve: 0 without a variable service, every point (the largest
// count) while its variable is missing or not read.
std::int32_t GetcurveLength(const TVariableService* Variables);

}  // namespace vt
