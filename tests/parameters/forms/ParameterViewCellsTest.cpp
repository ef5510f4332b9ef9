// The parameter view's list and entry line on a small tree in memory (no drive): the
// cells of each kind of row, the checks of typed values by display mode, unit, width and
// limits with their messages, and the re-reads that a rebuild asks for.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

#include "ParameterTreeFixture.h"
#include "Screenshots.h"
#include "VariableServiceClass.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/ParameterManager.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "ui/ImageList.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt::test {
namespace {

// Permission 255: every level reads and writes; AddrUsage 15: ROM and RAM.
const TField Open = {"Permission", "255"};
const TField Memories = {"AddrUsage", "15"};

class ParameterViewCells : public ParameterTreeTest {
 protected:
  void SetUp() override {
    TestApp();
    ParameterTreeTest::SetUp();
    Load({Record("Directory", 65600, 1, "Folder", {Open, {"AddrUsage", "0"}}),
          Record("SInt32", 100, 2, "Position",
                 {Open, Memories, {"UUID", "1"}, {"MinValue", "-20000"}, {"MaxValue", "20000"}, {"DefValue", "0"},
                  {"DisplayMode", "'SCALED'"}, {"WizardUPIDList", "[A 101]"}}),
          Record("UInt16", 101, 2, "Mask",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "0"}, {"MaxValue", "65535"}, {"DefValue", "0"},
                  {"DisplayMode", "'HEX'"}}),
          Record("SInt8", 102, 2, "Trim",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "-8"}, {"MaxValue", "8"}, {"DefValue", "0"},
                  {"DisplayMode", "'HEX'"}}),
          Record("String", 103, 2, "Name", {Open, Memories, {"DefValue", "'Axis'"}, {"MaxSize", "20"}}),
          Record("Bool", 110, 2, "Enable", {Open, Memories, {"DefValue", "1"}}),
          Record("RadioDir8", 111, 2, "Mode", {Open, Memories, {"DefValue", "1"}, {"DisplayMode", "'SCALED'"}}),
          Record("RadioChild8", 66001, 3, "Manual", {Open, Memories, {"ChildValue", "0"}}),
          Record("RadioChild8", 66002, 3, "Automatic", {Open, Memories, {"ChildValue", "1"}}),
          Record("UInt16", 200, 2, "Watched",
                 {{"Permission", "85"}, Memories, {"UUID", "4"}, {"MinValue", "0"}, {"MaxValue", "9"},
                  {"DefValue", "0"}, {"DEVICE_UPID", "250"}}),
          Record("UInt16", 120, 2, "Pointer",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "0"}, {"MaxValue", "65535"}, {"DefValue", "0"},
                  {"AdditionalFunction", "'UPID'"}}),
          Record("SInt32", 123, 2, "Scaled",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "-100000"}, {"MaxValue", "100000"}, {"DefValue", "0"},
                  {"DisplayMode", "'DEC'"}, {"AdditionalFunction", "'UPIDSCALE:120'"}}),
          Record("UInt16", 122, 2, "Status", {Open, {"AddrUsage", "5"}, {"UUID", "4"}, {"MinValue", "0"},
                                              {"MaxValue", "9"}, {"DefValue", "0"}}),
          Record("UInt16", 0x0561, 2, "MC tree ID",
                 {{"Permission", "85"}, Memories, {"UUID", "4"}, {"MinValue", "0"}, {"MaxValue", "65535"},
                  {"DefValue", "0"}}),
          Record("SInt16", 121, 2, "Hidden", {{"Permission", "48"}, Memories, {"UUID", "4"}, {"MinValue", "0"},
                                              {"MaxValue", "9"}, {"DefValue", "0"}}),
          Record("SInt16", 104, 2, "Offset",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "-1000"}, {"MaxValue", "1000"}, {"DefValue", "0"},
                  {"DisplayMode", "'HEX'"}}),
          Record("UInt8", 105, 2, "Flags",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "0"}, {"MaxValue", "255"}, {"DefValue", "0"},
                  {"DisplayMode", "'BIN'"}}),
          // -1000.0 to 1000.0, as their bit patterns.
          Record("FLOATIEEE754", 106, 2, "Gain",
                 {Open, Memories, {"UUID", "4"}, {"MinValue", "3296329728"}, {"MaxValue", "1148846080"},
                  {"DefValue", "1065353216"}, {"DisplayMode", "'DEC'"}}),
          Record("EnumDir16", 107, 2, "Stop mode", {Open, Memories, {"DefValue", "0"}, {"DisplayMode", "'SCALED'"}}),
          Record("EnumChild16", 66010, 3, "Quick stop", {Open, Memories, {"ChildValue", "0"}}),
          Record("EnumChild16", 66011, 3, "Ramp", {Open, Memories, {"ChildValue", "1"}})},
         "/Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0 /SIScale 1.0E-6 "
         "/MetricCaption 'mm' /MetricOffset 0.0 /MetricScale 0.001 /ImperialCaption 'in' /ImperialOffset 0.0 "
         "/ImperialScale 1.0]]");
    // The commander's tree images, which the rows show.
    LoadNumberedImages(*DeviceManager()->ModelManager().ImageList(), VT_DATA_DIR "/Images", 16);
    Form = std::make_unique<TParAppViewForm>();
    Form->ApplicationExecute(vaCreate);
    Form->FParameterService = Service;
    Form->FDevice = Device;
    Form->FDirectoryParameter = dynamic_cast<TGenericDirParameter*>(Find(65600));
    ASSERT_NE(Form->FDirectoryParameter, nullptr);
    Commit(100, 12500);
    Commit(101, 0x00FF);
    Commit(102, 0);
    Commit(200, 3);
    Commit(121, 1);
    Commit(120, 0);
    Commit(122, 0);
    Commit(123, 2500);
    Commit(0x0561, 0);
    Commit(104, -100);
    Commit(105, 5);
    Commit(106, 0x42C80000);  // 100.0
    dynamic_cast<TEnumDir16Parameter*>(Find(107))->SetValue(1);
    Find(107)->CopyTempToData();
    Find(103)->SetStrValue("Axis A");
    Find(103)->CopyTempToData();
    Find(110)->SetBoolValue(true);
    Find(110)->CopyTempToData();
    Find(66001)->SetBoolValue(true);
    Find(111)->CopyTempToData();
    ViewAs(u"USER");
  }
  void TearDown() override {
    Form->ApplicationExecute(vaDestroy);
    Form.reset();
    ParameterTreeTest::TearDown();
    FreeVariableManager();
  }

  // The device's variables: an open section with a writable scaled position (300), a
  // counter the drive's working memory does not take (301) and a developer's variable
  // (302); a developers' section holding an open variable (303).
  void AddVariables() {
    InstallVariableServiceClass();
    auto settings = MakeRef<TSLDictionary>();
    settings->SetStrWithName(u"Name", u"VariableService");
    auto* variables = static_cast<TVariableService*>(Device->CreateService("VariableService", settings.get()));
    variables->LoadVariableFromTrees();
    const auto variable = [](const char* Type, int UPID, int Level, const char* Caption, int Permission, int Usage,
                             const char* Mode) {
      return Record(Type, UPID, Level, Caption,
                    {{"Permission", std::to_string(Permission)}, {"AddrUsage", std::to_string(Usage)}, {"UUID", "1"},
                     {"DisplayMode", std::string("'") + Mode + "'"}, {"UseVFlag", ""}});
    };
    const std::string records = "[D /VariableArray [A " + Record("Directory", 70000, 1, "Open", {Open}) + " " +
                                variable("SInt32", 300, 2, "Speed", 85, 3, "SCALED") + " " +
                                variable("UInt16", 301, 2, "Counter", 85, 1, "HEX") + " " +
                                variable("UInt16", 302, 2, "Secret", 48, 3, "HEX") + " " +
                                Record("Directory", 70001, 1, "Developers", {{"Permission", "48"}}) + " " +
                                variable("UInt16", 303, 2, "Inner", 85, 3, "HEX") + "]]";
    ASSERT_TRUE(variables->LoadVariables(Dict(records), "Tree"));
  }

  void Commit(std::int32_t UPID, std::int64_t Value) {
    Find(UPID)->SetIntValue(Units->GetUnitSystem(), Value);
    Find(UPID)->CopyTempToData();
  }
  void ViewAs(const char16_t* User) {
    SetUser(User);
    Form->FUserName = WideToAnsi(User);
    Form->FPermission = UserLevelMask(User);
    Form->BuildListView();
  }
  QTreeWidgetItem* Row(const char* Caption) const {
    const QList<QTreeWidgetItem*> rows = Form->ListView->findItems(Caption, Qt::MatchStartsWith);
    return rows.isEmpty() ? nullptr : rows.front();
  }
  std::string Cell(const char* Caption, int Column) const {
    QTreeWidgetItem* row = Row(Caption);
    return row ? row->text(Column).toStdString() : "<no row>";
  }
  // Types Text for the row's parameter and presses Enter: the text written, or "" when
  // nothing was; the message and the line afterwards.
  struct TEntry {
    std::string Written, Message, Line;
  };
  TEntry Enter(const char* Caption, const char* Text) {
    Form->ListView->setCurrentItem(Row(Caption));
    Form->FModifyParameter = nullptr;
    Form->FModifyValue.clear();
    Shown.clear();
    Form->EdValue->setText(Text);
    Form->ActEnterExecute();
    TEntry entry;
    if (Form->FModifyParameter) entry.Written = Form->FModifyValue;
    if (!Shown.empty()) entry.Message = Shown.back();
    entry.Line = Form->EdValue->text().toStdString();
    if (!Shown.empty()) {
      EXPECT_EQ(Form->EdValue->selectedText(), Form->EdValue->text()) << Text;
    }
    return entry;
  }

  std::unique_ptr<TParAppViewForm> Form;
};

