// The settings dialog's page "Display": the time axis and the eight value axes as offset
// and division width or as minimum and maximum, their colours and visibility, the
// service's graph thickness and drawing style, and the colour set the defaults keep.
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "devices/DeviceManager.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "oscilloscope/RecordingTiming.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "parameters/units/UnitManager.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/pagelayout/Canvas.h"
#include "runtime/settings/Translations.h"
#include "sl/values/Dictionary.h"
#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"

namespace vt {

namespace {

// An axis spans ten divisions, so FDivWidth is a tenth of the visible range. The time axis counts
// them upwards from FOffset, while a value axis has FOffset in its middle.
constexpr int AxisDivisions = 10;
// Divisions on either side of a value axis's FOffset. It must stay half of AxisDivisions, or
// minimum and maximum no longer agree with the width worked out from them.
constexpr int HalfDivisions = 5;
// Taken when the thickness edit holds no number, for instance after it was emptied.
constexpr std::int32_t DefaultThickness = 40;
// The validator lets four digits through, so 500 to 9999 can be typed and are turned down when the
// edit is left.
constexpr std::int32_t MaxThickness = 499;
constexpr int ThicknessDigits = 4;
// "201_graph_line_180", "202_graph_dot_180", "203_graph_line_dot_180", and what the
// button says without them.
constexpr int DotLineImages[] = {201, 202, 203};
constexpr const char* DotLineTexts[] = {"Line", "Dots", "Line and dots"};
// The status counts modulo this number and indexes both tables above, so all three have to change
// together.
constexpr int DotLineStates = 3;

// Every number of the page: at most eight decimals, no trailing zeros.
QString SettingNumber(double Value) { return QString::fromStdString(FormatSettingNumber(Value)); }

// A label as wide as the longer of its two captions, so that switching modes cuts none.
QLabel* RangeLabel(const QString& Text, const QString& Other, QWidget* Parent) {
  auto* label = new QLabel(Text, Parent);
  label->setMinimumWidth(
      std::max(label->fontMetrics().horizontalAdvance(Text), label->fontMetrics().horizontalAdvance(Other)));
  return label;
}

constexpr int ColorButtonWidth = 40;
constexpr int RangeEditWidth = 70;

}  // namespace

// Builds the widgets with starting texts and reads no settings; UpdateDisInfo puts the stored
// values in. The widgets belong to their Qt parents, so the pointers kept here are not deleted by
// hand.
void TOsciSetView::CreateDisplayPage() {
  Display = Named(new QWidget(this), "Display");
  PageControl->addTab(Display, "Display");
  auto* layout = new QVBoxLayout(Display);
  auto* time = Named(new QGroupBox("Time", Display), "TimeGbo");
  auto* timeLayout = new QHBoxLayout(time);
  Label3 = Named(RangeLabel("Offset:", "Minimum:", time), "Label3");
  AxisXOffsetEdt = Named(new QLineEdit("20", time), "AxisXOffsetEdt");
  Label16 = Named(RangeLabel("Division width:", "Maximum:", time), "Label16");
  AxisXScaleEdt = Named(new QLineEdit("5", time), "AxisXScaleEdt");
  // The box starts empty. UpdateDisInfo selects its entry by text, so the units have to be in it
  // by then.
  AxisXDisUnitCbo = Named(new QComboBox(time), "AxisXDisUnitCbo");
  SetAxisXColorBtn = Named(new QPushButton(QString::fromUtf8("\u25A0"), time), "SetAxisXColorBtn");
  SetAxisXColorBtn->setToolTip("Change color");
  SetAxisXColorBtn->setFixedWidth(ColorButtonWidth);
  for (QWidget* w : std::initializer_list<QWidget*>{Label3, AxisXOffsetEdt, Label16, AxisXScaleEdt, AxisXDisUnitCbo,
                                                   SetAxisXColorBtn})
    timeLayout->addWidget(w);
  layout->addWidget(time);
  auto* axes = new QGridLayout;
  for (int row = 0; row < kDefaultChannelCount; ++row) axes->addWidget(CreateAxisRow(row), row / 2, row % 2);
  layout->addLayout(axes);
  auto* mode = new QHBoxLayout;
  OffDevRadioBtn = Named(new QRadioButton("Offset/Division", Display), "OffDevRadioBtn");
  MinMaxRadioBtn = Named(new QRadioButton("Min/Max", Display), "MinMaxRadioBtn");
  // Radio buttons with the same parent exclude each other in Qt, so these two need no button
  // group.
  OffDevRadioBtn->setChecked(true);
  mode->addWidget(OffDevRadioBtn);
  mode->addWidget(MinMaxRadioBtn);
  mode->addStretch(1);
  layout->addLayout(mode);
  auto* graph = new QGridLayout;
  GraphThicknessEdit = Named(new QLineEdit("40", Display), "GraphThicknessEdit");
  GraphThicknessEdit->setMaxLength(ThicknessDigits);
  GraphThicknessEdit->setFixedWidth(60);
  DotLineButton = Named(new QPushButton(Display), "DotLineButton");
  DotLineButton->setIconSize(QSize(32, 32));
  // State 0 is a starting picture; a click advances from the status kept in the service, not from
  // what the button shows.
  SetDotLineImage(0);
  SaveColorSetBtn = Named(new QPushButton("Save Color Set", Display), "SaveColorSetBtn");
  graph->addWidget(new QLabel("Set the global graph thickness:", Display), 0, 0);
  graph->addWidget(GraphThicknessEdit, 0, 1);
  graph->addWidget(new QLabel("Show the Graph with a Line or with Setpoints:", Display), 1, 0);
  graph->addWidget(DotLineButton, 1, 1);
  graph->addWidget(SaveColorSetBtn, 0, 2, 2, 1);
  graph->setColumnStretch(3, 1);
  layout->addLayout(graph);
  layout->addStretch(1);
  // Comes last because it puts filters and connections on the widgets made above, those of the
  // axis rows included.
  ConnectDisplayPage();
}

// Fills ChanViewLst[Row] with the widgets that ShowYRange, UpdateDisInfo and the exit handlers use
// later. Row counts from 0 but captions and object names from 1, so row 0 yields "Y1ShowChk" and
// "Y1OffsetEdt".
QGroupBox* TOsciSetView::CreateAxisRow(int Row) {
  TChanSetView& v = ChanViewLst[static_cast<std::size_t>(Row)];
  const int k = Row + 1;
  auto* box = new QGroupBox(Display);
  auto* grid = new QGridLayout(box);
  v.ShowChk = Named(new QCheckBox(QString("Y%1 Axis").arg(k), box), ("Y" + std::to_string(k) + "ShowChk").c_str());
  v.ColorBtn =
      Named(new QPushButton(QString::fromUtf8("\u25A0"), box), ("Y" + std::to_string(k) + "SetColorBtn").c_str());
  v.ColorBtn->setToolTip("Change color");
  v.ColorBtn->setFixedWidth(ColorButtonWidth);
  v.OffsetLbl = RangeLabel("Offset:", "Minimum:", box);
  v.ScaleLbl = RangeLabel("Division width:", "Maximum:", box);
  v.OffsetEdt = Named(new QLineEdit("20", box), ("Y" + std::to_string(k) + "OffsetEdt").c_str());
  v.ScaleEdt = Named(new QLineEdit("5", box), ("Y" + std::to_string(k) + "ScaleEdt").c_str());
  grid->addWidget(v.ShowChk, 0, 0, 1, 4);
  grid->addWidget(v.ColorBtn, 0, 4);
  grid->addWidget(v.OffsetLbl, 1, 0);
  grid->addWidget(v.OffsetEdt, 1, 1);
  grid->addWidget(v.ScaleLbl, 1, 2);
  // Two columns wide, to end flush with the colour button in column 4 of the line above.
  grid->addWidget(v.ScaleEdt, 1, 3, 1, 2);
  for (QLineEdit* edit : {v.OffsetEdt, v.ScaleEdt}) edit->setMinimumWidth(RangeEditWidth);
  return box;
}

// The edits are watched through the event filter, since their values are taken when the focus
// leaves, and DisplayPageFocusOut picks the handler. Buttons and boxes use clicked and activated,
// which Qt emits for user actions but not for setChecked or setCurrentIndex, so filling the page
// runs no handler.
void TOsciSetView::ConnectDisplayPage() {
  for (QLineEdit* edit : {AxisXOffsetEdt, AxisXScaleEdt, GraphThicknessEdit}) edit->installEventFilter(this);
  for (int row = 0; row < kDefaultChannelCount; ++row) {
    TChanSetView& v = ChanViewLst[static_cast<std::size_t>(row)];
    v.OffsetEdt->installEventFilter(this);
    v.ScaleEdt->installEventFilter(this);
    v.ShowChk->installEventFilter(this);
    // The row is captured by value, as the connection outlives the loop; the handler looks the
    // widgets up again by that index.
    connect(v.ColorBtn, &QPushButton::clicked, this,
            [this, row] { OsciGuarded("SetColorBtnClick", [&] { SetColorBtnClick(row); }); });
    connect(v.ShowChk, &QCheckBox::clicked, this,
            [this, row] { OsciGuarded("ShowChkClick", [&] { ShowChkClick(row); }); });
  }
  connect(SetAxisXColorBtn, &QPushButton::clicked, this,
          [this] { OsciGuarded("SetAxisXColorBtnClick", [this] { SetAxisXColorBtnClick(); }); });
  for (QRadioButton* button : {OffDevRadioBtn, MinMaxRadioBtn})
    connect(button, &QRadioButton::clicked, this,
            [this] { OsciGuarded("OffDevMinMaxSelect", [this] { OffDevMinMaxSelect(); }); });
  connect(AxisXDisUnitCbo, &QComboBox::activated, this,
          [this] { OsciGuarded("AxisXDisUnitCboChange", [this] { AxisXDisUnitCboChange(); }); });
  connect(SaveColorSetBtn, &QPushButton::clicked, this,
          [this] { OsciGuarded("SaveColorSetBtnClick", [this] { SaveColorSetBtnClick(); }); });
  connect(DotLineButton, &QPushButton::clicked, this,
          [this] { OsciGuarded("DotLineButtonClick", [this] { DotLineButtonClick(); }); });
  // Digits only, at most four, no leading zero.
  GraphThicknessEdit->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[1-9][0-9]{0,3}"), GraphThicknessEdit));
}

// Handlers the dialog's event filter passes on: the edits of this page as they are left.
bool TOsciSetView::DisplayPageFocusOut(QLineEdit* Edit) {
  // The comma runs the handler and then yields true, so true means that the edit belongs to this
  // page, not that its value was accepted.
  if (Edit == AxisXOffsetEdt) return OsciGuarded("AxisXOffsetEdtExit", [this] { AxisXOffsetEdtExit(); }), true;
  if (Edit == AxisXScaleEdt) return OsciGuarded("AxisXScaleEdtExit", [this] { AxisXScaleEdtExit(); }), true;
  if (Edit == GraphThicknessEdit)
    return OsciGuarded("GraphThicknessEditExit", [this] { GraphThicknessEditExit(); }), true;
  for (int row = 0; row < kDefaultChannelCount; ++row) {
    const TChanSetView& v = ChanViewLst[static_cast<std::size_t>(row)];
    if (Edit == v.OffsetEdt) return OsciGuarded("YOffsetEdtExit", [this, row] { YOffsetEdtExit(row); }), true;
    if (Edit == v.ScaleEdt) return OsciGuarded("YScaleEdtExit", [this, row] { YScaleEdtExit(row); }), true;
  }
  return false;
}

// ---- Showing ----

const TDisplayUnit* TOsciSetView::TimeDispUnit() const {
  // Null when there is no TimeBaseUnit; the callers then show and read the time values
  // unconverted.
  return TimeBaseUnit ? TimeBaseUnit->GetUnitWithName(Utf8ToWide(FDisplaySettings->FAxisXDisInfo.FDispUnit)) : nullptr;
}

// The button's caption is a square character, so the text colour is what fills it. The property
// keeps the colour number as the settings hold it.
void TOsciSetView::PaintColorButton(QPushButton* Button, std::int32_t Color) {
  Button->setStyleSheet(QString("color: %1;").arg(ColorToQColor(static_cast<TColor>(Color)).name()));
  Button->setProperty("Color", Color);
}

// In minimum and maximum mode the edits are derived from the stored pair: offset 20 and width 5
// give 20 - 25 = -5 and 20 + 25 = 45. As it changes no setting, the exit handlers also call it to
// undo a refused entry. Row must be below YAxisCount(), which the callers check.
void TOsciSetView::ShowYRange(int Row) {
  const TAxisDisplayInfo& axis = FDisplaySettings->GetAxisDisInfoAt(Row);
  const TChanSetView& v = ChanViewLst[static_cast<std::size_t>(Row)];
  if (FDispMinMaxFlag) {
    v.OffsetEdt->setText(SettingNumber(axis.FOffset - HalfDivisions * axis.FDivWidth));
    v.ScaleEdt->setText(SettingNumber(axis.FOffset + HalfDivisions * axis.FDivWidth));
  } else {
    v.OffsetEdt->setText(SettingNumber(axis.FOffset));
    v.ScaleEdt->setText(SettingNumber(axis.FDivWidth));
  }
}

// FOffset is the left end of the time axis, so it serves as offset and as minimum alike. With
// offset 20 and width 5 the maximum is 20 + 10 * 5 = 70, not 45 as on a value axis.
void TOsciSetView::ShowTimeRange() {
  const TAxisDisplayInfo& x = FDisplaySettings->FAxisXDisInfo;
  const TDisplayUnit* unit = TimeDispUnit();
  // The settings stay in seconds whatever the display unit: 0.02 s reads 20 in milliseconds.
  const auto inUnit = [unit](double Seconds) { return SettingNumber(unit ? unit->BaseToSelf(Seconds) : Seconds); };
  AxisXOffsetEdt->setText(inUnit(x.FOffset));
  AxisXScaleEdt->setText(inUnit(FDispMinMaxFlag ? x.FOffset + AxisDivisions * x.FDivWidth : x.FDivWidth));
}

void TOsciSetView::UpdateDisInfo() {
  // Without a service the count is 0, and the axes get their plain captions.
  const int channels = FOsciService ? FOsciService->GetNumOfChan() : 0;
  for (int i = 0; i < FDisplaySettings->YAxisCount() && i < kDefaultChannelCount; ++i) {
    const TAxisDisplayInfo& axis = FDisplaySettings->GetAxisDisInfoAt(i);
    const TChanSetView& v = ChanViewLst[static_cast<std::size_t>(i)];
    // The service's channel count and the stored channel settings are separate lists, so the index
    // must lie within both before the settings are read.
    if (i < channels && i < FSettings->GetChanSetCount()) {
      const TChannelSettings& c = FSettings->GetChannelSettings(i);
      v.ShowChk->setText(QString::fromStdString("Channel" + std::to_string(i + 1) + ": " + c.FDirCaption + " - " +
                                                c.FVarCaption + " [" + c.FVarUnit + "]"));
      v.ShowChk->setToolTip(v.ShowChk->text());
    } else {
      v.ShowChk->setText(QString("Y%1 Axis").arg(i + 1));
    }
    PaintColorButton(v.ColorBtn, axis.FColor);
    v.ShowChk->setChecked(axis.FVisible);
    ShowYRange(i);
  }
  PaintColorButton(SetAxisXColorBtn, FDisplaySettings->FAxisXDisInfo.FColor);
  // findText gives -1 for a unit the box lacks, which leaves the box without a selection.
  AxisXDisUnitCbo->setCurrentIndex(
      AxisXDisUnitCbo->findText(QString::fromStdString(FDisplaySettings->FAxisXDisInfo.FDispUnit)));
  ShowTimeRange();
}

// ---- Ranges ----

void TOsciSetView::OffDevMinMaxSelect() {
  // The flag is set before the edits are refilled, because ShowYRange and ShowTimeRange read it.
  // The stored offset and width stay untouched, so switching to and fro costs no precision.
  FDispMinMaxFlag = MinMaxRadioBtn->isChecked();
  const QString from = FDispMinMaxFlag ? "Minimum:" : "Offset:";
  const QString to = FDispMinMaxFlag ? "Maximum:" : "Division width:";
  Label3->setText(from);
  Label16->setText(to);
  for (int row = 0; row < kDefaultChannelCount; ++row) {
    TChanSetView& v = ChanViewLst[static_cast<std::size_t>(row)];
    v.OffsetLbl->setText(from);
    v.ScaleLbl->setText(to);
    if (row < FDisplaySettings->YAxisCount()) ShowYRange(row);
  }
  if (!FDisplaySettings->FAxisXDisInfo.FDispUnit.empty()) ShowTimeRange();
}

// A new minimum keeps the maximum in place and changes both stored values. With offset 20 and
// width 5 the maximum is 45; entering -15 gives width 60 / 10 = 6 and offset -15 + 30 = 15, and 15
// + 5 * 6 is 45 again.
void TOsciSetView::YOffsetEdtExit(int Row) {
  // When the edit is left in order to cancel, its text is dropped without a check or a message.
  if (LeavingForCancel() || Row >= FDisplaySettings->YAxisCount()) return;
  TAxisDisplayInfo& axis = FDisplaySettings->GetAxisDisInfoAt(Row);
  QLineEdit* edit = ChanViewLst[static_cast<std::size_t>(Row)].OffsetEdt;
  try {
    const double c = StrToFloat(edit->text().toStdString());
    if (!FDispMinMaxFlag) {
      axis.FOffset = c;
      return;
    }
    // Taken from the old pair before either value is overwritten.
    const double max = axis.FOffset + HalfDivisions * axis.FDivWidth;
    // Equal ends are refused as well, since they would make the width 0.
    if (c < max) {
      axis.FDivWidth = (max - c) / AxisDivisions;
      axis.FOffset = c + (max - c) / 2;
      return;
    }
    ShowYRange(Row);
    ShowMessage(u"The value must be smaller then the max value");
  } catch (const EConvertError& e) {
    // StrToFloat throws before anything is assigned, so the axis still holds the old pair and the
    // edit is restored from it.
    ShowYRange(Row);
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// The counterpart of YOffsetEdtExit: as a division width the entry must be above 0, and as a
// maximum it must be above the minimum, which stays in place. From offset 20 and width 5, entering
// 35 gives offset -5 + 20 = 15 and width 40 / 10 = 4.
void TOsciSetView::YScaleEdtExit(int Row) {
  if (LeavingForCancel() || Row >= FDisplaySettings->YAxisCount()) return;
  TAxisDisplayInfo& axis = FDisplaySettings->GetAxisDisInfoAt(Row);
  QLineEdit* edit = ChanViewLst[static_cast<std::size_t>(Row)].ScaleEdt;
  try {
    const double c = StrToFloat(edit->text().toStdString());
    if (!FDispMinMaxFlag) {
      if (c > 0) {
        axis.FDivWidth = c;
        return;
      }
      ShowYRange(Row);
      ShowMessage(u"The value must be greater than 0");
      return;
    }
    const double min = axis.FOffset - HalfDivisions * axis.FDivWidth;
    if (c > min) {
      // Both new values are computed from min and the entry, so the order of these two assignments
      // does not matter.
      axis.FOffset = min + (c - min) / 2;
      axis.FDivWidth = (c - min) / AxisDivisions;
      return;
    }
    ShowYRange(Row);
    ShowMessage(u"The value must be bigger then the min value.");
  } catch (const EConvertError& e) {
    ShowYRange(Row);
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// The time axis checks neither order nor sign.
void TOsciSetView::AxisXOffsetEdtExit() {
  if (LeavingForCancel()) return;
  TAxisDisplayInfo& x = FDisplaySettings->FAxisXDisInfo;
  const TDisplayUnit* unit = TimeDispUnit();
  const auto toBase = [unit](double Value) { return unit ? unit->SelfToBase(Value) : Value; };
  try {
    const double offset = StrToFloat(AxisXOffsetEdt->text().toStdString());
    if (FDispMinMaxFlag) {
      // Both edits are read before the settings change, so an unreadable maximum leaves offset and
      // width alone.
      const double max = StrToFloat(AxisXScaleEdt->text().toStdString());
      // A width is a difference, so a constant part of the unit's conversion has to drop out. If
      // the base were 2 * v + 3, a width of 5 would give 13 - 3 = 10, which is 2 * 5.
      x.FDivWidth = toBase((max - offset) / AxisDivisions) - toBase(0);
    }
    x.FOffset = toBase(offset);
  } catch (const EConvertError& e) {
    ShowMessage(Utf8ToWide(e.what()));
    ShowTimeRange();
    // The focus goes back last, after the message and the restored text, so that the entry can be
    // repeated.
    Refocus(AxisXOffsetEdt);
  }
}

// The minimum is FOffset itself, so a new maximum changes the width and leaves FOffset alone: from
// 20 to 70 the width is 5 in the display unit.
void TOsciSetView::AxisXScaleEdtExit() {
  if (LeavingForCancel()) return;
  TAxisDisplayInfo& x = FDisplaySettings->FAxisXDisInfo;
  const TDisplayUnit* unit = TimeDispUnit();
  const auto toBase = [unit](double Value) { return unit ? unit->SelfToBase(Value) : Value; };
  try {
    const double value = StrToFloat(AxisXScaleEdt->text().toStdString());
    if (FDispMinMaxFlag) {
      const double min = StrToFloat(AxisXOffsetEdt->text().toStdString());
      x.FDivWidth = toBase((value - min) / AxisDivisions) - toBase(0);
    } else {
      x.FDivWidth = toBase(value) - toBase(0);
    }
  } catch (const EConvertError& e) {
    ShowMessage(Utf8ToWide(e.what()));
    ShowTimeRange();
    Refocus(AxisXScaleEdt);
  }
}

// Changes how the time values are shown, not the values: the stored seconds are converted again
// for the edits.
void TOsciSetView::AxisXDisUnitCboChange() {
  const std::string unit = AxisXDisUnitCbo->currentText().toStdString();
  if (unit == FDisplaySettings->FAxisXDisInfo.FDispUnit) return;
  FDisplaySettings->FAxisXDisInfo.FDispUnit = unit;
  ShowTimeRange();
}

// ---- Colours and visibility ----

bool TOsciSetView::AskColor(std::int32_t& Color) {
  const QColor chosen = QColorDialog::getColor(ColorToQColor(static_cast<TColor>(Color)), this, "Color");
  // Qt returns an invalid colour when the dialog is cancelled; Color then keeps its value and the
  // callers leave the button as it is.
  if (!chosen.isValid()) return false;
  // TColor keeps red in the low byte.
  Color = chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
  return true;
}

void TOsciSetView::SetColorBtnClick(int Row) {
  if (Row >= FDisplaySettings->YAxisCount()) return;
  TAxisDisplayInfo& axis = FDisplaySettings->GetAxisDisInfoAt(Row);
  // AskColor writes straight into the axis settings, so the button is repainted after the setting
  // has changed.
  if (AskColor(axis.FColor)) PaintColorButton(ChanViewLst[static_cast<std::size_t>(Row)].ColorBtn, axis.FColor);
}

void TOsciSetView::SetAxisXColorBtnClick() {
  TAxisDisplayInfo& x = FDisplaySettings->FAxisXDisInfo;
  if (AskColor(x.FColor)) PaintColorButton(SetAxisXColorBtn, x.FColor);
}

void TOsciSetView::ShowChkClick(int Row) {
  if (Row < FDisplaySettings->YAxisCount())
    FDisplaySettings->GetAxisDisInfoAt(Row).FVisible = ChanViewLst[static_cast<std::size_t>(Row)].ShowChk->isChecked();
}

// Copies the colours, and no ranges or visibility, into the manager's active settings. Each level
// is looked up by name and checked for its type, so an absent or differently built entry is passed
// over while the others are still written.
void TOsciSetView::SaveColorSetBtnClick() {
  if (OsciManager) {
    TSLDictionary* defaults = OsciManager->FActiveSettings.get();
    auto* display = defaults && defaults->NameExists(u"DisplaySettings")
                        ? dynamic_cast<TSLNamedCollection*>(defaults->GetObjWithName(u"DisplaySettings"))
                        : nullptr;
    if (display && display->NameExists(u"AxisXInfo"))
      if (auto* x = dynamic_cast<TSLNamedCollection*>(display->GetObjWithName(u"AxisXInfo")))
        x->SetIntWithName(u"Color", FDisplaySettings->FAxisXDisInfo.FColor);
    if (display && display->NameExists(u"DisplayInfoArr"))
      if (auto* axes = dynamic_cast<TSLCollection*>(display->GetObjWithName(u"DisplayInfoArr")))
        for (int i = 0; i < axes->GetCount() && i < FDisplaySettings->YAxisCount(); ++i)
          if (auto* axis = dynamic_cast<TSLNamedCollection*>(axes->GetObjAtIndex(i)))
            axis->SetIntWithName(u"Color", FDisplaySettings->GetAxisDisInfoAt(i).FColor);
    OsciManager->FDefaultSettingsModifiedByUser = true;
  }
  // Closes the dialog as accepted, even when there is no manager to keep the colours.
  accept();
}

// ---- Graph thickness and style ----

void TOsciSetView::GraphThicknessEditEnter() {
  // Remembered so that GraphThicknessEditExit can put it back when the new entry is out of range.
  FThicknessEntered = GraphThicknessEdit->text().toInt();
}

// Takes 1 to 499. An emptied edit becomes 40, whereas 500 brings back the number held on entry and
// shows the warning; the service then keeps its thickness.
void TOsciSetView::GraphThicknessEditExit() {
  bool number = false;
  std::int32_t v = GraphThicknessEdit->text().toInt(&number);
  if (!number) v = DefaultThickness;
  if (v <= 0 || v > MaxThickness) {
    GraphThicknessEdit->setText(QString::number(FThicknessEntered));
    ShowMessage(GetInfoSysText(u"OsciGraphThicknessWarning"));
    return;
  }
  // Writes the number back so that the default becomes visible in an emptied edit.
  GraphThicknessEdit->setText(QString::number(v));
  if (FOsciService) FOsciService->FGraphThickness = v;
}

void TOsciSetView::DotLineButtonClick() {
  if (!FOsciService) return;
  // Runs 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0.
  FOsciService->FDotLineStatus = (FOsciService->FDotLineStatus + 1) % DotLineStates;
  SetDotLineImage(FOsciService->FDotLineStatus);
}

// Status must be 0 to 2, since it indexes both tables unchecked.
void TOsciSetView::SetDotLineImage(int Status) {
  const int index = DotLineImages[Status];
  DotLineButton->setProperty("ImageIndex", index);
  const TImageList* images = DeviceManager() ? DeviceManager()->ModelManager().ImageList() : nullptr;
  // Without a device manager or an image list the image stays null, and the button falls back to
  // its text.
  const QImage image = images ? images->Image(index) : QImage();
  DotLineButton->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  DotLineButton->setText(image.isNull() ? DotLineTexts[Status] : "");
}

}  // namespace vt
