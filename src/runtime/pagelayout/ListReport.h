// The printout of a list window on the reports' page: under the header, a table whose
// bold head rows name what is listed, two blank rows, the bold column headings and one
// row per list row in the regular font; the date and time of printing in the footer.
//
// Threads: the GUI thread only (the printout paints).
#pragma once

#include <QDateTime>

#include <utility>
#include <vector>

#include "platform/TextConversion.h"

class QPrinter;

namespace vt {

struct TListReport {
  AnsiString JobTitle;  // the print job's
  AnsiString Header;
  // Label and value, each row filled up with empty cells.
  std::vector<std::pair<AnsiString, AnsiString>> Head;
  std::vector<int> ColumnWidths;  // 1/100 mm, one per column
  std::vector<AnsiString> Heading;
  std::vector<std::vector<AnsiString>> Rows;
  QDateTime When;
  // The body opens with a blank line above the table.
  bool LeadingBlank = false;
};

// Prints on the printer as the print dialog left it.
void PrintListReport(QPrinter& Printer, const TListReport& Report);

}  // namespace vt