TEST_F(ParameterViewCells, CellsOfEachKindOfRow) {
  using F = TParAppViewForm;
  struct TCase {
    const char* row;
    int column;
    const char* text;
  };
  const TCase cases[] = {
      {"Position", F::colValue, "12.5 mm"},
      {"Position", F::colMin, "-20 mm"},
      {"Position", F::colMax, "20 mm"},
      {"Position", F::colScale, "0.001 mm"},
      {"Position", F::colOffset, "0 mm"},  // the rows' scale and offset texts: each its value and unit
      {"Mask", F::colScale, "1 "},
      {"Mask", F::colOffset, "0 "},
      {"Position", F::colUPID, "0064h"},
      {"Position", F::colAttr, "RW"},
      {"Mask", F::colValue, "00FFh "},
      {"Name", F::colMax, "20 AnsiCharacters"},
      {"Name", F::colDefault, "Axis"},
      {"Name", F::colValue, "Axis A "},
      {"Enable", F::colDefault, "TRUE"},
      {"Mode", F::colValue, "Manual "},
      {"Mode", F::colDefault, "Automatic"},
      {"Watched", F::colUPID, "00FAh"},
      {"Watched", F::colAttr, "R"},
      {"Pointer", F::colValue, "0000h "},  // UPID 0: the value and one blank
  };
  for (const TCase& c : cases) EXPECT_EQ(Cell(c.row, c.column), c.text) << c.row << " column " << c.column;
  // Not writable: dimmed, the caption only; a parameter the user may not read is not listed.
  EXPECT_TRUE(Row("Watched")->data(0, F::CutRole).toBool());
  EXPECT_FALSE(Row("Position")->data(0, F::CutRole).toBool());
  EXPECT_EQ(Row("Watched")->foreground(F::colName).color(), QColor(Qt::gray));
  EXPECT_EQ(Row("Position")->foreground(F::colName).color(), QColor(Qt::black));
  for (int column = F::colValue; column < ParameterColumns; ++column)
    EXPECT_EQ(Row("Watched")->foreground(column).color(), QColor(Qt::black)) << "column " << column;
  EXPECT_EQ(Row("Hidden"), nullptr);
  // Images: a Boolean not writable while running, drawn from the commander's list; the
  // Boolean row has the list's focus mark, the selection stays where it was.
  EXPECT_EQ(Row("Enable")->data(0, F::ImageIndexRole).toInt(), 212);
  EXPECT_EQ(
      Row("Enable")->icon(F::colName).pixmap(16).toImage(),
      DeviceManager()->ModelManager().ImageList()->Image(212).convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_TRUE(Row("Position")->icon(F::colName).isNull());
  EXPECT_EQ(Form->ListView->currentItem(), Row("Enable"));
  // An enumeration's RAM value is shown once it was read, not before.
  EXPECT_EQ(Cell("Stop mode", F::colValue), "Ramp ");
  EXPECT_EQ(Cell("Stop mode", F::colRAMValue), " ");
  dynamic_cast<TEnumDir16Parameter*>(Find(107))->SetMultValue(std::string("\x00\x00", 2), 1);
  Form->RefreshListView();
  EXPECT_EQ(Cell("Stop mode", F::colRAMValue), "Quick stop ");
  Form->resize(900, 480);
  KeepScreenshot(Form.get(), "ParameterViewRows");

  // The radio directory's own list: its options.
  Form->FDirectoryParameter = dynamic_cast<TGenericDirParameter*>(Find(111));
  Form->BuildListView();
  const TCase options[] = {
      {"Manual", F::colDefault, ""},
      {"Automatic", F::colDefault, "X"},
      {"Manual", F::colValue, "On "},
      {"Automatic", F::colValue, "Off "},
      {"Manual", F::colUPID, "006Fh"},  // an option shows its directory's UPID
  };
  for (const TCase& c : options) EXPECT_EQ(Cell(c.row, c.column), c.text) << c.row << " column " << c.column;
  EXPECT_EQ(Row("Manual")->data(0, F::ImageIndexRole).toInt(), 214);
  EXPECT_EQ(Row("Automatic")->data(0, F::ImageIndexRole).toInt(), 215);
  for (const char* option : {"Manual", "Automatic"}) EXPECT_FALSE(Row(option)->icon(F::colName).isNull()) << option;
  Form->ListView->resize(500, 120);
  KeepScreenshot(Form->ListView, "ParameterViewOptions");
}

TEST_F(ParameterViewCells, UPIDCellsByModeAndUser) {
  struct TCase {
    const char16_t* user;
    const char* mode;
    const char* watched;   // UPID 250, master 200
    const char* position;  // UPID = master
    const char* attr;
  };
  const TCase cases[] = {
      {u"DEVELOPER", "DEC", "250 (200)", "100", "RW (GRUW)"},
      {u"DEVELOPER", "HEX", "00FAh (00C8h)", "0064h", "RW (GRUW)"},
      {u"SERVICE", "DEC", "250", "100", "RW"},
      {u"SERVICE", "HEX", "00FAh", "0064h", "RW"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + WideToUtf8(c.user));
    ApplicationState().UPIDDispMode = c.mode;
    ViewAs(c.user);
    EXPECT_EQ(Cell("Watched", TParAppViewForm::colUPID), c.watched);
    EXPECT_EQ(Cell("Position", TParAppViewForm::colUPID), c.position);
    EXPECT_EQ(Cell("Position", TParAppViewForm::colAttr), c.attr);
  }
}

TEST_F(ParameterViewCells, WhatAUPIDNames) {
  ApplicationState().UPIDDispMode = "DEC";
  struct TCase {
    std::int64_t held;
    const char* cell;
  };
  const TCase cases[] = {
      {100, "100 (Position)"},
      {250, "250 (Watched)"},   // by device UPID
      {121, "121 => unknown!"},  // the user may not read it
      {9999, "9999 => unknown!"},
      {0, "0 "},
  };
  for (const TCase& c : cases) {
    Commit(120, c.held);
    Form->RefreshListView();
    EXPECT_EQ(Cell("Pointer", TParAppViewForm::colValue), c.cell);
  }
  // The write check: a parameter without a RAM write.
  EXPECT_EQ(Form->GetUPIDInfo(122, true), "=> Not writable! (Status)");
  EXPECT_EQ(Form->GetUPIDInfo(122, false), "(Status)");
  EXPECT_EQ(Form->GetUPIDInfo(100, true), "(Position)");
}

TEST_F(ParameterViewCells, InvalidRowShowsStarsAndKeepsItsRAMCell) {
  Form->ListView->setCurrentItem(Row("Position"));
  const std::string ram = Cell("Position", TParAppViewForm::colRAMValue);
  Find(100)->ClrAttrFlag(AttrValid);
  Form->RefreshListView();
  EXPECT_EQ(Cell("Position", TParAppViewForm::colValue), "***");
  EXPECT_EQ(Cell("Position", TParAppViewForm::colRawData), "***");
  EXPECT_EQ(Cell("Position", TParAppViewForm::colRAMValue), ram);
  EXPECT_EQ(Row("Position")->data(0, TParAppViewForm::ImageIndexRole).toInt(), -1);
}

// The list shown, an update pass repaints only when a cell changed: one that finds every
// value as shown leaves an idle window asleep.
TEST_F(ParameterViewCells, AnUpdatePassThatChangesNothingPaintsNothing) {
  struct TPaints : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* Event) override {
      Count += Event->type() == QEvent::Paint;
      return false;
    }
  } paints;
  Form->resize(900, 480);
  Form->show();
  QApplication::processEvents();
  Form->ListView->viewport()->installEventFilter(&paints);
  Form->RefreshListView();
  QApplication::processEvents();
  EXPECT_EQ(paints.Count, 0);
  Commit(100, 13000);
  Form->RefreshListView();
  QApplication::processEvents();
  EXPECT_GT(paints.Count, 0);
  EXPECT_EQ(Cell("Position", TParAppViewForm::colValue), "13 mm");
}

