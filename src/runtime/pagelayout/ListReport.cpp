// The list windows' printout; see ListReport.h.
#include "runtime/pagelayout/ListReport.h"

#include <QPrinter>

#include "platform/DateTime.h"
#include "runtime/pagelayout/PrintContext.h"
#include "runtime/pagelayout/ReportPage.h"
#include "runtime/pagelayout/Table.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

namespace {

// The width of a column the report does not size, 1/100 mm.
constexpr int TableColumnWidth = 1000;

// A cell of a single blank keeps it as a word, so that the row keeps its height; the row
// is filled up with empty cells.
void AddRow(TPLTable& Table, const std::vector<AnsiString>& Cells) {
  for (int i = 0; i < Table.ColCount(); ++i) {
    TPLTextBox* box = Table.NextCell();
    const AnsiString cell = i < static_cast<int>(Cells.size()) ? Cells[i] : AnsiString();
    if (cell == " ")
      box->AddWord(cell);
    else
      box->AddText(ReportMarkup(cell));
  }
}

}  // namespace

void PrintListReport(QPrinter& Printer, const TListReport& Report) {
  Printer.setDocName(AnsiToQString(Report.JobTitle));
  TPLPrintContext context(Printer);
  const WideString footer = FormatDateTime(u"dd/mm/yyyy", Report.When) + u" " + ShortTimeText(Report.When.time());
  const TReportPage page = NewReportPage(context, ApplicationState().MainFont, Report.Header, WideToAnsi(footer));
  TPLFlowBox& body = *page.Doc->GetBodyTextBox();
  if (Report.LeadingBlank) {
    body.FFontIndex = page.Bold;
    body.AddWord(" ");
    body.AddBreak();
  }
  const int columns = static_cast<int>(Report.ColumnWidths.size());
  TRef<TPLTable> table(new TPLTable(&body, columns, TableColumnWidth));
  for (int i = 0; i < columns; ++i) table->SetColWidth(i, Report.ColumnWidths[i]);
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->GetDefaultBorder()->SetSpaces(100, 100, 50, 50);
  table->FFontIndex = page.Bold;
  for (const auto& [label, value] : Report.Head) AddRow(*table, {label, value});
  AddRow(*table, std::vector<AnsiString>(columns, " "));
  AddRow(*table, std::vector<AnsiString>(columns, " "));
  AddRow(*table, Report.Heading);
  table->FFontIndex = page.Regular;
  for (const std::vector<AnsiString>& row : Report.Rows) AddRow(*table, row);
  table->Finish();
  context.FinishPrint(page.Doc->FFooter.get());
}

}  // namespace vt
