// The printed parameter report: under the header "Parameter Configuration" a table
// naming the device (its caption, type 1020 and serial number 1040 where the tree has
// them, and the printed folder unless it is the root), two empty lines, then one line
// per readable parameter below the start folder, indented one tab (4 mm) per level,
// and the date and time in the footer. The lines are data first (a listing of words,
// fonts, tabs and breaks), then a document of the page-layout library.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <utility>
#include <vector>

#include "parameters/units/UnitSystems.h"
#include "platform/TextConversion.h"

class QPrinter;

namespace vt {

class TParameter;
class TParameterService;

struct TReportItem {
  enum TKind : std::uint8_t { riWord, riTabs, riBreak };
  TKind Kind = riWord;
  bool Bold = false;  // the word's font
  AnsiString Text;    // riWord
  int Count = 0;      // riTabs
  friend bool operator==(const TReportItem&, const TReportItem&) = default;
};

struct TParameterReport {
  AnsiString Title;                                     // the print job's: the device's caption and "/Parameters"
  std::vector<std::pair<AnsiString, AnsiString>> Head;  // the table's rows
  std::vector<TReportItem> Body;                        // after the table's two empty lines
  QDateTime When;
};

// The report of the subtree below Start (Start itself first when IncludeRoot), of the
// parameters readable under Permission.
TParameterReport ParameterReportOf(TParameterService& Service, TParameter& Start, bool IncludeRoot,
                                   std::uint8_t Permission, const QDateTime& When);

// Prints on the printer as its print dialog left it; a failure aborts the job begun.
void PrintParameterReport(QPrinter& Printer, const TParameterReport& Report);

}  // namespace vt
