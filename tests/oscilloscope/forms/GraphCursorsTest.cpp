// The graph window's two cursors on a recording of four channels from drivesim,
// offscreen: switched on from their buttons, typed into their edit boxes, dragged, and
// the texts the settings box shows at them; the hexadecimal texts as a table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "FileText.h"
#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "oscilloscope/RecordingTiming.h"
#include "oscilloscope/forms/OsciInfoWindow.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "runtime/forms/ViewControl.h"

namespace {

using namespace vt;

// A 2-byte "HEX" channel with raw 5 at cursor 1 and 3 at cursor 2: 0005h, 0003h, FFFEh.
TEST(CursorTexts, HexTextsOfRawValues) {
  EXPECT_EQ(HexText(RawWithSize(5, 2), 2), "0005h");
  EXPECT_EQ(HexText(RawWithSize(3, 2), 2), "0003h");
  EXPECT_EQ(DifferenceHexText(3 - 5, 2), "FFFEh");
  EXPECT_EQ(HexText(RawWithSize(255, 2), 2), "00FFh");
  EXPECT_EQ(HexText(RawWithSize(-1, 1), 1), "FFh");
  EXPECT_EQ(HexText(RawWithSize(-2, 4), 4), "FFFFFFFEh");
  EXPECT_EQ(DifferenceHexText(-2, 4), "FFFFFFFEh");
  EXPECT_EQ(DifferenceHexText(-2, 1), "FFFFFFFFFFFFFFFEh");
}

class GraphCursors : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    ASSERT_TRUE(ShowDefaultOverUdp());
    for (int i = 0; i < 4; ++i) Client->FGeneralSettings->GetChannelSettings(i).FChannelOn = true;
    Record(*Client);
    Find<QToolButton>("FitViewTtb")->click();
    ShowEverySample();
  }
  // Every sample in view, the pretrigger's too.
  void ShowEverySample() {
    TPLPlotAxis& time = Time();
    time.FStartValue = time.FDivOrigin = Sample(0) - 2 * (Sample(1) - Sample(0));
    time.FSpaceValue = Sample(Client->ChannelLst[0]->GetNumberOfValues()) - time.FStartValue;
    time.FDivWidth = time.FSpaceValue / 10;
  }
  void TearDown() override {
    GraphViewFixture::TearDown();
  }
  void Type(const char* Edit, const QString& Text, bool Enter) {
    QLineEdit* edit = Find<QLineEdit>(Edit);
    edit->setFocus();
    edit->setText(Text);
    if (Enter) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(edit, &key);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(edit, &out);
    }
  }
  double Sample(int I) const {
    const TChanData& first = *Client->ChannelLst[0];
    return (first.FStartTime + I * first.FTimePerIndex) * View->EvalDispTimeFactor();
  }
  TPLPlotAxis& Time() const { return *View->Plotbox->DefaultHorzAxis(); }

};

// Switched on out of view, a cursor goes to the sample nearest the third division line.
TEST_F(GraphCursors, ACursorSwitchedOnOutOfViewGoesToTheThirdDivision) {
  Client->FCursor1TimePosition = 1e6;
  Find<QToolButton>("Cursor1OnOff")->click();
  const double third = View->NextOsciTime(Time().FDivOrigin + 2 * Time().FDivWidth);
  EXPECT_DOUBLE_EQ(Client->FCursor1TimePosition, third);
  EXPECT_TRUE(Client->FCursor1Enable);
  EXPECT_TRUE(Find<QToolButton>("Cursor1OnOff")->isChecked());
  EXPECT_EQ(Find<QLineEdit>("SetCursor1Pos")->text().toStdString(), FormatSettingNumber(third, 1));
  View->UpdateActions();
  EXPECT_EQ(Find<QToolButton>("Cursor1OnOff")->toolTip(), "Hide cursor 1");
  Find<QToolButton>("Cursor1OnOff")->click();
  EXPECT_FALSE(Client->FCursor1Enable);
  EXPECT_TRUE(Find<QLineEdit>("SetCursor1Pos")->text().isEmpty());
}

