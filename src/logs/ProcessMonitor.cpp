// The process monitor's data; see ProcessMonitor.h.
#include "logs/ProcessMonitor.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

#include "devices/Device.h"
#include "devices/SoftwareInstances.h"
#include "devices/services/StatusService.h"
#include "logs/LogLimits.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/values/Parameter.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

// Turns what the drive's services hold into the curve, windows and axes of the process monitor.
// The axes and windows come from parameters and cached variables, looked up by device UPID through
// small helpers that turn a missing or unread value into an empty optional, so that each caller
// picks its own default. The curve comes from a raw data block, split into X and Y words whose
// width depends on a variable type code. GetWindowXData fills the window list one number at a
// time, and the list's extremes take in the enabled windows only. This overload just fetches the
// two services from the device.
bool ProcessMonitorApplies(const TDevice& Device) {
  return ProcessMonitorApplies(Device.Sibling<TStatusService>("StatusService"),
                               Device.Sibling<TParameterService>("ParameterService"));
}

bool ProcessMonitorApplies(TStatusService* Status, TParameterService* Parameters) {
  if (!Status || !Status->GetOnline() || !Parameters || Parameters->ReadFlag) return false;
  // FindParameterWithDeviceUPID can give null, which the return below tests before it asks for the
  // value.
  TParameter* software = Parameters->FindParameterWithDeviceUPID(SoftwareInstances[siAppl].SoftwareUPID);
  try {
    // rfind from position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the name.
    return software && software->GetStrValue().rfind("ApplSwProcMon", 0) == 0;
  } catch (const std::exception&) {
    return false;  // not read yet
  }
}


namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
// The variable type codes with a narrower value than the word.
constexpr std::int32_t VarTypeSInt16 = 1;
constexpr std::int32_t VarTypeSInt8 = 11;

// Data must hold at least At + 4 bytes; nothing here checks it. The bytes 01 02 00 00 give 0x0201,
// which is 513. The cast to an unsigned byte matters: a negative char would otherwise set all the
// higher bits of the word.
std::uint32_t LittleEndianWord(const std::string& Data, std::size_t At) {
  std::uint32_t word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<std::uint8_t>(Data[At + static_cast<std::size_t>(i)]);
  return word;
}

// The word FFFEh is -2 for type 1, because only its low 16 bits count and they are signed, but
// 65534 for a type that takes the whole word.
std::int32_t WordValue(std::uint32_t Word, std::int32_t VarType) {
  if (VarType == VarTypeSInt16) return static_cast<std::int16_t>(Word & 0xFFFF);
  if (VarType == VarTypeSInt8) return static_cast<std::int8_t>(Word & 0xFF);
  return static_cast<std::int32_t>(Word);
}

// Over the enabled windows, Start when none is.
std::int32_t Extreme(const std::vector<std::pair<int, std::unique_ptr<TProcMonWindow>>>& Windows, std::int32_t Start,
                     const std::function<std::int32_t(const TProcMonWindow&)>& Field, bool Largest) {
  // Callers pass the opposite limit of the type as Start, so the first enabled window's value
  // replaces it.
  std::int32_t result = Start;
  for (const auto& [number, window] : Windows)
    if (window->Enable) result = Largest ? std::max(result, Field(*window)) : std::min(result, Field(*window));
  return result;
}

