// The variable list's printout; see VariableListPrintout.h.
#include "variables/VariableListPrintout.h"

#include <QPrinter>

#include "devices/Device.h"
#include "parameters/ParameterService.h"
#include "parameters/StringParameters.h"
#include "platform/DateTime.h"
#include "runtime/ApplicationState.h"
#include "runtime/pagelayout/PrintContext.h"
#include "runtime/pagelayout/ReportPage.h"
#include "runtime/pagelayout/Table.h"
#include "variables/VariableSection.h"

namespace vt {

namespace {

// The table, in 1/100 mm.
constexpr int ColumnWidths[] = {4000, 4000, 5000};
constexpr int TableColumnWidth = 1000;

// A cell of a single blank keeps it as a word, so that the row keeps its height.
void AddRow(TPLTable& Table, std::initializer_list<AnsiString> Cells) {
  for (const AnsiString& cell : Cells) {
    TPLTextBox* box = Table.NextCell();
    if (cell == " ")
      box->AddWord(cell);
    else
      box->AddText(ReportMarkup(cell));
  }
}

}  // namespace

TVariableListPrintout VariableListPrintoutHead(const TDevice& Device, const TParameterService* Parameters,
                                               const TDirItem* Section, const QDateTime& When) {
  TVariableListPrintout printout{Device.Caption(), {{"Device Name:", Device.Caption()}}, {}, When};
  if (Parameters && Parameters->FindParameter(DeviceTypeUPID))
    printout.Head.emplace_back("Device Type:", TextValueOrEmpty(Parameters, DeviceTypeUPID));
  if (Parameters && Parameters->FindParameter(SerialNumberUPID))
    printout.Head.emplace_back("Serial Number:", TextValueOrEmpty(Parameters, SerialNumberUPID));
  if (Section) printout.Head.emplace_back("Variable Directory Name:", Section->FCaption);
  return printout;
}

void PrintVariableList(QPrinter& Printer, const TVariableListPrintout& Printout) {
  Printer.setDocName(AnsiToQString(Printout.Title));
  TPLPrintContext context(Printer);
  const WideString footer = FormatDateTime(u"dd/mm/yyyy", Printout.When) + u" " + ShortTimeText(Printout.When.time());
  const TReportPage page = NewReportPage(context, ApplicationState().MainFont, "Variables", WideToAnsi(footer));
  TPLFlowBox& body = *page.Doc->GetBodyTextBox();
  TRef<TPLTable> table(new TPLTable(&body, 3, TableColumnWidth));
  for (int i = 0; i < 3; ++i) table->SetColWidth(i, ColumnWidths[i]);
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->GetDefaultBorder()->SetSpaces(100, 100, 50, 50);
  table->FFontIndex = page.Bold;
  for (const auto& [label, value] : Printout.Head) AddRow(*table, {label, value, ""});
  AddRow(*table, {" ", " ", " "});
  AddRow(*table, {" ", " ", " "});
  AddRow(*table, {"Variable Name", "Variable UPID", "Variable Value"});
  table->FFontIndex = page.Regular;
  for (const auto& row : Printout.Rows) AddRow(*table, {row[0], row[1], row[2]});
  table->Finish();
  context.FinishPrint(page.Doc->FFooter.get());
}

}  // namespace vt
