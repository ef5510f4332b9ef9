// The curve values files; see CurveValuesFile.h.
#include "curves/CurveValuesFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/FileLocks.h"
#include "platform/NumberText.h"
#include "runtime/files/TextLinesFile.h"

namespace vt {

namespace {

constexpr char FileInUse[] = "I/O Error 32";

// Why Value, on line Line, has no raw setpoint: the limit it passes, in the file's unit.
[[noreturn]] void RefuseValue(std::size_t Line, double Value, const TDeviceUnit& Unit, TUnitSystem System) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
  // A unit of negative scale shows the highest raw value as its smallest value.
  const bool rising = Unit.IntToVal(highest, System) >= Unit.IntToVal(lowest, System);
  // With a scale of -1 the lowest raw value, -2147483648, is shown as 2147483648, the largest
  // value, so the two raw ends swap roles.
  const std::int64_t max = rising ? highest : lowest, min = rising ? lowest : highest;
  // Called only after the conversion refused Value, so whatever is not above the maximum is
  // reported as too small.
  const bool large = Value > Unit.IntToVal(max, System);
  throw Exception("Line " + std::to_string(Line) + ": " +
                  (large ? "Value is too large. Max value is " + Unit.IntToValStr(max, System, 1.0, true, {})
                         : "Value is too small. Min value is " + Unit.IntToValStr(min, System, 1.0, true, {})));
}

}  // namespace

std::vector<std::int32_t> CurveValuesToRaw(const std::vector<AnsiString>& Lines, const TDeviceUnit& Unit,
                                           TUnitSystem System) {
  std::vector<std::int32_t> raw;
  raw.reserve(Lines.size());
  for (std::size_t n = 0; n < Lines.size(); ++n) {
    const double value = StrToFloat(Lines[n]);
    std::int64_t setpoint = 0;
    // Lines are converted one at a time, so a result other than 1 points to exactly this line; n +
    // 1 because users count lines from 1.
    if (Unit.ValsToInts({&value, 1}, System, 1.0, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max(), {&setpoint, 1}) != 1)
      RefuseValue(n + 1, value, Unit, System);
    raw.push_back(static_cast<std::int32_t>(setpoint));
  }
  return raw;
}

std::vector<AnsiString> ReadCurveValueLines(const AnsiString& FileName) {
  // Tested before reading, so that a locked file raises the very text IsFileInUseError looks for
  // and not some reading error.
  if (LockedByOther(std::filesystem::path(FileName))) throw Exception(FileInUse);
  return ReadTextLines(AnsiToWide(FileName));
}

bool IsFileInUseError(const std::string& Message) {
  // The end is moved back by one to leave out the array's terminating zero. Lengths must match as
  // well, so a message with further text around the code is not taken for the refusal. The casts
  // are needed because tolower is undefined for negative char values.
  return std::equal(Message.begin(), Message.end(), std::begin(FileInUse), std::end(FileInUse) - 1, [](char A, char B) {
    return std::tolower(static_cast<unsigned char>(A)) == std::tolower(static_cast<unsigned char>(B));
  });
}

WideString FileInUseMessage(const AnsiString& FileName) {
  return u"File: " + AnsiToWide(FileName) +
         u" is already open by an other program! Please close it and than start again.";
}

}  // namespace vt
