// The command table window's printout: every defined entry as one row of a ruled table
// of number, name, the command with one line per parameter, and the sequenced entry;
// see CommandTableViewForm.h.
#include <QPrinter>

#include "controlpanel/CommandTableService.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "devices/Device.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/pagelayout/PrintContext.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/pagelayout/ReportPage.h"
#include "runtime/pagelayout/Table.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

namespace {

constexpr const char* Title = "Command Table";
constexpr int PageHeaderFontSize = 400;
constexpr int RuleWidth = 25;
constexpr int PrintColumnWidths[] = {800, 3000, 10000, 3000};

// One cell: its lines, each in the cell's own line; the table evens out the heights.
void AddCell(TPLTable& Table, const std::vector<AnsiString>& Lines, int Font) {
  TPLTextBox* cell = Table.NextCell();
  cell->FFontIndex = Font;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    if (i > 0) cell->AddBreak();
    cell->AddText(ReportMarkup(Lines[i].empty() ? " " : Lines[i]));
  }
}

}  // namespace

void TCommandTableViewForm::ActionExecuteFilePrint() {
  QPrinter printer(QPrinter::HighResolution);
  const TCommandTableService* service = Connected() ? FCommandTableService : nullptr;
  // A log-out while the dialog is open frees the service: nothing is printed of it then.
  if (!TLookAgain(service).Run([&] { return ExecutePrintDialog(printer); }).value_or(false)) return;
  printer.setDocName(Title);
  TPLPrintContext context(printer);
  TReportPage page = NewReportPage(context, ApplicationState().MainFont, "", "");
  TPLDocument& doc = *page.Doc;
  const int headerFont = doc.CreateFont(ApplicationState().MainFont, PageHeaderFontSize, fsBold);
  const int rule = doc.CreatePen(RuleWidth);
  TPLTextBox& header = *doc.FHeader;
  header.FFontIndex = headerFont;
  header.AddText(ReportMarkup(service ? service->Device()->Caption() + " - " + Title
                                                   : AnsiString(Title)));
  doc.FFooter->FFontIndex = page.Regular;
  TPLFlowBox& body = *doc.GetBodyTextBox();
  TRef<TPLTable> table(new TPLTable(&body, 4, PrintColumnWidths[0]));
  for (int i = 0; i < 4; ++i) table->SetColWidth(i, PrintColumnWidths[i]);
  table->GetDefaultBorder()->SetLines(rule, rule, rule, rule);
  table->GetDefaultBorder()->SetSpaces(100, 100, 50, 50);
  for (const char* heading : {"ID", "Name", "Command", "Sequenced Entry"}) AddCell(*table, {heading}, page.Bold);
  for (int n = 1; service && n <= service->GetMaxNumOfEntries(); ++n) {
    const TCommandTableEntry& entry = service->GetCommandTableEntry(n);
    if (!entry.FCmdExistingOnPC) continue;
    const std::size_t pars = entry.FMotionCmdParValueList.size();
    // Every cell of the row has the command's lines.
    const auto filled = [pars](const AnsiString& First) {
      std::vector<AnsiString> lines{First};
      lines.resize(pars + 1, " ");
      return lines;
    };
    std::vector<AnsiString> command{entry.FMotionCmd ? entry.FMotionCmd->FCaption : AnsiString()};
    for (std::size_t i = 0; i < pars; ++i) {
      AnsiString desc;
      bool warning = false;
      entry.GetCmdParDesc(static_cast<int>(i), false, FPermission, desc, warning);
      command.push_back("  " + desc);
    }
    bool warning = false;
    AddCell(*table, filled(std::to_string(n)), page.Regular);
    AddCell(*table, filled(entry.FCmdName), page.Regular);
    AddCell(*table, command, page.Regular);
    AddCell(*table, filled(QStringToAnsi(SequencedText(*service, entry.FNextSeqCmdID, warning))),
            page.Regular);
  }
  table->Finish();
  context.FinishPrint(nullptr);
}

}  // namespace vt
