// The safety report's file and printout; see SafetyReport.h.
#include "config/SafetyReport.h"

#include <QPrinter>

#include "devices/MasterUPIDs.h"
#include "parameters/service/ParameterService.h"
#include "platform/DateTime.h"
#include "runtime/files/TextLinesFile.h"
#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/PrintContext.h"
#include "runtime/pagelayout/ReportPage.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

namespace {

// The safety module's type, which names the report files.
constexpr std::int32_t ModuleTypeUPID = 18304;

}  // namespace

// The two names come from the parameters and the date and time from When alone, so one head passed
// to both the file and the printout gives them the same moment.
TSafetyReportHead SafetyReportHead(TParameterService* Service, const QDateTime& When) {
  return {AnsiToWide(TextValueOrEmpty(Service, DriveNameUPID)),
          AnsiToWide(TextValueOrEmpty(Service, ControllerSerialNumberUPID)),
          FormatDateTime(u"dd/mm/yyyy", When), ShortTimeText(When.time())};
}

// A type "ABC" with the serial number "123" gives "ABC_123"; the "_" stays when either text is
// empty. No extension is added here.
WideString SafetyReportFileName(TParameterService* Service) {
  return AnsiToWide(TextValueOrEmpty(Service, ModuleTypeUPID) + "_" +
                    TextValueOrEmpty(Service, ControllerSerialNumberUPID));
}

std::vector<WideString> SafetyReportFileLines(const TSafetyReportHead& Head, const std::vector<WideString>& Report) {
  // Each label is padded to 15 characters, so that the four values start in the same column.
  std::vector<WideString> lines = {u"ASCII Report",
                                   u"",
                                   u"Drive Name:    " + Head.DriveName,
                                   u"Serial Number: " + Head.SerialNumber,
                                   u"Date:          " + Head.Date,
                                   u"Time:          " + Head.Time,
                                   u""};
  lines.insert(lines.end(), Report.begin(), Report.end());
  return lines;
}

void WriteSafetyReport(const WideString& FileName, const std::vector<WideString>& Lines) {
  // All lines are converted before the file is touched.
  std::vector<AnsiString> bytes;
  for (const WideString& line : Lines) bytes.push_back(WideToAnsi(line));
  WriteTextLines(FileName, bytes);
}

void PrintSafetyReport(QPrinter& Printer, const TSafetyReportHead& Head, const std::vector<WideString>& Report) {
  Printer.setDocName(QStringLiteral("ASCII Report:"));
  TPLPrintContext context(Printer);
  // The body and the footer used below belong to page.Doc, so page has to live until FinishPrint
  // has returned.
  const TReportPage page =
      NewReportPage(context, ApplicationState().MainFont,
                    WideToAnsi(u"ASCII Report: " + Head.DriveName + u" / " + Head.SerialNumber),
                    WideToAnsi(Head.Date + u" " + Head.Time));
  TPLFlowBox& body = *page.Doc->GetBodyTextBox();
  body.FFontIndex = page.Regular;
  for (const WideString& line : Report) {
    // An empty line is a blank, so that it keeps its height.
    if (line.empty())
      body.AddWord(" ");
    else
      body.AddText(ReportMarkup(WideToAnsi(line)));
    // The break follows blank and filled lines alike, so each report line ends its own printed
    // line.
    body.AddBreak();
  }
  // Printing is finished only after the loop, when the body holds the whole report.
  context.FinishPrint(page.Doc->FFooter.get());
}

}  // namespace vt
