// The graph window's printout: the recording's name as header, the plot as on screen
// scaled to the paper, and the settings report in tables beneath it.
#include <QPrinter>

#include <array>
#include <memory>
#include <string>

#include "devices/Device.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingTiming.h"
#include "oscilloscope/forms/OsciGraphView.h"
#include "parameters/units/UnitManager.h"
#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/pagelayout/PrintContext.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/pagelayout/ReportPage.h"
#include "runtime/pagelayout/Table.h"

namespace vt {

namespace {

// With 100 units to the millimetre, the sizes below read as hundredths: 300 and 400 make letters 3
// and 4 mm high, and 25 makes a rule of a quarter of a millimetre.
constexpr int PrintUnitsPerMillimetre = 100;
constexpr const char* PrintFontFace = "Arial";
constexpr int PrintSmallHeight = 300;
constexpr int PrintBigHeight = 400;
constexpr int PrintRuleWidth = 25;
// The pen of the rules under the header and above the footer. The index relies on SetUpPrintPage
// creating its pens in this order: width 0 first, PrintRuleWidth second.
constexpr int RuleIndex = 1;

// Seconds in the display unit Name of "Time", three decimals at most, the unit's name
// directly after the number.
std::string TimeWithUnit(const TUnitManager* Units, double Seconds, const std::string& Name) {
  // Each step of the lookup may end in null (no unit manager, no base unit, no display unit of
  // that name); the number is then printed as the seconds it came in.
  const TBaseUnit* time = Units ? Units->GetBaseUnitWithName(u"Time") : nullptr;
  const TDisplayUnit* unit = time ? time->GetUnitWithName(Utf8ToWide(Name)) : nullptr;
  return FormatSettingNumber(unit ? unit->BaseToSelf(Seconds) : Seconds, 3) + Name;
}

// The level is kept raw; it is printed in the variable's unit as the settings dialog shows
// it (a trigger without a variable has no scale yet and shows its level as it is).
std::string TriggerLevelText(const TTriggerSettings& Trigger) {
  // A raw level of 50 with a scale of 0.1 prints as 5; a scale of 0 counts as 1, so the same level
  // prints as 50 instead of vanishing to 0.
  const double scale = Trigger.FVarScale != 0 ? Trigger.FVarScale : 1;
  return FormatSettingNumber(Trigger.FVarValue * scale) + Trigger.FVarUnit;
}

std::string TriggerText(const TTriggerSettings& Trigger) {
  std::string text = Trigger.FDirCaption + " - " + Trigger.FVarCaption;
  // The variable's type decides what can be said about the event: a level with its unit, a bit
  // number, or the event alone. A type not listed prints just its two captions.
  switch (Trigger.FVarType) {
    case 1: case 2: case 3: case 4: case 11: case 12: case 17:
      return text + " (" + Trigger.GetTrigEventStr() + " on level: " + TriggerLevelText(Trigger) + ")";
    case 7:
      return text + " (on bit number: " + std::to_string(Trigger.FBitValue) + " " + Trigger.GetTrigEventStr() + ")";
    case 10: return text + " (" + Trigger.GetTrigEventStr() + ")";
    default: return text;
  }
}

const char* TriggerConditionText(std::int32_t Condition) {
  // Indexed by the stored condition, so the order of the names must not change: 3 gives "A and B".
  // A value outside 0 to 4 gives an empty text rather than a read past the array.
  static const std::array<const char*, 5> names = {"None", "A", "B", "A and B", "A or B"};
  return Condition >= 0 && Condition < static_cast<std::int32_t>(names.size())
             ? names[static_cast<std::size_t>(Condition)]
             : "";
}

}  // namespace

// An action with another tag leaves with Handled as it came. Printing needs a recording, so the
// action is greyed without one.
void TOsciGraphView::ActionUpdate(QAction* Action, bool& Handled) {
  if (ActionTag(Action) != PrintActionTag) return;
  Action->setEnabled(FOsciClient != nullptr);
  Handled = true;
}

void TOsciGraphView::ActionExecute(QAction* Action, bool& Handled) {
  if (ActionTag(Action) != PrintActionTag) return;
  OsciGuarded("ActionExecuteFilePrint", [this] { ActionExecuteFilePrint(); });
  Handled = true;
}

// The printout borrows the plot box of the screen instead of building a second one: it is resized
// to the paper, put into the body of a fresh document and given its screen size back at the end.
// Page setup, header and footer must come before the second Render, and that before the body is
// filled.
void TOsciGraphView::ActionExecuteFilePrint() {
  if (!FOsciClient || !Plotbox) return;
  QPrinter printer(QPrinter::HighResolution);
  // Nothing but a result of true goes on: the lines below use FOsciClient and FDevice again after
  // the dialog has been open.
  if (TLookAgain(FOsciClient, FDevice).Run([&] { return ExecutePrintDialog(printer); }) != true) return;
  printer.setDocName(AnsiToQString(FDevice->Caption() + "/Oscilloscopes: " + FOsciClient->FName));
  // Whatever fails, the job is dropped (the context does it as it goes) and the plot
  // gets its screen size back.
  struct TRestoreScreen {
    TOsciGraphView* View;
    // Runs on each way out from here on, an exception included, so the window is not left with a
    // plot sized for paper.
    ~TRestoreScreen() {
      View->PrintDoc = TRef<TPLDocument>();
      View->ViewCtrlResize();
    }
  } restore{this};
  // Declared after restore and therefore destroyed before it. The context is handed PrintDoc as a
  // plain pointer, so the document may be dropped only once the context is gone.
  TPLPrintContext context(printer);
  context.Setup(PrintUnitsPerMillimetre);
  context.BeginPrint();
  PrintDoc = TRef<TPLDocument>(new TPLDocument);
  context.SetDocument(PrintDoc.get());
  PrintDoc->FWidth = context.FPageSize.x();
  PrintDoc->FHeight = context.FPageSize.y();
  context.Render();
  SetUpPrintPage();
  SetDocHeaderText();
  SetDocFooterText();
  // The body's size follows from the header's and footer's.
  context.Render();
  TPLFlowBox& body = *PrintDoc->GetBodyTextBox();
  // Taken before FWidth is overwritten below. On an upright body the plot keeps its proportions: a
  // plot of 20000 by 10000 on a body 18000 wide and 26000 high gets the scale 0.9 and becomes
  // 18000 by 9000. On a body at least as wide as high it fills the whole height, and the
  // proportions change.
  const double scale = static_cast<double>(body.FWidth) / Plotbox->FWidth;
  if (body.FWidth < body.FHeight)
    Plotbox->FHeight = static_cast<int>(Plotbox->FHeight * scale);
  else
    Plotbox->FHeight = body.FHeight;
  Plotbox->FWidth = body.FWidth;
  body.AddFrame(Plotbox);
  auto* report = new TPLTextBox(0, 0, body.FWidth, static_cast<int>(body.FHeight * 0.5));
  // A report longer than half the body grows and goes on over the pages, rather than
  // being cut off at that height.
  report->FAutoHeight = true;
  body.AddFrame(report);
  AddSettingsInfo(*report);
  context.FinishPrint(nullptr);
}

// The font indexes belong to the document made for this print, so they are fetched anew each time.
// The header, the footer and the reports read them and must come after this.
void TOsciGraphView::SetUpPrintPage() {
  TPLDocument& doc = *PrintDoc;
  SetReportBorders(doc);
  PrintFISmall = doc.CreateFont(PrintFontFace, PrintSmallHeight, 0);
  PrintFISmallBold = doc.CreateFont(PrintFontFace, PrintSmallHeight, fsBold);
  PrintFIBig = doc.CreateFont(PrintFontFace, PrintBigHeight, 0);
  PrintFIBigBold = doc.CreateFont(PrintFontFace, PrintBigHeight, fsBold);
  doc.CreatePen(0);
  doc.CreatePen(PrintRuleWidth);
}

void TOsciGraphView::SetDocHeaderText() {
  TPLTextBox& header = *PrintDoc->FHeader;
  header.GetBorder()->SetLines(0, 0, 0, RuleIndex);
  header.SetVisible(true);
  header.FFontIndex = PrintFIBigBold;
  header.FHorzAlign = thaLeft;
  header.AddWord("Oscilloscope: " + FOsciClient->FName);
  header.FFontIndex = 0;
}

void TOsciGraphView::SetDocFooterText() {
  TPLTextBox& footer = *PrintDoc->FFooter;
  footer.GetBorder()->SetLines(0, 0, RuleIndex, 0);
  footer.SetVisible(true);
  footer.FFontIndex = PrintFISmall;
  footer.FHorzAlign = thaCenter;
}

// The table's current cell (the one an empty line leaves open) takes the word; a
// failing cell is skipped.
void TOsciGraphView::AddWordAndGoToNextCell(TPLTable& Table, const std::string& Text, int FontIndex) {
  OsciGuarded("AddWordAndGoToNextCell", [&] {
    // A table without a current cell opens one here. After the word the table already moves on, so
    // the next call finds its cell waiting and rows fill from left to right by themselves.
    TPLTextBox* cell = Table.FCurrentCell ? Table.FCurrentCell : Table.NextCell();
    cell->FFontIndex = FontIndex;
    cell->AddWord(Text);
    Table.NextCell();
  });
}

// A failure ends the report there; what it holds is printed.
void TOsciGraphView::AddSettingsInfo(TPLTextBox& Box) {
  OsciGuarded("AddSettingsInfo", [&] {
    AddGeneralReport(Box, Box.FWidth);
    AddChannelReport(Box, Box.FWidth);
    AddPrintListReport(Box, Box.FWidth);
  });
}

// Two columns, labels in a fifth of the width and values in the other four: 3600 and 14400 for a W
// of 18000. Each row must put in exactly two words, an empty one if need be, or the following
// labels slip into the value column.
void TOsciGraphView::AddGeneralReport(TPLTextBox& Box, int W) {
  const int s = PrintFISmall, sb = PrintFISmallBold;
  const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
  TRef<TPLTable> table(new TPLTable(&Box, 2, W / 5));
  table->SetColWidth(1, W / 5 * 4);
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  const auto row = [&](const std::string& Label, int LabelFont, const std::string& Value, int ValueFont) {
    AddWordAndGoToNextCell(*table, Label, LabelFont);
    AddWordAndGoToNextCell(*table, Value, ValueFont);
  };
  // The empty line before sets the heading apart; the one after it leaves the cell beside the
  // heading unused, so the next label starts in the first column.
  const auto heading = [&](const std::string& Text) {
    table->AddEmptyLine();
    AddWordAndGoToNextCell(*table, Text, sb);
    table->AddEmptyLine();
  };
  table->AddEmptyLine();
  row("Device Name:", sb, FDevice->Caption(), s);
  row("Sampling Date:", sb, FOsciClient->FSamplingDate, s);
  row("Comment:", sb, FOsciClient->FComment, s);
  heading("General Settings:");
  row("Recording time:", s, TimeWithUnit(FUnits, active.FRecordingTime, active.FRecTimeDispUnit), s);
  if (active.FPretrigger) row("Pretrigger:", s, std::to_string(active.FPretValue) + "%", s);
  if (active.FDelay) row("Delay time:", s, TimeWithUnit(FUnits, active.FDelValue, active.FDelTimeDispUnit), s);
  heading("Trigger settings:");
  row("Trigger condition:", s, TriggerConditionText(active.FTrigCond), s);
  for (int i = 0; i < active.GetTrigSetCount(); ++i) {
    const TTriggerSettings& trigger = active.GetTriggerSettings(i);
    // A trigger that is off is passed over, but the index still counts it: with A off and B on,
    // the remaining one is labelled "Trigger B:".
    if (!trigger.FTriggerOn) continue;
    if (i < 2) AddWordAndGoToNextCell(*table, i == 0 ? "Trigger A:" : "Trigger B:", s);
    AddWordAndGoToNextCell(*table, TriggerText(trigger), s);
  }
  table->AddEmptyLine();
  const std::string unit = FOsciClient->FDisplaySettings->FAxisXDisInfo.FDispUnit;
  const TPLPlotGrid& grid = Plotbox->Grid();
  // The cursor times are kept in the display unit already (NextOsciTime applies the factor), so
  // the unit's name is just appended. TimeWithUnit would convert them a second time.
  const auto position = [&](double T) { return FormatSettingNumber(T, 3) + " " + unit; };
  switch (GetNumberOfActiveCursors()) {
    case 1:
      row("Cursor", sb, "", sb);
      table->AddEmptyLine();
      // With a single cursor showing, it is the second if the first is not visible. Its position
      // goes through FloatToStr, without the three-decimal limit of the two-cursor rows.
      if (grid.CursorVisible(grid.FYCursor1))
        row("Cursor1", s, FloatToStr(FOsciClient->FCursor1TimePosition) + " " + unit, s);
      else
        row("Cursor2", s, FloatToStr(FOsciClient->FCursor2TimePosition) + " " + unit, s);
      break;
    case 2:
      row("Cursor", sb, "", sb);
      table->AddEmptyLine();
      row("Cursor1 Position", s, position(FOsciClient->FCursor1TimePosition), s);
      row("Cursor2 Position", s, position(FOsciClient->FCursor2TimePosition), s);
      row("Position Diff. (C2 - C1)", s,
          position(FOsciClient->FCursor2TimePosition - FOsciClient->FCursor1TimePosition), s);
      break;
    default: break;
  }
  table->Finish();
}

// One row per channel that is on, with its value at each visible cursor. The cursor count picks
// the columns: 2 without a cursor, 3 with one, 5 with two, so it has to lie between 0 and 2.
void TOsciGraphView::AddChannelReport(TPLTextBox& Box, int W) {
  const int sb = PrintFISmallBold;
  const int cursors = GetNumberOfActiveCursors();
  const bool firstVisible = Plotbox->Grid().CursorVisible(Plotbox->Grid().FYCursor1);
  static const int Columns[] = {2, 3, 5};
  // Widths are twentieths of W. With two cursors they are 1 + 10 + 3 + 3 + 3 = 20; with one, the
  // third column is widened to 9 so that 1 + 10 + 9 fills the width again.
  const int unit = W / 20;
  TRef<TPLTable> table(new TPLTable(&Box, Columns[cursors], unit * 3));
  table->SetColWidth(0, unit);
  table->SetColWidth(1, unit * 10);
  if (cursors == 1) table->SetColWidth(2, unit * 9);
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->AddEmptyLine();
  AddWordAndGoToNextCell(*table, "Ch", sb);
  AddWordAndGoToNextCell(*table, "Variable", sb);
  if (cursors == 1) AddWordAndGoToNextCell(*table, firstVisible ? "Cursor1 Value" : "Cursor2 Value", sb);
  if (cursors == 2)
    for (const char* head : {"Cursor1 Value", "Cursor2 Value", "Cursor2 - Cursor1"})
      AddWordAndGoToNextCell(*table, head, sb);
  table->AddEmptyLine();
  const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
  const TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  for (int i = 0; i < active.GetChanSetCount(); ++i) {
    const TChannelSettings& channel = active.GetChannelSettings(i);
    if (!channel.FChannelOn) continue;
    // The face of the rest of the report: without one Qt picks a serif face.
    const int font = PrintDoc->CreateFont(PrintFontFace, PrintSmallHeight, 0);
    // A font of its own for each channel lets the row take the colour of the channel's axis;
    // colouring PrintFISmall would tint the rest of the report. A channel without an axis entry
    // keeps the font's initial colour.
    if (i < display.YAxisCount())
      PrintDoc->GetFont(font)->FColor = static_cast<TColor>(display.GetAxisDisInfoAt(i).FColor);
    AddWordAndGoToNextCell(*table, "Ch" + std::to_string(i + 1) + ":", font);
    AddWordAndGoToNextCell(*table, channel.FDirCaption + " - " + channel.FVarCaption, font);
    if (cursors == 0) continue;
    std::array<std::string, 4> texts;
    // The result is not needed: when GetCursorInfo has no reading it leaves the texts empty, and
    // the empty words still occupy their cells, which keeps the columns aligned.
    if (i < GraphChannels) GetCursorInfo(i, texts[0], texts[1], texts[2], texts[3]);
    if (cursors == 1) {
      // GetCursorInfo puts a lone cursor's value in the first or the second text, according to
      // which cursor it is.
      AddWordAndGoToNextCell(*table, firstVisible ? texts[0] : texts[1], font);
      continue;
    }
    // The fourth text, the time between the cursors, is left out here; the general report prints
    // that difference once for all channels.
    for (int k = 0; k < 3; ++k) AddWordAndGoToNextCell(*table, texts[static_cast<std::size_t>(k)], font);
  }
  table->Finish();
}

// Three columns of two, one and two fifths of W: the constructor gives the common width and the
// middle column is narrowed afterwards.
void TOsciGraphView::AddPrintListReport(TPLTextBox& Box, int W) {
  const int s = PrintFISmall, sb = PrintFISmallBold;
  TRef<TPLTable> table(new TPLTable(&Box, 3, W / 5 * 2));
  table->SetColWidth(1, W / 5);
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->AddEmptyLine();
  table->AddEmptyLine();
  for (const char* head : {"Name", "UPID", "Value"}) AddWordAndGoToNextCell(*table, head, sb);
  table->AddEmptyLine();
  const TPrintSettings& print = *FOsciClient->FPrintSettings;
  const TParameterService* parameters = FOsciService->ParameterService();
  // Selectors 1 to 3 yield the texts in the order of the heads above. Three words fill a row of
  // three columns, so no line break is needed between parameters.
  for (int i = 0; i < print.Count(); ++i)
    for (int selector = 1; selector <= 3; ++selector)
      AddWordAndGoToNextCell(*table, print.ParameterInfoText(parameters, i, selector), s);
  table->Finish();
}

}  // namespace vt
