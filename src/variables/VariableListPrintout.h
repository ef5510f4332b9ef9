// The variable list's printout: under the header "Variables", a table naming the device,
// its type, its serial number and the section, then the heads "Variable Name", "Variable
// UPID", "Variable Value" and one row per row of the list, the texts as the list shows
// them; the date and time in the footer.
//
// Threads: the GUI thread only (the printout paints).
#pragma once

#include <QDateTime>

#include <array>
#include <utility>
#include <vector>

#include "platform/TextConversion.h"

class QPrinter;

namespace vt {

class TDevice;
class TDirItem;
class TParameterService;

struct TVariableListPrintout {
  AnsiString Title;  // the print job's: the device's caption
  // "Device Name:" and the caption; "Device Type:" (parameter 1020) and "Serial Number:"
  // (parameter 1040) when the parameter service has them; "Variable Directory Name:" and
  // the section's caption when one is shown.
  std::vector<std::pair<AnsiString, AnsiString>> Head;
  std::vector<std::array<AnsiString, 3>> Rows;  // caption, UPID and value
  QDateTime When;
};

// The head of the printout of Section (none: no section shown) of Device.
TVariableListPrintout VariableListPrintoutHead(const TDevice& Device, const TParameterService* Parameters,
                                               const TDirItem* Section, const QDateTime& When);

// Prints on the printer as the print dialog left it.
void PrintVariableList(QPrinter& Printer, const TVariableListPrintout& Printout);

}  // namespace vt
