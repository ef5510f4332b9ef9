// See ParameterReport.h.
#include "report/ParameterReport.h"

#include <QPrinter>
#include <functional>
#include <optional>

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"
#include "parameters/values/StringParameters.h"
#include "platform/DateTime.h"
#include "runtime/pagelayout/PrintContext.h"
#include "runtime/pagelayout/ReportPage.h"
#include "runtime/pagelayout/Table.h"
#include "runtime/settings/ApplicationState.h"

namespace vt {

namespace {

// The device table, in 1/100 mm.
constexpr int TableColumnWidth = 1000;
constexpr int TableColumnWidths[] = {3000, 7000};

// The value word of a selection: "not valid", the selected option's text in the
// selection's display mode, or "not assigned"; none for a node of another class.
template <class Dir>
std::optional<AnsiString> SelectionText(TParameter& Node) {
  auto* dir = dynamic_cast<Dir*>(&Node);
  if (!dir) return std::nullopt;
  if (!Node.GetValid()) return AnsiString("not valid");
  auto* child = dir->GetSelectedChild();
  return child ? child->GetChildValueStr(Node.GetDisplayModeStr()) : AnsiString("not assigned");
}

// How a selection's value is printed: its text and the font it keeps.
struct TSelectionWord {
  AnsiString Text;
  bool Bold;
};
std::optional<TSelectionWord> SelectionWord(TParameter& Node) {
  // Radio selections and the 16- and 32-bit enumerations print their values in the
  // normal font; the 8-bit enumeration keeps the bold one, and so does a bit radio's
  // "not valid".
  for (auto text :
       {SelectionText<TRadioDir8Parameter>, SelectionText<TRadioDir16Parameter>, SelectionText<TRadioDir32Parameter>,
        SelectionText<TEnumDir16Parameter>, SelectionText<TEnumDir32Parameter>})
    if (auto found = text(Node)) return TSelectionWord{*found, false};
  if (auto found = SelectionText<TRadioDirBitParameter>(Node)) return TSelectionWord{*found, !Node.GetValid()};
  if (auto found = SelectionText<TEnumDir8Parameter>(Node)) return TSelectionWord{*found, true};
  return std::nullopt;
}

class TReportBody {
 public:
  TReportBody(const TParameter& Start, std::uint8_t Permission, TUnitSystem System)
      : FStartLevel(Start.Level()), FPermission(Permission), FSystem(System) {}

  void Add(TParameter& Node) {
    // Options show only as their selection's value.
    if (!Node.GetVisible() || !Node.CanRead(FPermission) || Node.IsChild()) return;
    if (const int tabs = Node.Level() - FStartLevel; tabs > 0) Items.push_back({TReportItem::riTabs, false, {}, tabs});
    if (auto selection = SelectionWord(Node)) {
      Word(Node.Caption(), true);
      Word(selection->Text, selection->Bold);
    } else if (Node.IsDirectory()) {
      Word(Node.Caption(), true);  // a heading
    } else {
      Word(Node.Caption() + ":", false);
      if (Node.GetValid()) {
        TValueRec value;
        Node.GetScaledValue(value, FSystem, Node.GetDisplayModeStr());
        Word(value.ValueStr.str(), false);
        Word(value.UnitStr.str(), false);
      } else {
        Word("not valid", false);
      }
    }
    Items.push_back({TReportItem::riBreak, false, {}, 0});
  }

  std::vector<TReportItem> Items;

 private:
  void Word(const AnsiString& Text, bool Bold) { Items.push_back({TReportItem::riWord, Bold, Text}); }

  const int FStartLevel;
  const std::uint8_t FPermission;
  const TUnitSystem FSystem;
};

void AddTable(TPLFlowBox& Body, const TReportPage& Page, const TParameterReport& Report) {
  TRef<TPLTable> table(new TPLTable(&Body, 2, TableColumnWidth));
  for (int i = 0; i < 2; ++i) table->SetColWidth(i, TableColumnWidths[i]);
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->GetDefaultBorder()->SetSpaces(100, 100, 50, 50);
  table->FFontIndex = Page.Bold;
  bool first = true;
  for (const auto& [label, value] : Report.Head) {
    // "Device Name:" is one word; the other texts are parsed into words.
    TPLTextBox* left = table->NextCell();
    first ? (void)left->AddWord(label) : left->AddText(ReportMarkup(label));
    table->NextCell()->AddText(ReportMarkup(value));
    first = false;
  }
  table->Finish();
}

void AddBody(TPLFlowBox& Body, const TReportPage& Page, const std::vector<TReportItem>& Items) {
  for (const TReportItem& item : Items) {
    switch (item.Kind) {
      case TReportItem::riTabs: Body.AddTabs(item.Count); break;
      case TReportItem::riBreak: Body.AddBreak(); break;
      case TReportItem::riWord:
        Body.FFontIndex = item.Bold ? Page.Bold : Page.Regular;
        Body.AddWord(item.Text);
        break;
    }
  }
}

}  // namespace

TParameterReport ParameterReportOf(TParameterService& Service, TParameter& Start, bool IncludeRoot,
                                   std::uint8_t Permission, const QDateTime& When) {
  const TDevice& device = *Service.Device();
  TParameterReport report{device.Caption() + "/Parameters", {{"Device Name:", device.Caption()}}, {}, When};
  if (Service.FindParameter(DeviceTypeUPID))
    report.Head.emplace_back("Device Type:", TextValueOrEmpty(&Service, DeviceTypeUPID));
  if (Service.FindParameter(DeviceSerialNumberUPID))
    report.Head.emplace_back("Serial Number:", TextValueOrEmpty(&Service, DeviceSerialNumberUPID));
  if (&Start != Service.TreeRoot()) report.Head.emplace_back("Parameter Name:", Start.Caption());
  const auto* units = device.Sibling<TUnitService>("UnitService");
  TReportBody body(Start, Permission, units ? units->GetUnitSystem() : usMetric);
  Start.ForEach([&](TParameter* Node, bool&) { body.Add(*Node); }, IncludeRoot);
  report.Body = std::move(body.Items);
  return report;
}

void PrintParameterReport(QPrinter& Printer, const TParameterReport& Report) {
  Printer.setDocName(AnsiToQString(Report.Title));
  TPLPrintContext context(Printer);
  // The job begun is aborted on any failure, so that no half report stays queued.
  try {
    const WideString footer = FormatDateTime(u"dd/mm/yyyy", Report.When) + u" " + ShortTimeText(Report.When.time());
    const TReportPage page =
        NewReportPage(context, ApplicationState().MainFont, "Parameter Configuration", WideToAnsi(footer));
    TPLFlowBox& body = *page.Doc->GetBodyTextBox();
    AddTable(body, page, Report);
    // Two empty lines.
    body.AddBreak();
    body.AddWord(" ");
    body.AddBreak();
    body.AddWord(" ");
    body.AddBreak();
    AddBody(body, page, Report.Body);
    context.FinishPrint(nullptr);  // no page numbers
  } catch (...) {
    context.AbortPrint();
    throw;
  }
}

}  // namespace vt