// A refresh tells the list of its changed cells at once, after setting them: the window
// then shows what a fresh paint of it shows, and a value wider than its column widens it.
TEST_F(ParameterViewCells, ARefreshShowsEveryChangedCellAndWidensItsColumn) {
  Form->resize(900, 480);
  Form->show();
  QApplication::processEvents();
  const auto refresh = [this] {
    Form->RefreshListView();
    // The fit, then the list's repaint of a widened column, each at a later turn.
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  };
  const int valueWidth = Form->ListView->columnWidth(TParAppViewForm::colValue);
  Commit(100, 13000);
  Commit(101, 0x1234);
  Commit(106, 0x43480000);  // 200.0
  Find(104)->ClrAttrFlag(AttrValid);
  refresh();
  EXPECT_EQ(Cell("Position", TParAppViewForm::colValue), "13 mm");
  EXPECT_EQ(Cell("Offset", TParAppViewForm::colValue), "***");
  EXPECT_EQ(Form->ListView->columnWidth(TParAppViewForm::colValue), valueWidth);
  // What the window shows is what it last painted; grab paints it afresh.
  const QImage shown = Form->screen()->grabWindow(Form->winId()).toImage();
  EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), Form->grab().toImage().convertToFormat(QImage::Format_RGB32));

  Find(103)->SetStrValue("An axis whose name is far wider than its column");
  Find(103)->CopyTempToData();
  refresh();
  EXPECT_GT(Form->ListView->columnWidth(TParAppViewForm::colValue), valueWidth);
}