// A typed time snaps to a sample and switches the cursor on; a text that is no number
// shows its message on Enter and switches the cursor off when left. A cursor that is off
// shows no time.
TEST_F(GraphCursors, ATypedTimeSnapsToASample) {
  EXPECT_TRUE(Find<QLineEdit>("SetCursor2Pos")->text().isEmpty());
  Type("SetCursor2Pos", "12.34", true);
  EXPECT_TRUE(Client->FCursor2Enable);
  EXPECT_DOUBLE_EQ(Client->FCursor2TimePosition, View->NextOsciTime(12.34));
  Type("SetCursor2Pos", "12,x", true);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"'12,x' is not a valid floating point value"}));
  // The cursor's time back, selected for another try.
  EXPECT_TRUE(Find<QLineEdit>("SetCursor2Pos")->hasSelectedText());
  EXPECT_EQ(Find<QLineEdit>("SetCursor2Pos")->text().toStdString(),
            FormatSettingNumber(Client->FCursor2TimePosition, 1));
  EXPECT_TRUE(Client->FCursor2Enable);
  Type("SetCursor2Pos", "12,x", false);
  EXPECT_FALSE(Client->FCursor2Enable);
  EXPECT_TRUE(Find<QLineEdit>("SetCursor2Pos")->text().isEmpty());
}

// One cursor: its value in its own column; two: both values, their difference and the
// time between; out of the samples no texts. Values between samples are interpolated.
TEST_F(GraphCursors, TheSettingsBoxShowsTheValuesAtTheCursors) {
  const TChanData& first = *Client->ChannelLst[0];
  std::string s1, s2, s3, s4;
  Type("SetCursor1Pos", QString::number(Sample(10), 'g', 17), true);
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s1, FormatSettingNumber(first.GetData(10), 3) + " mm ");
  EXPECT_TRUE(s2.empty() && s3.empty() && s4.empty());

  Type("SetCursor2Pos", QString::number(Sample(20), 'g', 17), true);
  s1.clear();
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s2, FormatSettingNumber(first.GetData(20), 3) + " mm ");
  EXPECT_EQ(s3, FormatSettingNumber(first.GetData(20) - first.GetData(10), 3) + " mm");
  EXPECT_EQ(s4, FormatSettingNumber(Sample(20) - Sample(10), 3) + " ms");

  // Halfway between two samples (the grid's cursor itself, not snapped).
  TPLPlotGrid& grid = View->Plotbox->Grid();
  grid.FYCursor2.FXPosition = (Sample(20) + Sample(21)) / 2;
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s2, FormatSettingNumber((first.GetData(20) + first.GetData(21)) / 2, 3) + " mm ");
  // Within the last interval the last sample; a full interval before the first none.
  const int last = first.GetNumberOfValues() - 1;
  grid.FYCursor2.FXPosition = Sample(last) + 0.5 * (Sample(1) - Sample(0));
  ASSERT_TRUE(grid.CursorVisible(grid.FYCursor2));
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  EXPECT_EQ(s2, FormatSettingNumber(first.GetData(last), 3) + " mm ");
  grid.FYCursor1.FXPosition = Sample(0) - (Sample(1) - Sample(0));
  ASSERT_TRUE(grid.CursorVisible(grid.FYCursor1));
  EXPECT_FALSE(View->GetCursorInfo(0, s1, s2, s3, s4));
}

// The CSV file states each channel's figure in the unit the settings box shows at a
// cursor on that sample (the box rounds to three decimals; the file keeps them all).
TEST_F(GraphCursors, TheCsvFileStatesEachChannelAsTheCursorShowsIt) {
  const TempFolder dir;
  Client->ExportDataToCSVFile(dir.Path() / "recording.csv");
  std::vector<std::vector<std::string>> rows;
  std::istringstream csv(FileText(dir.Path() / "recording.csv"));
  for (std::string line; std::getline(csv, line);) {
    std::vector<std::string>& cells = rows.emplace_back();
    std::istringstream fields(line.substr(0, line.find_last_not_of("\r,") + 1));
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
  }
  ASSERT_GT(rows.size(), 38u);
  int figures = 0;
  for (const int sample : {10, 37}) {
    SCOPED_TRACE(sample);
    Type("SetCursor1Pos", QString::number(Sample(sample), 'g', 17), true);
    const std::vector<std::string> lines = SettingsLines(*View);
    const std::vector<std::string>& values = rows[static_cast<std::size_t>(sample) + 1];
    ASSERT_EQ(values.size(), rows[0].size());
    for (std::size_t column = 1; column < rows[0].size(); ++column) {
      // The channel's row of the box: "n: caption||value unit".
      const std::string& head = rows[0][column];
      const std::size_t open = head.rfind('(');
      const std::string caption = open == std::string::npos ? head : head.substr(0, open);
      const std::string unit = open == std::string::npos ? "" : head.substr(open + 1, head.size() - open - 2);
      const auto row = std::find_if(lines.begin(), lines.end(), [&](const std::string& Line) {
        return Line.find(": " + caption + "||") != std::string::npos;
      });
      ASSERT_NE(row, lines.end()) << head;
      const std::string shown = row->substr(row->find("||") + 2);
      EXPECT_EQ(FormatSettingNumber(std::stod(values[column]), 3) + " " + unit, TrimBlanksAndTabs(shown)) << head;
      figures += !unit.empty();
    }
  }
  EXPECT_GT(figures, 0);
}

