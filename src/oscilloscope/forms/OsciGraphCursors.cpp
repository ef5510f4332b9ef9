// The graph window's zoom rectangle, pan and wheel zoom, the channel buttons, the saved
// display, and the two time cursors with the values they read; see OsciGraphView.h.
#include "oscilloscope/forms/OsciGraphView.h"

#include <QLineEdit>
#include <QRubberBand>
#include <QToolButton>

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "oscilloscope/ChannelData.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingTiming.h"
#include "oscilloscope/VariableChoices.h"
#include "oscilloscope/forms/HeldKeys.h"
#include "oscilloscope/forms/OsciGraphViewParts.h"
#include "oscilloscope/forms/OsciInfoWindow.h"
#include "parameters/units/UnitManager.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/forms/Captions.h"
#include "runtime/forms/ViewControl.h"
#include "variables/EnumVariables.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// A press this near a cursor (logical units, across) drags it.
constexpr int CursorCatch = 50;
// A zoom never makes a division narrower than this.
constexpr double MinZoomDivision = 0.01;
// One wheel notification in this many zooms, by these factors.
constexpr int WheelStepsPerZoom = 7;
// The factors apply to the distances from the pointer to the grid's edges: 0.9 picks a smaller
// area and so enlarges the curves, 1.1 picks a larger one.
constexpr double WheelZoomIn = 0.9;
constexpr double WheelZoomOut = 1.1;

// A cursor's time as its edit box shows it.
QString CursorTimeText(double Time) { return QString::fromStdString(FormatSettingNumber(Time, 1)); }

}  // namespace

// ---- Zoom and mouse ----

int TOsciGraphView::BodyX(int X) const { return ViewControl->GetPxToLogX(X) - Document->GetBodyTextBox()->FLeft; }
// The grid's edges are measured from the body, so its offset is taken off here and must be added
// again before converting back to pixels.
int TOsciGraphView::BodyY(int Y) const { return ViewControl->GetPxToLogY(Y) - Document->GetBodyTextBox()->FTop; }

// Expects the results of BodyX and BodyY, not pixels; points on the edges count as inside.
bool TOsciGraphView::InGrid(int Lx, int Ly) const {
  const TPLPlotGrid& grid = Plotbox->Grid();
  return Lx >= grid.FLeft && Lx <= grid.FLeft + grid.FWidth && Ly >= grid.FTop && Ly <= grid.FTop + grid.FHeight;
}

void TOsciGraphView::ShowZoomBand() {
  // Normalized, because the pointer may stand left of or above the point where the drag began.
  const QRect band = QRect(QPoint(FRect.Left, FRect.Top), QPoint(FRect.Right, FRect.Bottom)).normalized();
  ZoomBand->setGeometry(band);
  ZoomBand->setVisible(ZoomPermited);
}

// Decides what a left press starts, and the flags it sets steer the move and release handlers: a
// double click redraws, Shift begins a pan, a press near a cursor takes hold of it, and anything
// else inside the grid opens a zoom rectangle.
void TOsciGraphView::ViewCtrlMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, bool Double, int X, int Y) {
  if (!ScrollBox1->hasFocus()) ScrollBox1->setFocus();
  ZoomPermited = ShiftPermited = false;
  ZoomBand->hide();
  if (Button != Qt::LeftButton) return;
  if (Double) return Redraw();
  if (Shift & Qt::ShiftModifier) {
    // During a pan FRect.Left and FRect.Top hold the last pointer position, not a corner of a
    // rectangle.
    ShiftPermited = true;
    FRect.Left = X;
    FRect.Top = Y;
    return;
  }
  const int lx = BodyX(X);
  MoveCursor1 = MoveCursor2 = false;
  if (!InGrid(lx, BodyY(Y))) return;
  // Tested before the zoom starts, so a press close to a cursor drags the cursor and opens no
  // rectangle.
  const int hit = CursorAt(lx);
  if (hit != 0) {
    (hit == 1 ? MoveCursor1 : MoveCursor2) = true;
    return;
  }
  // With the mouse grabbed, moves keep arriving when the pointer leaves the view during the drag.
  ViewControl->grabMouse();
  ZoomPermited = true;
  FRect = {X, Y, X, Y};
  ShowZoomBand();
}

