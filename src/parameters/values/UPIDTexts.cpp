// How the windows show a UPID; see UPIDTexts.h.
#include "parameters/values/UPIDTexts.h"

#include <cstdio>
#include <string>

#include "parameters/data/ParameterTreeData.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

// Turns UPIDs and address-usage words into display text. IntToUPIDStr checks the range and the
// display mode before it calls HexUPID, which accepts any number: 26 gives "001Ah", and even eight
// digits fit the buffer.
AnsiString HexUPID(std::int32_t UPID) {
  char text[16];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(UPID));
  return text;
}

AnsiString IntToUPIDStr(std::int32_t UPID) {
  if (UPID < 1 || UPID > MaxEntryUPID) return {};
  return UPIDsInHex() ? HexUPID(UPID) : std::to_string(UPID);
}

AnsiString IntToAccessStr(std::int32_t AddrUsage) {
  AnsiString text;
  if (AddrUsage <= 0) return text;
  // Either bit opens the ROM part: 0x05 gives "ROM R, RAM R", and 0x02 gives "RAM W" without a
  // comma.
  if (AddrUsage & 0x0C) {
    text = "ROM ";
    if (AddrUsage & 0x04) text += "R";
    if (AddrUsage & 0x08) text += "W";
  }
  if (AddrUsage & 0x03) {
    if (!text.empty()) text += ", ";
    text += "RAM ";
    if (AddrUsage & 0x01) text += "R";
    if (AddrUsage & 0x02) text += "W";
  }
  if (AddrUsage & 0x100) text += " (Live)";
  return text;
}

}  // namespace vt
