// The safety report's file and printout; see SafetyReport.h.
#include "config/SafetyReport.h"

#include <QPrinter>
#include <QSaveFile>

#include "parameters/ParameterService.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/ApplicationState.h"
#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/PrintContext.h"

namespace vt {

namespace {

// The parameters the report names.
constexpr std::int32_t DriveNameUPID = 1000;
constexpr std::int32_t SerialNumberUPID = 134;
constexpr std::int32_t ModuleTypeUPID = 18304;

// The printout, in 1/100 mm.
constexpr int ReportUnitsPerMillimetre = 100;
constexpr int ReportFontSize = 300;
constexpr int ReportRuleWidth = 25;

// The text value of a parameter; empty for one the drive lacks or that holds no text.
WideString TextOf(TParameterService* Service, std::int32_t UPID) {
  TParameter* node = Service ? Service->FindParameter(UPID) : nullptr;
  if (!node) return {};
  try {
    return AnsiToWide(node->GetStrValue());
  } catch (const Exception&) {
    return {};
  }
}

// The page layout's markup: a backslash stands for itself only doubled.
AnsiString Markup(const WideString& Text) {
  AnsiString text;
  for (const char c : WideToAnsi(Text)) {
    if (c == '\\') text += '\\';
    text += c;
  }
  return text;
}

}  // namespace

TSafetyReportHead SafetyReportHead(TParameterService* Service, const QDateTime& When) {
  return {TextOf(Service, DriveNameUPID), TextOf(Service, SerialNumberUPID), FormatDateTime(u"dd/mm/yyyy", When),
          ShortTimeText(When.time())};
}

WideString SafetyReportFileName(TParameterService* Service) {
  return TextOf(Service, ModuleTypeUPID) + u"_" + TextOf(Service, SerialNumberUPID);
}

std::vector<WideString> SafetyReportFileLines(const TSafetyReportHead& Head, const std::vector<WideString>& Report) {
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
  QSaveFile file(ToQString(FileName));
  const auto failed = [&] {
    return Exception(Format("Cannot create file \"%s\". %s", WideToUtf8(FileName), file.errorString().toStdString()));
  };
  if (!file.open(QIODevice::WriteOnly)) throw failed();
  for (const WideString& line : Lines) {
    const AnsiString bytes = WideToAnsi(line) + "\r\n";
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) throw failed();
  }
  if (!file.commit()) throw failed();
}

void PrintSafetyReport(QPrinter& Printer, const TSafetyReportHead& Head, const std::vector<WideString>& Report) {
  Printer.setDocName(QStringLiteral("ASCII Report:"));
  TPLPrintContext context(Printer);
  context.Setup(ReportUnitsPerMillimetre);
  context.BeginPrint();
  TRef<TPLDocument> doc(new TPLDocument);
  context.SetDocument(doc.get());
  doc->FWidth = context.FPageSize.x();
  doc->FHeight = context.FPageSize.y();
  doc->FLeftBorder = 2000;
  doc->FRightBorder = 1000;
  doc->FTopBorder = 1500;
  doc->FBottomBorder = 1500;
  doc->FHeaderSpace = 500;
  doc->FFooterSpace = 500;
  doc->FAutoTabSize = 400;
  const std::string font = ApplicationState().MainFont;
  const int regular = doc->CreateFont(font, ReportFontSize, 0);
  const int bold = doc->CreateFont(font, ReportFontSize, fsBold);
  doc->CreatePen(0);
  const int rule = doc->CreatePen(ReportRuleWidth);

  TPLTextBox& header = *doc->FHeader;
  header.FFontIndex = bold;
  header.FHorzAlign = thaLeft;
  header.GetBorder()->SetLines(0, 0, 0, rule);
  header.AddText(Markup(u"ASCII Report: " + Head.DriveName + u" / " + Head.SerialNumber));
  TPLTextBox& footer = *doc->FFooter;
  footer.FFontIndex = bold;
  footer.FHorzAlign = thaCenter;
  footer.GetBorder()->SetLines(0, 0, rule, 0);
  footer.AddText(Markup(Head.Date + u" " + Head.Time));

  TPLFlowBox& body = *doc->GetBodyTextBox();
  body.FFontIndex = regular;
  for (const WideString& line : Report) {
    // An empty line is a blank, so that it keeps its height.
    if (line.empty())
      body.AddWord(" ");
    else
      body.AddText(Markup(line));
    body.AddBreak();
  }
  context.FinishPrint(doc.get()->FFooter.get());
}

}  // namespace vt