// The view keeps its device's unit service, and asks again for another device: none here,
// which shows the metric system.
TEST_F(ParameterViewCells, TheUnitSystemIsTheViewDevices) {
  Units->SetUnitSystem(usSI);
  Form->RefreshListView();
  EXPECT_EQ(Cell("Position", TParAppViewForm::colValue), "0.0125 m");
  Form->FDevice = nullptr;
  Form->RefreshListView();
  EXPECT_EQ(Cell("Position", TParAppViewForm::colValue), "12.5 mm");
  Form->FDevice = Device;
  Form->RefreshListView();
  EXPECT_EQ(Cell("Position", TParAppViewForm::colValue), "0.0125 m");
}

TEST_F(ParameterViewCells, TypedValuesCheckedByModeUnitWidthAndLimits) {
  struct TCase {
    const char* row;
    const char* typed;
    const char* written;  // "" when refused
    const char* message;  // "" when none
  };
  const TCase cases[] = {
      // "SCALED" in mm: the number part is written, the unit checked.
      {"Position", "12.5 mm", "12.5", ""},
      {"Position", "12.5mm", "12.5", ""},
      {"Position", "  12.5", "12.5", ""},
      {"Position", "12.5 cm", "", "Wrong Unit! Unit 'mm' expected, but 'cm' found!"},
      {"Position", "+12", "", "Wrong Unit! Unit 'mm' expected, but '+12' found!"},
      // The limits: at them accepted, one step beyond refused with the limit shown.
      {"Position", "20", "20", ""},
      {"Position", "-20", "-20", ""},
      {"Position", "20.001", "", "Value is too big. The maximum is 20 mm"},
      {"Position", "-20.001", "", "Value is too small. The minimum is -20 mm"},
      // "HEX": trailing h, leading $, blanks around; the class's width.
      {"Mask", "1a2bh", "$1A2B", ""},
      {"Mask", "$1A2B", "$1A2B", ""},
      {"Mask", " 1A2B ", "$1A2B", ""},
      {"Mask", "12345", "", "Value out of 16 bit integer range!"},
      {"Mask", "  ", "", "Invalid Hexadecimal Value!"},
      {"Mask", "xyz", "", "'$xyz' is not a valid integer value"},
      {"Trim", "ff", "$FF", ""},  // -1, within -8 to 8
      {"Trim", "100", "", "Value out of 8 bit integer range!"},
      // "BIN": the digits 0 and 1 only, blanks around them aside.
      {"Flags", " 101 ", "101", ""},
      {"Flags", "2", "", "Invalid Binary Value!"},
      {"Flags", "abc", "", "Invalid Binary Value!"},
      {"Flags", "1 01", "", "Invalid Binary Value!"},
      {"Flags", " ", "", "Invalid Binary Value!"},
      // A float in "DEC": its limits are named as the numbers they are typed as.
      {"Gain", "1000", "1000", ""},
      {"Gain", "1000.5", "", "Value is too big. The maximum is 1000"},
      {"Gain", "-2000", "", "Value is too small. The minimum is -1000"},
      // Texts: exactly the maximum length is accepted.
      {"Name", "12345678901234567890", "12345678901234567890", ""},
      {"Name", "123456789012345678901", "", "Maximal AnsiString length exceeded!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " '" + c.typed + "'");
    const TEntry entry = Enter(c.row, c.typed);
    EXPECT_EQ(entry.Written, c.written);
    EXPECT_EQ(entry.Message, c.message);
  }
  // After a refusal the line holds the violated limit or the current value.
  EXPECT_EQ(Enter("Position", "21").Line, "20 mm");
  EXPECT_EQ(Enter("Position", "12.5 cm").Line, "12.5 mm");
  EXPECT_EQ(Enter("Name", "123456789012345678901").Line, "Axis A");
  // A range check the service suppresses lets the number through to the class.
  Service->SuppressParRangeCheck = true;
  EXPECT_EQ(Enter("Position", "21").Written, "21");
  // A parameter the user may not write is not written.
  EXPECT_EQ(Enter("Watched", "5").Written, "");
}

// What the line shows can be typed back, and the written text reaches the class as the
// value it stands for: a negative value of a signed parameter in "HEX", a float in "DEC".
TEST_F(ParameterViewCells, AShownValueTypedBackIsTheValueTheClassTakes) {
  struct TCase {
    const char* row;
    const char* shown;
    std::int64_t value;
  } const cases[] = {
      {"Position", "12.5 mm", 12500},
      {"Mask", "00FFh", 0xFF},
      {"Offset", "FF9Ch", -100},
      {"Flags", "00000101", 5},
      {"Gain", "100", 0x42C80000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.row);
    Form->ListView->setCurrentItem(Row(c.row));
    Form->UpdateValueEdit();
    const std::string shown = Form->EdValue->text().toStdString();
    EXPECT_EQ(shown, c.shown);
    const TEntry entry = Enter(c.row, shown.c_str());
    EXPECT_EQ(entry.Message, "");
    ASSERT_NE(entry.Written, "");
    TParameter* p = Find(Form->SelectedParameter()->UPID());
    p->SetScaledValue(entry.Written, Units->GetUnitSystem(), p->GetDisplayModeStr());
    p->CopyTempToData();
    EXPECT_EQ(p->GetIntValue(), c.value);
  }
  // Other texts of the same values, as typed in "HEX".
  for (const auto& [typed, value] : {std::pair{"ff9c", -100}, std::pair{" $FC18 ", -1000}, std::pair{"3e8h", 1000}}) {
    const TEntry entry = Enter("Offset", typed);
    ASSERT_NE(entry.Written, "") << typed;
    Find(104)->SetScaledValue(entry.Written, Units->GetUnitSystem(), "HEX");
    Find(104)->CopyTempToData();
    EXPECT_EQ(Find(104)->GetIntValue(), value) << typed;
  }
}

// A value not read (shown "***") has no limits to check against: the line stays shut,
// and Enter on what it holds is refused with the parameter's message.
TEST_F(ParameterViewCells, AnInvalidValueShutsTheLineAndIsNotWritten) {
  Find(101)->ClrAttrFlag(AttrValid);
  Form->RefreshListView();
  Form->ListView->setCurrentItem(Row("Mask"));
  Form->UpdateValueEdit();
  EXPECT_FALSE(Form->EdValue->isEnabled());
  EXPECT_FALSE(Form->ListViewKeyPress('5'));
  const TEntry entry = Enter("Mask", "12");
  EXPECT_EQ(entry.Written, "");
  EXPECT_EQ(entry.Message, "Parameter with name: Mask not valid");
}

// The entry line is set in the program's main font, as the user chose it.
TEST_F(ParameterViewCells, TheEntryLineTakesTheMainFont) {
  const AnsiString before = ApplicationState().MainFont;
  ApplicationState().MainFont = "DejaVu Serif";
  TParAppViewForm form;
  ApplicationState().MainFont = before;
  EXPECT_EQ(form.EdValue->font().family().toStdString(), "DejaVu Serif");
  EXPECT_EQ(form.EdValue->font().pixelSize(), 15);
}

TEST_F(ParameterViewCells, TypingInTheListOpensTheLine) {
  Form->ListView->setCurrentItem(Row("Position"));
  Form->UpdateValueEdit();  // the shown view does it on every selection
  EXPECT_TRUE(Form->EdValue->isEnabled());
  EXPECT_EQ(Form->EdValue->text().toStdString(), "12.5 mm");
  EXPECT_TRUE(Form->ListViewKeyPress('5'));
  EXPECT_EQ(Form->EdValue->text().toStdString(), "5");
  EXPECT_EQ(Form->EdValue->cursorPosition(), 1);
  EXPECT_FALSE(Form->EdValue->hasSelectedText());
  Form->ListView->setCurrentItem(Row("Watched"));
  Form->UpdateValueEdit();
  EXPECT_FALSE(Form->EdValue->isEnabled());
  EXPECT_FALSE(Form->ListViewKeyPress('5'));
}

TEST_F(ParameterViewCells, InvalidValuesRereadThreeTimesPerRebuildAndNeverOffline) {
  Find(100)->ClrAttrFlag(AttrValid);
  // Each refresh that finds the row still invalid and not yet asked for asks again.
  const auto refreshes = [&](int Count) {
    int asked = 0;
    for (int i = 0; i < Count; ++i) {
      Find(100)->UpdateFlag = false;  // as a finished read leaves it
      Form->FRequests = 0;
      Form->RefreshListView();
      asked += (Form->FRequests & pvrUpdate) != 0;
    }
    return asked;
  };
  EXPECT_EQ(refreshes(5), 3);
  Form->BuildListView();  // a rebuild starts the count again
  EXPECT_EQ(refreshes(1), 1);
  Device->SetDeviceType(dtOffline);
  Form->BuildListView();
  EXPECT_EQ(refreshes(5), 0);
}

TEST_F(ParameterViewCells, DetailsToggleAndDisplayModeRebuild) {
  LanguageManager = std::make_unique<TLanguageManager>();
  LanguageManager->InitWithFile(Utf8ToWide(VT_DATA_DIR "/LanguageDef/LanguageDef.csv"));
  QTreeWidget* list = Form->ListView;
  for (int i = 0; i < ParameterColumns; ++i) Form->FServiceClient->SetColWidth(i, 70 + i);
  Form->FServiceClient->FShowDetails = false;
  Form->ActShowParDefExecute();  // on: the stored widths
  // The button's hint and the pop-up's entry offer what a click does.
  EXPECT_EQ(Form->ActShowParDet->text().toStdString(), "Hide Details");
  EXPECT_EQ(Form->ActShowParDet->toolTip().toStdString(), "Hide Details");
  EXPECT_EQ(Form->findChild<QAction*>("ShowDetails1")->text().toStdString(), "Hide Details");
  EXPECT_EQ(list->columnWidth(TParAppViewForm::colMax), 70 + TParAppViewForm::colMax);
  list->setColumnWidth(TParAppViewForm::colMax, 123);
  Form->ActShowParDefExecute();  // off: the detail columns closed, their widths kept
  EXPECT_EQ(Form->ActShowParDet->text().toStdString(), "Show Details");
  EXPECT_EQ(Form->ActShowParDet->toolTip().toStdString(), "Show Details");
  EXPECT_EQ(Form->findChild<QAction*>("ShowDetails1")->text().toStdString(), "Show Details");
  for (int i = TParAppViewForm::colRawData; i < ParameterColumns; ++i) EXPECT_EQ(list->columnWidth(i), 0) << i;
  EXPECT_GT(list->columnWidth(TParAppViewForm::colName), 0);
  EXPECT_GT(list->columnWidth(TParAppViewForm::colValue), 0);
  Form->ActShowParDefExecute();
  EXPECT_EQ(list->columnWidth(TParAppViewForm::colMax), 123);

  // A display mode switched in the commander rebuilds the list at the next update.
  Form->FRequests = 0;
  ApplicationState().UPIDDispMode = Form->FUPIDDispMode == "HEX" ? "DEC" : "HEX";
  Form->ActShowParDefUpdate();
  EXPECT_TRUE(Form->FRequests & pvrRebuild);
  Form->FRequests = 0;
  Form->ActShowParDefUpdate();
  EXPECT_FALSE(Form->FRequests & pvrRebuild);
  LanguageManager.reset();
}

// The wizard starts only on a parameter with a chain; defaults only on a drive whose
// motion-control tree knows them, online or offline.
TEST_F(ParameterViewCells, WizardAndDefaultsCommandsFollowSelectionAndTreeID) {
  Form->StartWizard->setVisible(true);  // hidden in the view; Qt disables hidden actions
  Form->ListView->setCurrentItem(Row("Position"));
  Form->UpdateActions();
  EXPECT_TRUE(Form->StartWizard->isEnabled());
  Form->ListView->setCurrentItem(Row("Mask"));
  Form->UpdateActions();
  EXPECT_FALSE(Form->StartWizard->isEnabled());

  const struct {
    std::int64_t TreeID;
    TDeviceType Type;
    bool Enabled;
  } cases[] = {{0x80, dtOffline, true}, {0x0190, dtOnline, true}, {0x91, dtOffline, true},
               {0x04, dtOffline, false}, {0x80, dtArchive, false}};
  for (const auto& c : cases) {
    Commit(0x0561, c.TreeID);
    Device->SetDeviceType(c.Type);
    Form->UpdateActions();
    EXPECT_EQ(Form->DefParsAct->isEnabled(), c.Enabled) << std::hex << c.TreeID << " type " << c.Type;
  }
}

TEST_F(ParameterViewCells, WhatAUPIDNamesAmongTheVariables) {
  AddVariables();
  ApplicationState().UPIDDispMode = "DEC";
  struct TCase {
    const char16_t* user;
    std::int64_t held;
    const char* cell;
  };
  const TCase cases[] = {
      {u"USER", 300, "300 (Speed)"},
      {u"USER", 302, "302 => unknown!"},  // the variable is the developers'
      {u"USER", 303, "303 => unknown!"},  // its section is the developers'
      {u"DEVELOPER", 302, "302 (Secret)"},
      {u"DEVELOPER", 303, "303 (Inner)"},
      {u"GUEST", 300, "300 => unknown!"},  // a guest's mask has none of the read bits
      {u"USER", 100, "100 (Position)"},    // parameters first
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.user) + " " + std::to_string(c.held));
    ViewAs(c.user);
    Commit(120, c.held);
    Form->RefreshListView();
    EXPECT_EQ(Cell("Pointer", TParAppViewForm::colValue), c.cell);
  }
  // The write check on the variable's address usage.
  ViewAs(u"USER");
  EXPECT_EQ(Form->GetUPIDInfo(301, true), "=> Not writable! (Counter)");
  EXPECT_EQ(Form->GetUPIDInfo(301, false), "(Counter)");
  EXPECT_EQ(Form->GetUPIDInfo(300, true), "(Speed)");
}

