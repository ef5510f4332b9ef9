// The graph window's plot: the document laid into the scroll box, the graphs and axes
// from the recording's display settings, the settings box under the plot, fitting the
// view and the display kept back in the recording; see OsciGraphView.h.
#include "oscilloscope/forms/OsciGraphView.h"

#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/forms/HeldKeys.h"
#include "oscilloscope/forms/OsciGraphViewParts.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitManager.h"
#include "runtime/forms/ViewControl.h"
#include "runtime/pagelayout/Table.h"

namespace vt {

namespace {

// The settings box's columns: the channel, a gap, and each cursor text.
constexpr int ChannelColumnWidth = 8000;
// In the document's units of 1000 per centimetre this is 5 mm; AddChannelTable sets it on column
// 1, the empty cell between the channel's name and the cursor texts.
constexpr int GapColumnWidth = 500;
constexpr int CursorColumnWidth = 3500;
// The curves' pen while the service names none: 0.4 mm.
constexpr std::int32_t DefaultGraphThickness = 40;
constexpr TColor OffChannelColor = 0x808080;
// The document: 1000 units per centimetre; the settings box's height under the plot.
constexpr int LogicalUnitsPerCm = 1000;
// ViewCtrlResize takes this fixed 5 cm off the body's height and gives the rest to the plot, so a
// taller window enlarges only the plot.
constexpr int SettingsBoxHeight = 5000;
constexpr int BoxMargin = 50;

}  // namespace

// ---- The plot ----

void TOsciGraphView::SetupGeometry() {
  // The scale is rounded to whole pixels: at 96 pixels per inch, 96 / 2.54 = 37.8 becomes 38
  // pixels per centimetre.
  const int pixelsPerCm = static_cast<int>(std::lround(ScreenPixelsPerInch / 2.54));
  ViewControl->Setup(LogicalUnitsPerCm, pixelsPerCm);
  ViewControl->SetLogicalOffset(0, 0);
  // The boxes depend on the logical size, which follows from the scale just set, so they are laid
  // out again here.
  ViewCtrlResize();
}

// Sizes the document to the view's logical area and divides its body between plot and settings
// box. It does nothing without a document or while the view's setup is pending, so it may be
// called early; SetupGeometry calls it once the scale is set.
void TOsciGraphView::ViewCtrlResize() {
  if (!Document || ViewControl->SetupPending()) return;
  Document->FWidth = ViewControl->GetLogicalWidth();
  Document->FHeight = ViewControl->GetLogicalHeight();
  Document->FHeaderSpace = 0;
  Document->FFooterSpace = 0;
  Document->FLeftBorder = 400;
  Document->FTopBorder = 100;
  Document->FBottomBorder = 0;
  Document->FRightBorder = 0;
  ViewControl->Render();
  // With a document 20000 wide and 15000 high, the body is 19600 by 14900; both boxes become 19550
  // wide, the settings box 5000 high and the plot 9900 high.
  const int bodyWidth = Document->FWidth - Document->FLeftBorder - Document->FRightBorder;
  const int bodyHeight = Document->FHeight - Document->FTopBorder - Document->FBottomBorder;
  Settingsbox->FWidth = bodyWidth - BoxMargin;
  Settingsbox->FHeight = SettingsBoxHeight;
  Plotbox->FWidth = bodyWidth - BoxMargin;
  Plotbox->FHeight = bodyHeight - SettingsBoxHeight;
  // The boxes got their sizes after the first rendering, so a second one is needed to lay them out
  // with the new values.
  ViewControl->Render();
}

// Looks up the unit named in the recording's time axis settings. The result is null without units,
// a recording or a "Time" base unit, so callers have to cope with null; SaveDisplayInfo then
// stores the axis values unconverted.
const TDisplayUnit* TOsciGraphView::TimeUnit() const {
  if (!FUnits || !FOsciClient) return nullptr;
  const TBaseUnit* time = FUnits->GetBaseUnitWithName(u"Time");
  return time ? time->GetUnitWithName(Utf8ToWide(FOsciClient->FDisplaySettings->FAxisXDisInfo.FDispUnit)) : nullptr;
}

// Carries the recording's display settings into buttons, graphs and axes; SaveDisplayInfo is the
// way back. Whoever changes the display settings calls this afterwards, and edits made directly on
// the axes have to be saved first or they are overwritten here.
void TOsciGraphView::UpdateDisplayInfo() {
  if (!FOsciClient) return;
  const int shown = ShownChannels();
  const int serviceChannels = FOsciService->GetNumOfChan();
  const TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  for (int i = 0; i < GraphChannels; ++i) {
    QToolButton* button = EnableButtonsList[static_cast<std::size_t>(i)];
    if (i < serviceChannels) {
      button->setChecked(display.GetAxisDisInfoAt(i).FVisible);
      ChannelHideArray[static_cast<std::size_t>(i)] = button->isChecked();
    } else {
      button->setChecked(false);
      button->setVisible(false);
    }
  }
  const TDisplayUnit* unit = TimeUnit();
  // Zero stands for no thickness chosen. The default is written into the service itself, so later
  // readers of the field see it too.
  if (FOsciService->FGraphThickness == 0) FOsciService->FGraphThickness = DefaultGraphThickness;
  int visible = 0;
  for (int i = 0; i < GraphChannels; ++i) {
    TChanDataViewer& viewer = GetChanDataViews(i);
    TPLPlotGraph& graph = *viewer.FGraph;
    TPLPlotAxis& axis = *graph.FVertAxis;
    // Graphs beyond the shown channels or the recording's channel sets are hidden before any
    // settings are fetched, which keeps the index below within the recording's sets.
    if (i >= shown || i >= FOsciClient->FActGeneralSettings->GetChanSetCount()) {
      axis.FVisible = false;
      graph.FVisible = false;
      continue;
    }
    const TChannelSettings& s = FOsciClient->FActGeneralSettings->GetChannelSettings(i);
    const TAxisDisplayInfo& d = display.GetAxisDisInfoAt(i);
    viewer.FTimeDisp = unit;
    graph.FColor = static_cast<TColor>(d.FColor);
    graph.FWidth = FOsciService->FGraphThickness;
    axis.FColor = graph.FColor;
    // A curve needs both switches: the channel recorded and its display wanted. The axis follows
    // its graph, so no axis stands without a curve.
    axis.FVisible = graph.FVisible = s.FChannelOn && d.FVisible;
    visible += graph.FVisible;
    axis.FCaption = s.FVarUnit;
    axis.FDivWidth = d.FDivWidth;
    axis.FSpaceValue = GraphAxisDivisions * axis.FDivWidth;
    // A channel's stored offset is the middle of its axis. With a span of 20 and an offset of 5,
    // the axis starts at 5 - 10 = -5 and ends at 15.
    axis.FDivOrigin = d.FOffset - axis.FSpaceValue / 2;
    axis.FStartValue = axis.FDivOrigin;
  }
  // The axes can be shared out between the sides only now, when the visibility of the graphs is
  // settled and counted.
  AdjustAxisPosition(visible);
  const TAxisDisplayInfo& x = display.FAxisXDisInfo;
  TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  time.FColor = static_cast<TColor>(x.FColor);
  time.FDivWidth = TimeInUnit(unit, x.FDivWidth);
  time.FSpaceValue = GraphAxisDivisions * time.FDivWidth;
  // Unlike a channel's offset, the time offset is the start of the axis, so no half span is taken
  // off. Width and offset are both converted to the display unit.
  time.FDivOrigin = TimeInUnit(unit, x.FOffset);
  time.FStartValue = time.FDivOrigin;
  time.FCaption = x.FDispUnit;
  Plotbox->FIncrTime = FOsciClient->FGeneralSettings->FIncrTime;
  UpdateSettingsBox();
  UpdateWarningLabel();
  SetGraphMode();
  Redraw();
}

// Shares the visible graphs' axes between both sides of the plot, the odd one going left. With a
// Count of 3, left is 1 + 1 = 2: the first two visible graphs get the left side, the third the
// right. Count has to be the number of visible graphs.
void TOsciGraphView::AdjustAxisPosition(int Count) {
  const int left = Count / 2 + Count % 2;
  int placed = 0;
  for (int i = 0; i < ShownChannels(); ++i) {
    TPLPlotGraph& graph = *GetChanDataViews(i).FGraph;
    if (!graph.FVisible) continue;
    // The counter moves on for visible graphs only, as hidden ones are skipped above; a hidden
    // channel in between does not use up a place.
    graph.FVertAxis->FStyle = placed++ < left ? pasLeft : pasRight;
  }
}

int TOsciGraphView::GetNumberOfActiveCursors() const {
  const TPLPlotGrid& grid = Plotbox->Grid();
  return grid.CursorVisible(grid.FYCursor1) + grid.CursorVisible(grid.FYCursor2);
}

// Rebuilds the box's text from nothing at each call. Clearing comes before the check for a
// recording, so the box is left empty when there is none.
void TOsciGraphView::UpdateSettingsBox() {
  Settingsbox->Clear();
  if (!FOsciClient) return;
  const TGeneralSettings& active = *FOsciClient->FActGeneralSettings;
  if (active.GetChanSetCount() > 0) AddChannelTable(active);
  Settingsbox->FFontIndex = ViewFISmall;
  Settingsbox->AddText(" ");
  Settingsbox->AddBreak();
  Settingsbox->FFontIndex = ViewFISmallBold;
  Settingsbox->AddText("Sampling Date: ");
  Settingsbox->FFontIndex = ViewFISmall;
  Settingsbox->AddText(FOsciClient->FSamplingDate + " ");
  Settingsbox->AddBreak();
  Settingsbox->FFontIndex = ViewFISmallBold;
  Settingsbox->AddText("Comment: ");
  Settingsbox->FFontIndex = ViewFISmall;
  std::string comment = FOsciClient->FComment;
  // Each line break character becomes a space, keeping the comment in one paragraph; a CR LF pair
  // leaves two spaces.
  std::replace_if(comment.begin(), comment.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  Settingsbox->AddText(comment);
  Settingsbox->AddBreak();
  const TPrintSettings& print = *FOsciClient->FPrintSettings;
  if (print.Count() == 0) return;
  const TParameterService* parameters = FOsciService->ParameterService();
  Settingsbox->AddText("(Parameter Caption, UPID, Value):");
  for (int i = 0; i < print.Count(); ++i)
    Settingsbox->AddText("(" + print.ParameterInfoText(parameters, i, 1) + ", " +
                         print.ParameterInfoText(parameters, i, 2) + ", " + print.ParameterInfoText(parameters, i, 3) +
                         ")  ");
}

void TOsciGraphView::AddChannelTable(const TGeneralSettings& Active) {
  const TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  const int cursors = GetNumberOfActiveCursors();
  const bool firstVisible = Plotbox->Grid().CursorVisible(Plotbox->Grid().FYCursor1);
  // Indexed by the number of visible cursors: none needs the channel column alone, one adds the
  // gap and a value, two add the gap and four texts (both values and both differences).
  static const int Columns[] = {1, 3, 6};
  TRef<TPLTable> table(new TPLTable(Settingsbox, Columns[cursors], CursorColumnWidth));
  table->SetColWidth(0, ChannelColumnWidth);
  if (cursors > 0) table->SetColWidth(1, GapColumnWidth);
  table->FFontIndex = ViewFISmallBold;
  table->GetDefaultBorder()->SetLines(0, 0, 0, 0);
  table->NextCell()->AddText("Channel");
  if (cursors == 1) {
    table->NextCell();
    table->NextCell()->AddText(firstVisible ? "Cursor1 Value" : "Cursor2 Value");
  } else if (cursors == 2) {
    table->NextCell();
    for (const char* head : {"Cursor1 Value", "Cursor2 Value", "Cursor2 - Cursor1", "Time2 - Time1"})
      table->NextCell()->AddText(head);
  }
  table->FFontIndex = ViewFISmall;
  for (int i = 0; i < Active.GetChanSetCount() && i < GraphChannels; ++i) {
    const TChannelSettings& s = Active.GetChannelSettings(i);
    // The fonts belong to the document and are set up anew per channel at each rebuild. A channel
    // that is off gets its font greyed and slanted but no row in the table.
    TPLFont* font = Document->GetFont(SettingsBoxChannelFont[static_cast<std::size_t>(i)]);
    if (!s.FChannelOn) {
      font->FColor = OffChannelColor;
      font->FFont.setItalic(true);
      continue;
    }
    font->FColor = static_cast<TColor>(display.GetAxisDisInfoAt(i).FColor);
    font->FFont.setItalic(false);
    table->FFontIndex = font->FIndex;
    table->NextLine()->AddText(std::to_string(i + 1) + ": " + s.FDirCaption + " - " + s.FVarCaption);
    if (cursors == 0) continue;
    std::array<std::string, 4> texts;
    GetCursorInfo(i, texts[0], texts[1], texts[2], texts[3]);
    // This empty cell fills the gap column; without it the cursor texts would stand one column too
    // far left of their headings.
    table->NextCell();
    if (cursors == 1) {
      table->NextCell()->AddText(firstVisible ? texts[0] : texts[1]);
      continue;
    }
    for (const std::string& text : texts) table->NextCell()->AddText(text);
  }
  table->Finish();
}

// Makes the time axis span the whole recording, from its start time over its recording time, with
// division lines counted from the start.
void TOsciGraphView::FitViewHorz() {
  try {
    const TDisplayUnit* unit = TimeUnit();
    TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
    time.FStartValue = TimeInUnit(unit, FOsciClient->FStartTime);
    time.FSpaceValue = TimeInUnit(unit, FOsciClient->FActGeneralSettings->FRecordingTime);
    time.FDivOrigin = time.FStartValue;
    time.FDivWidth = time.FSpaceValue / GraphAxisDivisions;
  } catch (const std::exception&) {
    // the time axis keeps its range
  }
}

// KeyPressed holds one bit per channel, bit 0 for the first; zero selects all. With the value 5
// (bits 0 and 2) only the first and third channel fit, provided they exist and are on.
bool TOsciGraphView::FitsChannel(int Index) const {
  const auto& channel = FOsciClient->ChannelLst[static_cast<std::size_t>(Index)];
  const bool selected = KeyPressed == 0 || (KeyPressed & (1u << Index)) != 0;
  return selected && channel && channel->FChannelOn;
}

void TOsciGraphView::FitView() {
  // With digit keys held, only the chosen channels' value axes are fitted and the time axis stays
  // as it is.
  if (KeyPressed == 0) FitViewHorz();
  for (int i = 0; i < ShownChannels(); ++i) {
    if (!FitsChannel(i)) continue;
    double max = 0, min = 0;
    FOsciClient->ChannelLst[static_cast<std::size_t>(i)]->GetMaxMin(max, min);
    SetupYAxis(*GetChanDataViews(i).FGraph->FVertAxis, min, max, GraphAxisDivisions);
  }
  // The fitted ranges exist only in the axes so far; saving puts them in the recording, so that
  // the next UpdateDisplayInfo does not bring back the old ones.
  SaveDisplayInfo();
  UpdateCursorPosition();
  Redraw();
}

// Qt numbers its digit keys consecutively, so channel i belongs to Key_1 + i. Holding 1 and 3
// gives bits 0 and 2, that is 5.
std::uint32_t TOsciGraphView::HeldDigits() {
  std::uint32_t keys = 0;
  for (int i = 0; i < GraphChannels; ++i)
    if (KeyHeld(Qt::Key_1 + i)) keys |= 1u << i;
  return keys;
}

void TOsciGraphView::FitViewActExecute() {
  KeyPressed = HeldDigits();
  FitView();
  // The selection lasts for this one action; left standing, it would limit a later FitView to the
  // same channels.
  KeyPressed = 0;
}

// Fits as FitView does, then gives fitted channels with the same unit a common range so their
// curves can be compared. Ranges of 0 to 10 and -5 to 3 in one unit both become -5 to 10; a
// channel alone in its unit keeps its own fit.
void TOsciGraphView::FitView2ActExecute() {
  KeyPressed = HeldDigits();
  FitView();
  std::vector<TChannelInfo> fitted;
  // KeyPressed still has to hold the selection here, since FitsChannel reads it; it is cleared at
  // the very end.
  for (int i = 0; i < ShownChannels(); ++i)
    if (FitsChannel(i))
      fitted.emplace_back(FOsciClient->ChannelLst[static_cast<std::size_t>(i)].get(),
                          GetChanDataViews(i).FGraph->FVertAxis.get());
  for (const TChannelInfo& c : fitted) {
    double max = 0, min = 0;
    c.Chan->GetMaxMin(max, min);
    std::vector<const TChannelInfo*> group;
    for (const TChannelInfo& other : fitted) {
      if (other.Chan->FVarUnit != c.Chan->FVarUnit) continue;
      double otherMax = 0, otherMin = 0;
      other.Chan->GetMaxMin(otherMax, otherMin);
      max = std::max(max, otherMax);
      min = std::min(min, otherMin);
      group.push_back(&other);
      // The group's axes are set again each time it grows, so the last pass leaves every member
      // with the full common range.
      for (const TChannelInfo* member : group) SetupYAxis(*member->Axis, min, max, GraphAxisDivisions);
    }
  }
  SaveDisplayInfo();
  UpdateCursorPosition();
  Redraw();
  KeyPressed = 0;
}

void TOsciGraphView::SaveDisplayInfo() {
  if (!FOsciClient) return;
  TDisplaySettings& display = *FOsciClient->FDisplaySettings;
  for (int i = 0; i < GraphChannels && i < display.YAxisCount(); ++i) {
    const TPLPlotGraph& graph = *GetChanDataViews(i).FGraph;
    TAxisDisplayInfo& d = display.GetAxisDisInfoAt(i);
    d.FVisible = graph.FVisible;
    d.FColor = static_cast<std::int32_t>(graph.FColor);
    d.FDivWidth = graph.FVertAxis->FDivWidth;
    // The inverse of the sum in UpdateDisplayInfo: a start of -5 and a span of 20 give the middle,
    // 5, again.
    d.FOffset = graph.FVertAxis->FStartValue + graph.FVertAxis->FSpaceValue / 2;
  }
  const TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  const TDisplayUnit* unit = TimeUnit();
  display.FAxisXDisInfo.FColor = static_cast<std::int32_t>(time.FColor);
  // The recording keeps time in the base unit, whichever unit the axis shows.
  display.FAxisXDisInfo.FDivWidth = unit ? unit->SelfToBase(time.FDivWidth) : time.FDivWidth;
  display.FAxisXDisInfo.FOffset = unit ? unit->SelfToBase(time.FStartValue) : time.FStartValue;
}

void TOsciGraphView::SetGraphMode() {
  static const TGraphMode Modes[] = {pgmNormal, pgmDrawDot, pgmDrawDotLine};
  // Without a service the status is -1, which the range check turns away, leaving the graphs'
  // modes untouched.
  const std::int32_t status = FOsciService ? FOsciService->FDotLineStatus : -1;
  if (status < 0 || status > 2) return;
  for (TChanDataViewer& viewer : ChanViewList) viewer.FGraph->FMode = Modes[status];
}

void TOsciGraphView::Redraw() {
  if (!ViewControl->SetupPending()) ViewControl->Render();
  ViewControl->update();
}

}  // namespace vt