// A parameter's RAM value; none while it is missing or its value was not read.
std::optional<std::int64_t> RamInt(const TParameterService* Parameters, std::int32_t UPID) {
  TParameter* parameter = Parameters ? Parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  if (!parameter) return std::nullopt;
  try {
    return parameter->GetRAMIntValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Unread stays distinct from false here; SideBits is the place that treats both alike.
std::optional<bool> RamBool(const TParameterService* Parameters, std::int32_t UPID) {
  TParameter* parameter = Parameters ? Parameters->FindParameterWithDeviceUPID(UPID) : nullptr;
  if (!parameter) return std::nullopt;
  try {
    return parameter->GetRAMBoolValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A variable's cached value as an integer; none while it is missing or not read.
std::optional<std::int64_t> CachedInt(const TVariableService* Variables, std::int32_t UPID) {
  const TVarItem* item = Variables ? Variables->FindVarWithDeviceUPID(UPID) : nullptr;
  // The cache is decoded only when the item is valid, so an old or empty cache is not taken for a
  // value.
  if (!item || !item->GetValid()) return std::nullopt;
  return item->BinToInt(item->GetDataCache());
}

// Four side bits from the boolean parameters From to From + 3.
std::int32_t SideBits(const TParameterService* Parameters, int N, int From) {
  // A missing or unread parameter leaves its bit clear. With From 2, true values in parameters 2
  // and 5 give 1 + 8 = 9, the left and top sides.
  std::int32_t bits = 0;
  for (int side = 0; side < 4; ++side)
    if (RamBool(Parameters, WindowParameterUPID(N, From + side)).value_or(false)) bits |= 1 << side;
  return bits;
}

// Fills the axis in two steps, the UPID from the parameter and then the display data from the
// variable of that UPID. If the variable is not found, the new UPID stands while scale, unit and
// type keep their earlier values.
void AxisFrom(TUPIDInfo& Axis, std::int32_t ParameterUPID, const TParameterService* Parameters,
              const TVariableService* Variables) {
  TParameter* parameter = Parameters->FindParameterWithDeviceUPID(ParameterUPID);
  if (!parameter) return;
  try {
    Axis.UPID = static_cast<std::int32_t>(parameter->GetIntValue());
  } catch (const std::exception&) {
    return;  // not read: the axis stays unknown
  }
  const TVarItem* variable = Variables->FindVarWithDeviceUPID(Axis.UPID);
  if (!variable) return;
  Axis.Scale = variable->GetScalewithFUPID();
  Axis.UnitStr = variable->GetUnitStr();
  Axis.VarType = variable->GetVarType();
}

}  // namespace

// ---- The curve ----

bool TProcMonCurve::AddPoint(std::int32_t XValue, std::int32_t YValue) {
  // Running out of memory becomes a false result; the points already in the list are untouched.
  try {
    PointList.emplace_back(XValue, YValue);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The points after Index move down by one, so indexes held by a caller change their meaning.
bool TProcMonCurve::DeletePoint(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  PointList.erase(PointList.begin() + Index);
  return true;
}

bool TProcMonCurve::FillCurveData(const std::string& DataStr, std::int32_t VarTypeX, std::int32_t VarTypeY) {
  const std::size_t half = DataStr.size() / 2;
  // Written as a sum because half is unsigned: half - 3 would wrap round for an empty block. For
  // 16 bytes half is 8, so X words are read at 0 and 4, their Y words at 8 and 12. A rest of fewer
  // than 4 bytes in a half is skipped.
  for (std::size_t at = 0; at + 3 < half; at += 4)
    if (!AddPoint(WordValue(LittleEndianWord(DataStr, at), VarTypeX),
                  WordValue(LittleEndianWord(DataStr, half + at), VarTypeY)))
      return false;
  // The extremes start afresh and cover the whole list, since a second call appends to the points
  // of the first.
  FMaxX = FMaxY = Int32Min;
  FMinX = FMinY = Int32Max;
  for (const TProcMonPoint& p : PointList) {
    FMaxX = std::max(FMaxX, p.XValue);
    FMinX = std::min(FMinX, p.XValue);
    FMaxY = std::max(FMaxY, p.YValue);
    FMinY = std::min(FMinY, p.YValue);
  }
  return true;
}

// ---- The windows ----

bool TProcMonWindowList::SetWindowData(int WindowIndex, std::int32_t CurveSegment, std::int32_t WinEntry,
                                       std::int32_t WinExit, std::int32_t MinX, std::int32_t MaxX,
                                       std::int32_t MinY, std::int32_t MaxY, std::int32_t ErrorSides) {
  // WindowIndex is the window's number, matched against the stored one; it is not a position in
  // the list.
  auto found =
      std::find_if(WindowList.begin(), WindowList.end(), [&](const auto& e) { return e.first == WindowIndex; });
  if (found == WindowList.end()) {
    WindowList.emplace_back(WindowIndex, std::make_unique<TProcMonWindow>());
    // The insertion may have moved the vector's storage, which makes the old iterator invalid. The
    // windows themselves are held by pointer and stay where they are.
    found = std::prev(WindowList.end());
  }
  TProcMonWindow& w = *found->second;
  w.Enable = true;
  w.CurveSegment = CurveSegment;
  w.WinEntry = WinEntry;
  w.WinExit = WinExit;
  w.MinX = MinX;
  w.MaxX = MaxX;
  w.MinY = MinY;
  w.MaxY = MaxY;
  w.ErrorSides = ErrorSides;
  return true;
}

// Only the flag changes: the window keeps its place and limits and still counts in WinCount, and
// SetWindowData enables it again at the same position.
bool TProcMonWindowList::DisableWindow(int WindowIndex) {
  for (auto& [number, window] : WindowList)
    if (number == WindowIndex) {
      window->Enable = false;
      return true;
    }
  return false;
}

// With enabled windows ending at 10 and 50 and a disabled one at 90, the result is 50.
std::int32_t TProcMonWindowList::ListMaxX() const {
  return Extreme(WindowList, Int32Min, [](const TProcMonWindow& w) { return w.MaxX; }, true);
}
std::int32_t TProcMonWindowList::ListMaxY() const {
  return Extreme(WindowList, Int32Min, [](const TProcMonWindow& w) { return w.MaxY; }, true);
}
std::int32_t TProcMonWindowList::ListMinX() const {
  return Extreme(WindowList, Int32Max, [](const TProcMonWindow& w) { return w.MinX; }, false);
}
std::int32_t TProcMonWindowList::ListMinY() const {
  return Extreme(WindowList, Int32Max, [](const TProcMonWindow& w) { return w.MinY; }, false);
}

// Index is a position in the list, and disabled windows are returned too, so a caller has to look
// at Enable.
const TProcMonWindow* TProcMonWindowList::GetWindowPos(int Index) const {
  return Index >= 0 && Index < WinCount() ? WindowList[static_cast<std::size_t>(Index)].second.get() : nullptr;
}

// If window 3 was set first and window 1 second, position 0 gives 3 and position 1 gives 1.
int TProcMonWindowList::GetWinNr(int Index) const {
  return Index >= 0 && Index < WinCount() ? WindowList[static_cast<std::size_t>(Index)].first : -1;
}

// ---- What the drive holds ----

TProcMonBlock CurveBlockOf(std::uint8_t ProtocolVersion) {
  // Only the high four bits decide: A0h to AFh all select the short block.
  if ((ProtocolVersion & 0xF0) == 0xA0) return {ProcMonShortCurveAddress, ProcMonShortCurveSize};
  return {ProcMonCurveAddress, ProcMonCurveSize};
}

void GetAxisData(TUPIDInfo& X, TUPIDInfo& Y, const TParameterService* Parameters, const TVariableService* Variables) {
  // Cleared before the services are checked, so an axis that cannot be read ends with UPID 0 and
  // not with its former variable.
  X.UPID = Y.UPID = 0;
  if (!Parameters || !Variables) return;
  AxisFrom(X, ProcMonAxisXUPID, Parameters, Variables);
  AxisFrom(Y, ProcMonAxisYUPID, Parameters, Variables);
}

void GetWindowXData(TProcMonWindowList& List, int N, const TParameterService* Parameters,
                    const TVariableService* Variables) {
  const std::optional<std::int64_t> active = RamInt(Parameters, WindowParameterUPID(N, 0));
  if (!active) return;
  // Zero is a value that was read and disables the window; an unread value has already returned
  // above and changes nothing.
  if (*active == 0) {
    List.DisableWindow(N);
    return;
  }
  // The second argument stands in for an unread parameter. For a minimum it is the largest
  // integer, which cannot pull ListMinX or ListMinY down.
  const auto limit = [&](int K, std::int32_t Missing) {
    return static_cast<std::int32_t>(RamInt(Parameters, WindowParameterUPID(N, K)).value_or(Missing));
  };
  // Parameters 2 to 5 hold the entry sides and 6 to 9 the exit sides, both in the bit order of
  // ErrorSides.
  const std::int32_t entry = SideBits(Parameters, N, 2);
  const std::int32_t exit = SideBits(Parameters, N, 6);
  // A result the drive did not give (or that was not read) marks every side: the
  // window cannot be shown as passed.
  std::int32_t errorSides = ProcMonAllSides;
  if (Variables) {
    const std::optional<std::int64_t> mask = CachedInt(Variables, ProcMonErrorMaskUPID);
    // Window N owns bit N - 1, so window 3 is tested with 4. A clear bit means no error.
    if (mask && (*mask & (std::int64_t{1} << (N - 1))) == 0) {
      errorSides = 0;
    } else if (mask) {
      // The result's low four bits are entry sides, the next four exit sides; the sides the window
      // allows are taken out. For 21h with no entry side allowed and exit side 2 allowed, 1
      // remains, the left side. If nothing remains, all sides are marked, because the mask still
      // reports an error.
      if (const auto v = CachedInt(Variables, ProcMonFirstResultUPID + ProcMonWindowUPIDStep * (N - 1))) {
        const std::int32_t e = (static_cast<std::int32_t>(*v & 0x0F) & ~entry) |
                               (static_cast<std::int32_t>((*v & 0xF0) >> 4) & ~exit);
        errorSides = e != 0 ? e : ProcMonAllSides;
      }
    }
  }
  List.SetWindowData(N, limit(1, 0), entry, exit, limit(10, Int32Max), limit(11, -1), limit(12, Int32Max),
                     limit(13, -1), errorSides);
}

std::int32_t GetcurveLength(const TVariableService* Variables) {
  if (!Variables) return 0;
  const std::optional<std::int64_t> length = CachedInt(Variables, ProcMonCurveLengthUPID);
  if (!length) return Int32Max;
  // Clamped while still 64 bits wide: a plain cast could turn a huge count into a small or
  // negative one.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(*length, 0, Int32Max));
}

}  // namespace vt