void TOsciGraphView::ViewCtrlMouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y) {
  // Cleared on every move and set again solely by the zoom part below, so a release zooms on the
  // strength of the latest move.
  ValidZoomArea = false;
  ViewControl->setCursor(CursorAt(BodyX(X)) != 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if ((Buttons & Qt::LeftButton) && (Shift & Qt::ShiftModifier)) {
    // Pressing Shift during a zoom drag gives up the rectangle. Panning needs the press itself to
    // have been made with Shift, since FRect holds no pan position otherwise.
    ViewControl->releaseMouse();
    ZoomPermited = false;
    ZoomBand->hide();
    if (!ShiftPermited) return;
    const TPLPlotGrid& grid = Plotbox->Grid();
    TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
    // The curves follow the pointer: right shows earlier times, down larger values.
    time.FStartValue += static_cast<double>(ViewControl->GetPxToLogX(FRect.Left - X)) / grid.FWidth * time.FSpaceValue;
    // The division origin moves along with the start, so the division lines stay in place on the
    // screen while their values change.
    time.FDivOrigin = time.FStartValue;
    for (TChanDataViewer& viewer : ChanViewList) {
      TPLPlotAxis& axis = *viewer.FGraph->FVertAxis;
      axis.FStartValue +=
          static_cast<double>(ViewControl->GetPxToLogY(Y - FRect.Top)) / grid.FHeight * axis.FSpaceValue;
      axis.FDivOrigin = axis.FStartValue;
    }
    // The next move is measured from here; with the old point kept, the distance already covered
    // would be added again each time.
    FRect.Left = X;
    FRect.Top = Y;
    UpdateCursorPosition();
    SaveDisplayInfo();
    return Redraw();
  }
  if (Buttons != Qt::LeftButton || Shift != Qt::NoModifier) return;
  if (!ZoomPermited) {
    if ((MoveCursor1 || MoveCursor2) && InGrid(BodyX(X), BodyY(Y))) MoveCursorTo(MoveCursor1 ? 1 : 2, BodyX(X));
    return;
  }
  // The far corner follows the pointer, held at the grid's right and lower edges.
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLTextBox& body = *Document->GetBodyTextBox();
  // Left of or above the grid neither branch below applies, and the corner keeps its last value on
  // that axis.
  const int lx = BodyX(X), ly = BodyY(Y);
  if (lx >= grid.FLeft && lx <= grid.FLeft + grid.FWidth) FRect.Right = X;
  else if (lx > grid.FLeft + grid.FWidth) FRect.Right = ViewControl->GetLogToPxX(grid.FLeft + grid.FWidth + body.FLeft);
  if (ly >= grid.FTop && ly <= grid.FTop + grid.FHeight) FRect.Bottom = Y;
  else if (ly > grid.FTop + grid.FHeight) FRect.Bottom = ViewControl->GetLogToPxY(grid.FTop + grid.FHeight + body.FTop);
  // A drag has to cover more than 2 pixels both to the right and downwards. One towards the left
  // or the top gives a negative difference and does not zoom.
  ValidZoomArea = FRect.Bottom - FRect.Top > 2 && FRect.Right - FRect.Left > 2;
  ShowZoomBand();
}

// Finishes what the press began. Dropping a cursor comes first and returns, so one release cannot
// both move a cursor and zoom.
void TOsciGraphView::ViewCtrlMouseUp(Qt::MouseButton Button, int X) {
  if (Button != Qt::LeftButton) return;
  ZoomBand->hide();
  if (MoveCursor1 || MoveCursor2) {
    const int n = MoveCursor1 ? 1 : 2;
    MoveCursor1 = MoveCursor2 = false;
    ViewControl->setCursor(Qt::ArrowCursor);
    const TPLPlotGrid& grid = Plotbox->Grid();
    const int lx = BodyX(X);
    // Just the horizontal position counts on release, so a cursor let go above or below the grid
    // still lands at that time.
    if (lx >= grid.FLeft && lx <= grid.FLeft + grid.FWidth) MoveCursorTo(n, lx);
    return;
  }
  if (!ZoomPermited || !ValidZoomArea) return;
  ExecuteZoom();
  ZoomPermited = false;
  FRect = {};
  ViewControl->releaseMouse();
}

void TOsciGraphView::ScrollBox1MouseWheel(int Delta, int X, int Y) {
  // Six notifications are merely counted and the seventh zooms; its direction alone decides
  // between in and out.
  if (++WheelCounter < WheelStepsPerZoom) return;
  WheelCounter = 0;
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLTextBox& body = *Document->GetBodyTextBox();
  const int lx = BodyX(X), ly = BodyY(Y);
  // The wheel builds the rectangle a drag would have drawn. With the grid from 0 to 1000, the
  // pointer at 300 and a factor of 0.9, the edges are 300 - 270 = 30 and 300 + 630 = 930; the
  // pointer stays at 30 percent of the width, and the curves grow by 1000 / 900.
  const double r = Delta > 0 ? WheelZoomIn : WheelZoomOut;
  const auto round = [](double V) { return static_cast<int>(RoundToInt64(V)); };
  // The point under the pointer stays in place.
  FRect.Top = ViewControl->GetLogToPxY(ly - round((ly - grid.FTop) * r) + body.FTop);
  FRect.Bottom = ViewControl->GetLogToPxY(ly + round((grid.FTop + grid.FHeight - ly) * r) + body.FTop);
  FRect.Left = ViewControl->GetLogToPxX(lx - round((lx - grid.FLeft) * r) + body.FLeft);
  FRect.Right = ViewControl->GetLogToPxX(lx + round((grid.FLeft + grid.FWidth - lx) * r) + body.FLeft);
  // Read at the moment of zooming, because ExecuteZoom takes its choice of axes from these three
  // members.
  KeyPressed = HeldDigits();
  XPressed = KeyHeld(Qt::Key_X);
  YPressed = KeyHeld(Qt::Key_Y);
  ExecuteZoom();
}

// Narrows the axis to the chosen part: start 0 and span 10 with a factor of 4 and an offset of 2
// become start 2 and span 2.5. A factor of exactly 1 leaves the axis alone, offset included, which
// is how ExecuteZoom exempts an axis. A zoom that would make the divisions too narrow is dropped
// whole, not limited.
void TOsciGraphView::ZoomAxis(TPLPlotAxis& Axis, double Factor, double Offset) {
  if (Factor == 1.0 || Axis.FSpaceValue / (Factor * GraphAxisDivisions) < MinZoomDivision) return;
  Axis.FStartValue += Offset;
  Axis.FDivOrigin = Axis.FStartValue;
  Axis.FSpaceValue /= Factor;
  Axis.FDivWidth = Axis.FSpaceValue / GraphAxisDivisions;
}

// Turns the pixel rectangle in FRect into factors and offsets for the time axis and the value
// axes. The factor is the grid's size over the rectangle's: a rectangle 2000 high in a grid of
// 8000 gives 4. Both the drag and the wheel end here.
void TOsciGraphView::ExecuteZoom() {
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLTextBox& body = *Document->GetBodyTextBox();
  const double height = static_cast<double>(grid.FHeight) / ViewControl->GetPxToLogY(FRect.Bottom - FRect.Top);
  std::array<double, GraphChannels> factors;
  factors.fill(1.0);
  double timeFactor = 1.0;
  // Held digits are a bit set, bit 0 for the first channel. With at least one held, just those
  // channels' value axes zoom and the time axis stays as it is.
  if (KeyPressed != 0) {
    for (int i = 0; i < GraphChannels; ++i)
      if (KeyPressed & (1u << i)) factors[static_cast<std::size_t>(i)] = height;
  } else {
    // X limits the zoom to the time axis and Y to the value axes; with both held every factor is 1
    // and no axis changes.
    factors.fill(XPressed ? 1.0 : height);
    if (!YPressed) timeFactor = static_cast<double>(grid.FWidth) / ViewControl->GetPxToLogX(FRect.Right - FRect.Left);
  }
  // Used up here, so the digits of this zoom do not carry over into the next.
  KeyPressed = 0;
  TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  // The offset is the time from the grid's left edge to the rectangle's: with a span of 10 over
  // 1000 units, a left edge 200 units in gives 2. It is worked out from the old span, before
  // ZoomAxis divides it.
  ZoomAxis(time, timeFactor,
           time.FSpaceValue / grid.FWidth * (ViewControl->GetPxToLogX(FRect.Left) - grid.FLeft - body.FLeft));
  for (int i = 0; i < GraphChannels; ++i) {
    TPLPlotAxis& axis = *GetChanDataViews(i).FGraph->FVertAxis;
    // Values grow upwards while coordinates grow downwards, so the axis starts at the bottom, and
    // the offset is measured from the grid's lower edge up to the rectangle's.
    ZoomAxis(axis, factors[static_cast<std::size_t>(i)],
             axis.FSpaceValue / grid.FHeight *
                 (grid.FTop + grid.FHeight + body.FTop - ViewControl->GetPxToLogY(FRect.Bottom)));
  }
  SaveDisplayInfo();
  // Follows the axis changes, since they can bring a cursor into view or push it out.
  UpdateCursorPosition();
  Redraw();
}

void TOsciGraphView::ChannelButtonClick(int Index) {
  if (!FOsciClient) return;
  FOsciClient->FDisplaySettings->GetAxisDisInfoAt(Index).FVisible =
      EnableButtonsList[static_cast<std::size_t>(Index)]->isChecked();
  UpdateDisplayInfo();
}

void TOsciGraphView::SaveDisplayActExecute() {
  if (!FOsciClient) return;
  if (!DisplayDict) DisplayDict = MakeRef<TSLDictionary>();
  FOsciClient->FDisplaySettings->SaveDataToDict(*DisplayDict);
}

// Applies what SaveDisplayActExecute last put into the window's dictionary. With nothing saved yet
// the settings stay, and the display is merely refreshed.
void TOsciGraphView::RecallDisplaxActExecute() {
  if (DisplayDict && FOsciClient) FOsciClient->FDisplaySettings->SetProperties(TDisplaySettings(DisplayDict.get()));
  UpdateDisplayInfo();
}

void TOsciGraphView::SetChnButtons() {
  for (int i = 0; i < GraphChannels; ++i)
    SetButtonHint(EnableButtonsList[static_cast<std::size_t>(i)],
                  ChannelHideArray[static_cast<std::size_t>(i)] ? u"BtnCap_OsciChnHide" : u"BtnCap_OsciChnShow");
}

double TOsciGraphView::EvalDispTimeFactor() const { return FOsciClient->FDisplaySettings->DispTimeFactor(); }

// Snaps a time in the display unit to the nearest sample of the first channel that is on. With
// samples at 0, 10 and 20, 14 gives 10 and 15 gives 20, a tie going to the later one; -3 gives 0
// and 99 gives 20. Without such a channel, or with no values in it, the result is 0.
double TOsciGraphView::NextOsciTime(double X) const {
  const TChanData* reference = nullptr;
  for (const auto& channel : FOsciClient->ChannelLst)
    if (channel && channel->FChannelOn) {
      reference = channel.get();
      break;
    }
  if (!reference || reference->GetNumberOfValues() == 0) return 0;
  const double k = EvalDispTimeFactor();
  const auto at = [&](std::int32_t I) { return (reference->FStartTime + I * reference->FTimePerIndex) * k; };
  const std::int32_t count = reference->GetNumberOfValues();
  std::int32_t i = 0;
  while (i < count && at(i) <= X) ++i;
  if (i == count) return at(count - 1);
  if (i == 0) return at(0);
  return X - at(i - 1) < at(i) - X ? at(i - 1) : at(i);
}

// ---- Cursors ----

TOsciGraphView::TCursor TOsciGraphView::Cursor(int N) {
  // Bundles what belongs to one cursor so that the callers need not tell the two apart. The
  // members refer to the originals: assigning Time or Enable changes the recording. Any N but 1
  // means the second cursor, and FOsciClient must be checked beforehand.
  TPLPlotGrid& grid = Plotbox->Grid();
  if (N == 1)
    return {FOsciClient->FCursor1Enable, FOsciClient->FCursor1TimePosition,
            grid.FYCursor1, SetCursor1Pos, Cursor1OnOff, Cursor1Hide};
  return {FOsciClient->FCursor2Enable, FOsciClient->FCursor2TimePosition,
          grid.FYCursor2, SetCursor2Pos, Cursor2OnOff, Cursor2Hide};
}

int TOsciGraphView::CursorAt(int Lx) const {
  const TPLPlotGrid& grid = Plotbox->Grid();
  const TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
  // The first cursor is asked first, so it is the one caught where both are within reach. A cursor
  // that is off or out of view cannot be caught.
  for (const auto& [n, cursor] : {std::pair<int, const TPLYCursor*>{1, &grid.FYCursor1}, {2, &grid.FYCursor2}})
    if (grid.CursorVisible(*cursor) && std::abs(Lx - time.PcToLcX(cursor->FXPosition)) < CursorCatch) return n;
  return 0;
}

void TOsciGraphView::MoveCursorTo(int N, int Lx) {
  if (!FOsciClient) return;
  // The cursor jumps from sample to sample, because the position is snapped before it is stored.
  Cursor(N).Time = NextOsciTime(Plotbox->DefaultHorzAxis()->LcToPcX(Lx));
  CursorsChanged();
}

// The common end of each cursor change made by mouse, button or edit box. The grid's cursors are
// brought up to date before the settings box and the redraw use them.
void TOsciGraphView::CursorsChanged() {
  NoteCursorMoves();
  UpdateCursorPosition();
  UpdateSettingsBox();
  Redraw();
}

void TOsciGraphView::ToggleCursorVisibility(int N) {
  if (!FOsciClient) return;
  TCursor cursor = Cursor(N);
  cursor.Enable = !cursor.Enable;
  // Set here although CursorsChanged does it again later: the visibility test below already needs
  // the new state and position.
  cursor.Grid.FShow = cursor.Enable;
  cursor.Grid.FXPosition = cursor.Time;
  if (cursor.Grid.FShow && !Plotbox->Grid().CursorVisible(cursor.Grid)) {
    // Out of view: onto the sample nearest the third division line.
    const TPLPlotAxis& time = *Plotbox->DefaultHorzAxis();
    cursor.Time = cursor.Grid.FXPosition = NextOsciTime(time.FDivOrigin + 2 * time.FDivWidth);
  }
  // The button, the edit box's time (none when off) and the grid follow.
  CursorsChanged();
  ShowStatisticsWarning();
}

void TOsciGraphView::NoteCursorMoves() {
  if (!FOsciClient || !FOsciClient->FOsciService || !FOsciClient->FActGeneralSettings) return;
  // A failed sample time leaves the warning as it is.
  try {
    const double sampleTime = FOsciClient->GetSampleTime();
    for (auto [now, old] : {std::pair{&FOsciClient->FCursor1TimePosition, &FOsciClient->FCursor1TimePosOld},
                            std::pair{&FOsciClient->FCursor2TimePosition, &FOsciClient->FCursor2TimePosOld}}) {
      // A smaller step does not update the remembered position, so several small steps add up
      // until together they exceed one sample time. The first cursor found to have moved ends the
      // loop; the other is compared again on the next call.
      if (std::abs(*now - *old) <= sampleTime) continue;
      *old = *now;
      return ShowStatisticsWarning();
    }
  } catch (const std::exception&) {
  }
}

// Takes the time typed into the edit box and switches the cursor on. A text that is no number
// throws before Time is assigned, so the old position survives; then ShowError decides between a
// message with another try and simply switching the cursor off.
void TOsciGraphView::SetYCursorPos(int N, bool ShowError) {
  if (!FOsciClient) return;
  TCursor cursor = Cursor(N);
  try {
    cursor.Time = NextOsciTime(StrToFloat(cursor.Edit->text().toStdString()));
    cursor.Enable = true;
  } catch (const EConvertError& e) {
    if (ShowError) {
      ShowMessage(Utf8ToWide(e.what()));
      // The cursor's time back in the box, selected for another try.
      CursorsChanged();
      cursor.Edit->setFocus();
      return cursor.Edit->selectAll();
    }
    cursor.Enable = false;
  }
  CursorsChanged();
}

// Carries the cursors' state from the recording to the grid, the buttons and the edit boxes. The
// recording is the source here; what the grid held before is overwritten.
void TOsciGraphView::UpdateCursorPosition() {
  if (!FOsciClient) return;
  TPLPlotGrid& grid = Plotbox->Grid();
  for (const int n : {1, 2}) {
    TCursor cursor = Cursor(n);
    cursor.Grid.FXPosition = cursor.Time;
    cursor.Grid.FShow = cursor.Enable;
    cursor.Button->setChecked(cursor.Enable);
    cursor.Hide = cursor.Enable;
    // A cursor that is off shows no time; one out of view keeps its own.
    if (!cursor.Enable) cursor.Edit->clear();
    if (!grid.CursorVisible(cursor.Grid)) continue;
    cursor.Edit->setText(CursorTimeText(cursor.Time));
    cursor.Grid.FIndex = cursor.Grid.FXPosition;
  }
}

// Reads the curve between two samples by linear interpolation. T is in the viewer's time unit, so
// the start and the step are converted to it first. With start 0, step 10 and values 2 and 4, a T
// of 5 gives 2 + (4 - 2) / 10 * 5 = 3.
std::optional<double> TOsciGraphView::ValueAt(int Index, double T) const {
  const TChanDataViewer& viewer = ChanViewList[static_cast<std::size_t>(Index)];
  const TChanData& channel = *viewer.FChanData;
  const double start = TimeInUnit(viewer.FTimeDisp, channel.FStartTime);
  const double dt = TimeInUnit(viewer.FTimeDisp, channel.FTimePerIndex);
  const std::int32_t n = channel.GetNumberOfValues();
  const double k = std::trunc((T - start) / dt);
  // Written as a negation so that NaN, which a step of 0 can produce, is refused too. The range is
  // checked while k is still a double, since the cast below is undefined for values that do not
  // fit.
  if (!(k >= 0) || k > n - 1) return std::nullopt;
  const auto i = static_cast<std::int32_t>(k);
  // The last sample has no successor to interpolate towards, so its value is returned as it is.
  if (i == n - 1) return channel.GetData(i);
  const double ti = start + i * dt;
  return channel.GetData(i) + (channel.GetData(i + 1) - channel.GetData(i)) / dt * (T - ti);
}

std::string TOsciGraphView::CursorValueText(int Index, double Value, bool Hex, std::int32_t Size) const {
  const TChanData& channel = *GetChanData(Index);
  // Hexadecimal shows the stored form, not the scaled number: the value is encoded back and cut to
  // the variable's size.
  if (Hex) return HexText(RawWithSize(channel.EncodeValue(Value), Size), Size);
  std::string name;
  if (channel.FVarType == vtcUInt8Enum || channel.FVarType == vtcUInt16Enum)
    name = EvaluateEnumString(Index, static_cast<std::int32_t>(RoundToInt64(Value)));
  return FormatSettingNumber(Value, 3) + " " + channel.FVarUnit + " " + name;
}

bool TOsciGraphView::GetCursorInfo(int Index, std::string& S1, std::string& S2, std::string& S3,
                                   std::string& S4) const {
  // On false the four texts are untouched. One visible cursor fills S1 or S2, its own; two fill
  // all four: both values, their difference, and the time between the cursors.
  if (!FOsciClient || !FOsciClient->FValidData || Index >= ShownChannels() || !GetChanData(Index)) return false;
  const TPLPlotGrid& grid = Plotbox->Grid();
  const bool first = grid.CursorVisible(grid.FYCursor1), second = grid.CursorVisible(grid.FYCursor2);
  const TChannelSettings& active = FOsciClient->FActGeneralSettings->GetChannelSettings(Index);
  const std::int32_t size = active.FVarSize;
  if (first != second) {
    const std::optional<double> v = ValueAt(Index, first ? grid.FYCursor1.FXPosition : grid.FYCursor2.FXPosition);
    if (!v) return false;
    (first ? S1 : S2) = CursorValueText(Index, *v, active.FVarDisplayModeStr == "HEX", size);
    return true;
  }
  if (!first) return false;
  const std::optional<double> v1 = ValueAt(Index, grid.FYCursor1.FXPosition);
  const std::optional<double> v2 = ValueAt(Index, grid.FYCursor2.FXPosition);
  if (!v1 || !v2) return false;
  const bool hex = FOsciClient->FGeneralSettings->GetChannelSettings(Index).FVarDisplayModeStr == "HEX";
  S1 = CursorValueText(Index, *v1, hex, size);
  S2 = CursorValueText(Index, *v2, hex, size);
  const TChanData& channel = *GetChanData(Index);
  // In hexadecimal the difference is taken between the encoded values, otherwise between the
  // scaled ones; either way it is the second cursor minus the first.
  S3 = hex ? DifferenceHexText(channel.EncodeValue(*v2) - channel.EncodeValue(*v1), size)
           : FormatSettingNumber(*v2 - *v1, 3) + " " + channel.FVarUnit;
  const TDisplayUnit* unit = ChanViewList[static_cast<std::size_t>(Index)].FTimeDisp;
  S4 = FormatSettingNumber(grid.FYCursor2.FXPosition - grid.FYCursor1.FXPosition, 3) + " " +
       (unit ? WideToUtf8(unit->Name()) : std::string("s"));
  return true;
}

std::string TOsciGraphView::EvaluateEnumString(int Index, std::int32_t Value) const {
  try {
    const TChanData& channel = *GetChanData(Index);
    // The variable's name follows the colon and one more character: "Door: State" is looked up as
    // "State". A caption without a colon yields no name.
    const std::size_t colon = channel.FVarCap.find(':');
    if (colon == std::string::npos) return {};
    const TVariableService* variables = FOsciService->VariableService();
    const TVarItem* var = variables ? variables->FindVariable(channel.FVarCap.substr(colon + 2)) : nullptr;
    if (!var) return {};
    // The class expected depends on the channel's width. A variable of another kind makes the cast
    // null, which is thrown below and ends in the log and a message, with an empty name returned.
    const TEnumDirVarItem* enumeration =
        channel.FVarType == vtcUInt8Enum
            ? static_cast<const TEnumDirVarItem*>(dynamic_cast<const TEnumDir8VarItem*>(var))
            : dynamic_cast<const TEnumDir16VarItem*>(var);
    if (!enumeration)
      throw std::runtime_error("TOsciGraphView.EvaluateEnumString: not an enumeration of the channel's width");
    for (const TEnumChildVarItem* child = enumeration->FirstChild(); child; child = child->FNext.get())
      if (child->FChildValue == Value) return child->FChildName;
  } catch (const std::exception& e) {
    // The cursor's text goes on without a name.
    LogError(e.what());
    ShowMessage(OsciErrorText);
  }
  return {};
}

// May be null for a view without data, which GetCursorInfo checks before reading; the index itself
// is not checked here.
const TChanData* TOsciGraphView::GetChanData(int Index) const {
  return ChanViewList[static_cast<std::size_t>(Index)].FChanData.get();
}

}  // namespace vt