// The settings box: a column for the one cursor in view, four for two, none without; the
// print list after the comment.
TEST_F(GraphCursors, TheSettingsBoxHasAColumnForEachCursorText) {
  const TChannelSettings& s = Client->FActGeneralSettings->GetChannelSettings(0);
  const std::string channel = "1: " + s.FDirCaption + " - " + s.FVarCaption;
  std::vector<std::string> lines = SettingsLines(*View);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Channel");
  EXPECT_EQ(lines[1], channel);

  std::string s1, s2, s3, s4;
  Type("SetCursor1Pos", QString::number(Sample(10), 'g', 17), true);
  ASSERT_TRUE(View->GetCursorInfo(0, s1, s2, s3, s4));
  lines = SettingsLines(*View);
  EXPECT_EQ(lines[0], "Channel||Cursor1 Value");
  EXPECT_EQ(lines[1], channel + "||" + s1.substr(0, s1.size() - 1));

  Type("SetCursor2Pos", QString::number(Sample(20), 'g', 17), true);
  lines = SettingsLines(*View);
  EXPECT_EQ(lines[0], "Channel||Cursor1 Value|Cursor2 Value|Cursor2 - Cursor1|Time2 - Time1");
  EXPECT_EQ(std::count(lines[4].begin(), lines[4].end(), '|'), 5) << lines[4];

  Find<QToolButton>("Cursor1OnOff")->click();
  lines = SettingsLines(*View);
  EXPECT_EQ(lines[0], "Channel||Cursor2 Value");

  const TPrintSettings& print = *Client->FPrintSettings;
  ASSERT_GT(print.Count(), 0);
  const TParameterService* parameters = Service->ParameterService();
  const std::string entry = "(" + print.ParameterInfoText(parameters, 0, 1) + ", " +
                            print.ParameterInfoText(parameters, 0, 2) + ", " +
                            print.ParameterInfoText(parameters, 0, 3) + ")";
  const auto list = std::find_if(lines.begin(), lines.end(), [](const std::string& Line) {
    return Line.rfind("(Parameter Caption, UPID, Value):", 0) == 0;
  });
  ASSERT_NE(list, lines.end());
  EXPECT_NE(list->find(entry), std::string::npos) << *list;
}

// An enumeration channel names its value at a cursor after the unit; a value without an
// enumerator ends with the blank; a variable of the other width is the error box.
TEST_F(GraphCursors, EnumerationChannelsNameTheirValues) {
  TChanData& channel = *Client->ChannelLst[1];
  channel.FVarType = ovtUInt8Enum;
  channel.FVarScale = 1;
  channel.FVarOffset = 0;
  channel.FVarUnit.clear();
  channel.FVarCap = "Motion control: 5661";  // "Motor state": 0 Off, 1 Ready, 2 Moving
  for (int i = 0; i < channel.GetNumberOfValues(); ++i) channel.SetData(i, i % 4);
  EXPECT_EQ(View->EvaluateEnumString(1, 1), "Ready");
  EXPECT_EQ(View->EvaluateEnumString(1, 3), "");
  std::string s1, s2, s3, s4;
  const int moving = 2 + 4 * 5;
  Type("SetCursor1Pos", QString::number(Sample(moving), 'g', 17), true);
  ASSERT_TRUE(View->GetCursorInfo(1, s1, s2, s3, s4));
  EXPECT_EQ(s1, "2  Moving");
  Type("SetCursor1Pos", QString::number(Sample(moving + 1), 'g', 17), true);
  s1.clear();
  ASSERT_TRUE(View->GetCursorInfo(1, s1, s2, s3, s4));
  EXPECT_EQ(s1, "3  ");

  channel.FVarCap = "5661";  // no section: no name
  EXPECT_EQ(View->EvaluateEnumString(1, 1), "");
  channel.FVarType = ovtUInt16Enum;
  channel.FVarCap = "Motion control: 5662";  // "Control mode"
  EXPECT_EQ(View->EvaluateEnumString(1, 1), "Velocity");
  EXPECT_TRUE(Boxes.empty());
  channel.FVarCap = "Motion control: 5661";
  EXPECT_EQ(View->EvaluateEnumString(1, 1), "");
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Error code 4F534349"}));
}