// The UPID browser command of a UPID parameter opens the browser on the UPID it holds and
// writes the one chosen in the program's UPID mode; a cancelled browser writes nothing.
TEST_F(ParameterViewCells, UPIDBrowserWritesTheChosenUPID) {
  Device->SetCaption("BOX1");
  Service->UpdateVisibility();
  Steps(4);
  Commit(120, 101);
  Form->RefreshListView();
  Form->ListView->setCurrentItem(Row("Pointer"));
  Form->UpdateValueEdit();
  ASSERT_TRUE(Form->UPIDBrowserAct->isVisible());
  SetParameterUPIDChoice(BrowseParameterUPID);
  for (const char* button : {"Button2", "OkBtn"}) {
    SCOPED_TRACE(button);
    Form->FModifyParameter = nullptr;
    Form->FModifyValue.clear();
    QString path;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(StepUntil([&] { return dialog->findChild<QWidget*>("MainPanel")->isVisible(); }));
      path = dialog->findChild<QLabel*>("PathLbl")->text();
      dialog->findChild<QPushButton*>(button)->click();
    });
    Form->UPIDBrowserAct->trigger();
    EXPECT_EQ(path, "Path: Parameters\\Folder\\Mask");
    EXPECT_EQ(Form->FModifyValue, std::string(button) == "OkBtn" ? "0065h" : "");
  }
  SetParameterUPIDChoice(nullptr);
  FreeUPIDBrowserForm();
}

// A value scaled by the unit of what a UPID parameter names, here a variable: shown in
// its unit when the variable is "SCALED", also in the Scale column.
TEST_F(ParameterViewCells, ValueScaledByAVariablesUnit) {
  AddVariables();
  struct TCase {
    std::int64_t held;
    const char* value;
    const char* scale;
  };
  const TCase cases[] = {
      {300, "2500  (= 2.5 mm)", "0.001 mm"},
      {301, "2500 ", "0.001 mm"},  // "HEX": no scaled text, but the variable's unit in Scale
      {9999, "2500 ", "1 "},       // nothing has that UPID: the parameter's own unit
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.held);
    Commit(120, c.held);
    Form->BuildListView();
    EXPECT_EQ(Cell("Scaled", TParAppViewForm::colValue), c.value);
    EXPECT_EQ(Cell("Scaled", TParAppViewForm::colScale), c.scale);
  }
}

}  // namespace
}  // namespace vt::test