// Channel 5 made "Channel 3 - Channel 1" in the settings dialog after the recording: at a
// cursor it reads the operands' difference at that time, the pretrigger included, and
// its caption and unit are the math channel's on screen, in the statistics and the CSV.
TEST_F(GraphCursors, AMathChannelMadeAfterTheRecordingReadsAsItsOperands) {
  const TChanData &first = *Client->ChannelLst[0], &third = *Client->ChannelLst[2];
  ASSERT_LT(first.FStartTime, 0);  // a pretrigger
  OpenSetView("SetTtb", [&](TOsciSetView& dialog) {
    In<QCheckBox>(dialog, "Ch5Chk")->setChecked(true);
    In<QCheckBox>(dialog, "MathChannel5ChB")->click();
    const auto choose = [&](const char* List, const char* Text) {
      QComboBox* list = In<QComboBox>(dialog, List);
      const int index = list->findText(Text);
      ASSERT_GE(index, 0) << Text;
      list->setCurrentIndex(index);
      emit list->activated(index);
    };
    choose("MathFunctionCbo5", "Subtraction");
    choose("MathChannel1Cbo5", "Channel 3");
    choose("MathChannel2Cbo5", "Channel 1");
    dialog.OkBtn->click();
  });
  const TChannelSettings& math = Client->FActGeneralSettings->GetChannelSettings(4);
  const TChannelSettings &s1 = Client->FActGeneralSettings->GetChannelSettings(0),
                         &s3 = Client->FActGeneralSettings->GetChannelSettings(2);
  ASSERT_TRUE(math.FMathChannelOn && math.FChannelOn);
  EXPECT_EQ(math.FVarCaption, s3.FVarCaption + " - " + s1.FVarCaption);
  EXPECT_EQ(math.FVarUnit, s3.FVarUnit);

  ShowEverySample();
  for (const int sample : {0, 10, 37, 200}) {
    SCOPED_TRACE(sample);
    Type("SetCursor1Pos", QString::number(Sample(sample), 'g', 17), true);
    std::string v1, v2, v3, v4;
    ASSERT_TRUE(View->GetCursorInfo(4, v1, v2, v3, v4));
    EXPECT_EQ(v1, FormatSettingNumber(third.GetData(sample) - first.GetData(sample), 3) + " " + s3.FVarUnit + " ");
  }
  const std::vector<std::string> lines = SettingsLines(*View);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& Line) {
    return Line.starts_with("5:") && Line.find("- " + math.FVarCaption + "|") != std::string::npos;
  }));

  View->OpenInfoWindow->trigger();
  EXPECT_EQ(Osci_Info_Wnd().findChild<QLabel*>("VarName5")->text().toStdString(), math.FVarCaption);
  Osci_Info_Wnd().Info_Close_Btn->click();

  const TempFolder dir;
  Client->ExportDataToCSVFile(dir.Path() / "math.csv");
  const std::string csv = FileText(dir.Path() / "math.csv");
  const std::string header = csv.substr(0, csv.find('\n'));
  EXPECT_NE(header.find(", - " + math.FVarCaption + "(" + s3.FVarUnit + "),"), std::string::npos) << header;
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A press within catch of a cursor drags it, the vertical distance aside; it stays on a
// sample where it is let go. The window with four channels and two cursors is kept.
TEST_F(GraphCursors, ACursorIsDraggedAlongTheSamples) {
  Type("SetCursor1Pos", QString::number(Sample(10), 'g', 17), true);
  Type("SetCursor2Pos", QString::number(Sample(200), 'g', 17), true);
  const TPLTextBox& body = *View->Document->GetBodyTextBox();
  const TPLPlotGrid& grid = View->Plotbox->Grid();
  TPLViewControl& control = *View->ViewControl;
  const int x = control.GetLogToPxX(Time().PcToLcX(Client->FCursor1TimePosition) + body.FLeft);
  const int y = control.GetLogToPxY(grid.FTop + grid.FHeight - 100 + body.FTop);
  const int to = control.GetLogToPxX(Time().PcToLcX(Sample(100)) + body.FLeft);
  const auto mouse = [&](QEvent::Type Type, int X, Qt::MouseButtons Buttons) {
    QMouseEvent event(Type, QPointF(X, y), control.mapToGlobal(QPointF(X, y)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Buttons, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
  };
  mouse(QEvent::MouseButtonPress, x + 1, Qt::LeftButton);
  EXPECT_TRUE(View->MoveCursor1);
  mouse(QEvent::MouseMove, to, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  EXPECT_FALSE(View->MoveCursor1);
  EXPECT_NEAR(Client->FCursor1TimePosition, Sample(100), Sample(2) - Sample(0));
  EXPECT_DOUBLE_EQ(Client->FCursor1TimePosition, View->NextOsciTime(Client->FCursor1TimePosition));
  EXPECT_EQ(View->GetNumberOfActiveCursors(), 2);
  QApplication::processEvents();
  KeepScreenshot(Host.get(), "osci-graph-cursors");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

}  // namespace
