// The extended drive parameter, force and torque sensor and generic motor pages offscreen
// on a run of the engine against drivesim: entries added through the UPID browser, their
// values by kind with the refusals, removal; the sensor's texts, picture, warning and
// layout; the generic motor's entries and the force constant; the defaulting question.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "comm/client/TalkService.h"
#include "devices/Device.h"
#include "motorwizard/forms/GenericMotorPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/SensorPages.h"
#include "motorwizard/forms/SheetRows.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/DeviceUnit.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/IntegerParameterBase.h"
#include "parameters/values/Parameter.h"
#include "runtime/settings/Translations.h"
#include "variables/forms/UPIDBrowserForm.h"

using namespace vt;

namespace {

// Parameters of the sample firmware: a length in micrometres, a text, a flag, a choice,
// a float.
constexpr std::int32_t WindowUPID = 4660, TextUPID = 4352, FlagUPID = 4131, ChoiceUPID = 4140, FloatUPID = 4505;
// 4132 is 0x1024, the number the browser test types as "1024h" and expects back as "0x1024" in the
// list and on the edit panel.
constexpr std::int32_t PlainUPID = 4132;

// Builds one ENUM entry of /MCParameters. Each number in Values becomes a choice captioned with
// the name and the number, so Enum("Sensor_Type", 4501, 1, {0, 1}) offers 'Sensor_Type 0' and
// 'Sensor_Type 1' with 1 as default. The same default is written for a drive that lacks the UPID.
// The leading space lets entries be joined without a separator.
std::string Enum(const char* Name, int UPID, int Default, std::initializer_list<int> Values) {
  std::string items;
  for (int v : Values)
    items += " [D /Value " + std::to_string(v) + " /Caption '" + Name + " " + std::to_string(v) + "' /OnSelect [A]]";
  return " [D /Name '" + std::string(Name) + "' /TreeUPID " + std::to_string(UPID) + " /Type 'ENUM' /DefValue " +
         std::to_string(Default) + " /DefValueIfNotInTree " + std::to_string(Default) + " /ENumDef [A" + items + "]]";
}

// The bound of these pages' numbers, wider than a definition's usual one.
constexpr const char* WideBound = "10000.0";

// Puts together the definition file for the three pages under test. MoreValues is spliced into
// /WizardValues and MoreParameters into /MCParameters, so both must be whole dictionary entries or
// empty. The order of /WizardPages sets the indexes Show() takes: 0 is the extended parameters, 1
// the force and torque sensor, 2 the generic motor. The defaults differ on purpose, such as -500
// for Force_m10V and -2 for Torque_m10V, so a test can tell from a field's text which parameter it
// shows.
std::string ExtendedAndSensorDefinition(const std::string& MoreValues, const std::string& MoreParameters) {
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 0]"
         " [D /Name 'PhysicalMeasurand_Type_QJ4' /Type 'INTEGER' /Value 2]"
         " [D /Name 'ExtSensor_Resolution2' /Type 'DOUBLE' /Value 0.01]"
         " [D /Name 'BEMFConstant' /Type 'DOUBLE' /Value 1.0] [D /Name 'Torque_Constant' /Type 'DOUBLE' /Value 7.0]"
         " [D /Name 'PhasePhase_Resistance' /Type 'DOUBLE' /Value 1.0]"
         " [D /Name 'PhasePhase_Inductance' /Type 'DOUBLE' /Value 1.0]" +
         MoreValues +
         "]"
         "/MCParameters [A" +
         Enum("Sensor_Type", 4501, 1, {0, 1}) + Enum("SensorDirection", 6340, 0, {0, 1}) +
         MoreParameters + Enum("PhysicalMeasurand_Type", 5014, 0, {0, 1}) +
         Enum("FIR_Filter_Mode", 4994, 2, {0, 1, 2, 3}) + Enum("BEMF_Unit", 2060, 2, {0, 1, 2, 3}) +
         Number("SpeedFilter_Time", 65506, 0.002, WideBound) +
         Number("AccelerationFilter_Time", 65507, 0.004, WideBound) +
         Number("Speed_Limit", 65508, 0.1, WideBound) +
         Number("Force_0V", 65509, 0, WideBound) +
         Number("Force_10V", 65510, 500, WideBound) +
         Number("Force_m10V", 65511, -500, WideBound) +
         Number("Force_p10V", 65512, 500, WideBound) +
         Number("Torque_m10V", 65513, -2, WideBound) +
         Number("Torque_p10V", 65514, 2, WideBound) +
         Number("Force_Constant", 65515, 20, WideBound) +
         Number("Coil_Resistance", 65516, 1.5, WideBound) +
         Number("Coil_Inductivity", 65517, 0.002, WideBound) +
         Number("NoOfPolePairs", 65518, 4, WideBound) +
         Number("ExtSensor_CountsPerRev", 65519, 1, WideBound) +
         Number("ExtSensor_Resolution", 65520, 0.01, WideBound) +
         Number("Com_PeriodLength", 65521, 0.0025, WideBound) +
         "]"
         "/WizardPages [A [D /PageID 26 /PageInfo [A]] [D /PageID 30 /PageInfo [A]] [D /PageID 20 /PageInfo [A]]]";
}

// Each test calls Open() once for a fresh drive and window, moves with Show(), and then works the
// controls by object name. Values are often set straight on the manager's objects. The window does
// not follow those by itself, so the test calls an update or init method of the dialog before it
// looks at a control.
class ExtendedAndSensorPagesTest : public WizardWindowFixture {
 protected:
  // The dialog was built on *Manager, so it goes first, then the browser form, and only then does
  // the base class take down the rest.
  void TearDown() override {
    Dialog.reset();
    FreeUPIDBrowserForm();
    WizardWindowFixture::TearDown();
  }
  // The arguments let a test add wizard values, drive options or other parameters.
  // MotSen_Count_Direction comes in through the default of MoreParameters, so passing "" gives a
  // definition without it.
  void Open(const std::string& MoreValues = "", std::vector<std::string> Options = {},
            const std::string& MoreParameters = Enum("MotSen_Count_Direction", 4116, 0, {0, 1})) {
    Sim = std::make_unique<drivesim::TDriveSim>(DriveOptions("motor", std::move(Options)));
    Dialog = std::make_unique<TMotorWizardDialog>(*Manager);
    Manager->SetView(Dialog.get());
    // The file has to be on disk before Init, which opens the definition for the actuator "motor"
    // named in the drive options above.
    WriteDefinition("Motors_7\\motor.adf", ExtendedAndSensorDefinition(MoreValues, MoreParameters), 33, 0, 5);
    ASSERT_TRUE(Init(Login(*Sim)));
    // Cleared by hand so that edits reach the tree value too: while the flag is set, an entered
    // value changes FRuleValue and leaves FTreeValue alone.
    Manager->FInitializing = false;
    Dialog->show();
    // Messages from opening are dropped, so tests can count their own from zero.
    Boxes.clear();
  }
  // Jumps straight to a page by its place in /WizardPages, without Next and the pages between.
  void Show(int Index) {
    Manager->FPageIndex = Index;
    Dialog->UpdateAll();
  }
  template <class T = QWidget>
  T* Find(const char* Name) const {
    // The page's own first: other sheets use some of the same names.
    T* control = Dialog->PageControl->currentWidget()->findChild<T*>(Name);
    // The fallback to the whole dialog serves controls that are not on the current sheet. Both
    // searches match the class as well as the name, so a name held by a widget of another class is
    // not found.
    if (!control) control = Dialog->findChild<T*>(Name);
    EXPECT_TRUE(control) << Name;
    return control;
  }
  // Asks whether the control would show with its page, so the state of the window itself does not
  // matter. A hidden panel between the control and the page makes the control count as hidden.
  bool Shown(const char* Name) const { return Find(Name)->isVisibleTo(Dialog->PageControl->currentWidget()); }
  QString TextOf(const char* Name) const { return Find<QLabel>(Name)->text(); }
  // QLineEdit::setText does not emit editingFinished, so the signal is sent by hand to run the
  // handler that checks and stores the value.
  void Type(QLineEdit* Edit, const QString& Text) {
    Edit->setText(Text);
    emit Edit->editingFinished();
  }
  QTreeWidget* List() const { return Find<QTreeWidget>("ExtMCParListView"); }
  QString Cell(int Row, int Column) const { return List()->topLevelItem(Row)->text(Column); }
  void Select(int Row) { List()->setCurrentItem(List()->topLevelItem(Row)); }
  // Takes the short way round the browser. The manager may refuse the UPID, as it does for a
  // float, and the list shows a new entry only after InitPageExtMCPar has filled it again.
  void Add(std::int32_t UPID) {
    Manager->AddExtWizPar(UPID);
    Dialog->InitPageExtMCPar();
  }
  // QComboBox emits activated for a user's choice only, not for setCurrentIndex, so it is emitted
  // here as well.
  void Choose(int Index) {
    auto* box = Find<QComboBox>("ExtPar_ValueCbo");
    box->setCurrentIndex(Index);
    emit box->activated(Index);
  }
  template <class T>
  T& Entry(int Index) const {
    // Casting to a reference throws when the entry is of another kind, so a wrong entry type ends
    // the test here and not in a later check.
    return dynamic_cast<T&>(*Manager->GetExtWizParAtIndex(Index));
  }
  // The browser, when it shows, takes these UPIDs (double-clicked rows), then OK, or Cancel.
  void BrowseLater(std::vector<std::string> UPIDs, bool Ok = true) {
    // Must be called before the action is triggered: trigger() does not return until the modal
    // browser closes, so this code has to run from the browser's own event loop. The lambda copies
    // UPIDs because BrowseLater has returned by then.
    QTimer::singleShot(0, [this, UPIDs, Ok] {
      QDialog* dialog = nullptr;
      // The timer may fire before the browser is up, so this steps the events until a modal dialog
      // is active and its main panel visible.
      ASSERT_TRUE(StepUntil([&] {
        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return dialog && dialog->findChild<QWidget*>("MainPanel")->isVisible();
      }));
      for (const std::string& upid : UPIDs) {
        auto* edit = dialog->findChild<QLineEdit*>("UPIDEdt");
        edit->setText(QString::fromStdString(upid));
        // Return in the UPID field starts the search. sendEvent delivers the key at once, so the
        // selection can be read on the next lines.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(edit, &enter);
        auto* rows = dialog->findChild<QTreeWidget*>("ListView");
        // No selected row means the search found nothing. The loop goes on after noting the
        // failure, because the dialog still has to be closed below or the trigger() that opened it
        // would never return.
        if (rows->selectedItems().isEmpty()) {
          ADD_FAILURE() << upid << " not found";
          continue;
        }
        emit rows->itemDoubleClicked(rows->selectedItems().front(), 0);
      }
      // The rows were already double-clicked at this point, so Cancel is tested with a parameter
      // picked and not with an empty choice.
      if (!Ok) return dialog->reject();
      KeepScreenshot(dialog, "MotorWizard_ExtendedParameterBrowser");
      dialog->findChild<QPushButton*>("OkBtn")->click();
    });
  }
  TWizParDouble& NumberPar(const char* Name) { return dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName(Name)); }
  // Changes the stored number only. The caller runs the page's update afterwards to make the
  // window show it.
  void SetValue(const char* Name, int Value) {
    dynamic_cast<TWizValInteger&>(*Manager->GetWizValWithName(Name)).FValue = Value;
  }

};

// Follows the list through adding and removing. It ends as it began, with no rows, no edit panel
// and the remove action disabled.
TEST_F(ExtendedAndSensorPagesTest, TheBrowserAddsParametersAndRemoveTakesThemAway) {
  Open();
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Dialog->Sheet("tsUserMCPar"));
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  EXPECT_FALSE(Shown("ExtPar_EditPnl"));
  EXPECT_FALSE(Dialog->RemoveParameterAct->isEnabled());
  // Cancelled: nothing.
  BrowseLater({"1024h"}, false);
  Dialog->AddParameterAct->trigger();
  EXPECT_EQ(Manager->GetExtWizParCount(), 0);
  BrowseLater({"1024h"});
  Dialog->AddParameterAct->trigger();
  ASSERT_EQ(Manager->GetExtWizParCount(), 1);
  EXPECT_EQ(Manager->GetExtWizParAtIndex(0)->FTreeUPID, PlainUPID);
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Cell(0, 1), "0x1024");
  EXPECT_EQ(Cell(0, 0), AnsiToQString(Manager->GetExtWizParAtIndex(0)->FName));
  EXPECT_TRUE(Shown("ExtPar_EditPnl"));
  EXPECT_TRUE(Shown("ExtPar_ValueEdt"));
  EXPECT_FALSE(Shown("ExtPar_ValueCbo"));
  EXPECT_EQ(TextOf("ExtPar_UPIDLbl"), "0x1024");
  EXPECT_TRUE(Dialog->RemoveParameterAct->isEnabled());
  // A float gives no row.
  Add(FloatUPID);
  // The count is still 1 from the browser's parameter, so the float was turned away without
  // disturbing the list.
  EXPECT_EQ(List()->topLevelItemCount(), 1);
  // Twice the same: two rows; the selection stays where it was.
  Add(WindowUPID);
  Add(WindowUPID);
  ASSERT_EQ(List()->topLevelItemCount(), 3);
  EXPECT_EQ(List()->currentItem(), List()->topLevelItem(0));
  Select(2);
  Dialog->RemoveParameterAct->trigger();
  ASSERT_EQ(List()->topLevelItemCount(), 2);
  EXPECT_EQ(List()->currentItem(), List()->topLevelItem(1));  // the new last row
  // The rows are now PlainUPID and one WindowUPID. Removing row 0 must leave the other, which
  // shows that the selected entry goes and not the last one.
  Select(0);
  Dialog->RemoveParameterAct->trigger();
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Manager->GetExtWizParAtIndex(0)->FTreeUPID, WindowUPID);
  // No Select() before this: the remaining row must have become the current one after the last
  // removal.
  Dialog->RemoveParameterAct->trigger();
  EXPECT_EQ(List()->topLevelItemCount(), 0);
  EXPECT_FALSE(Shown("ExtPar_EditPnl"));
  EXPECT_FALSE(Dialog->RemoveParameterAct->isEnabled());
}

// The bounds are tested in the drive's whole-number steps, since a step is the smallest change a
// user's entry can make. Both bounds must be taken, and lo - 1 and hi + 1 refused with the old
// value kept.
TEST_F(ExtendedAndSensorPagesTest, ANumberTakesItsBoundsAndRefusesOneStepBeyond) {
  Open();
  Add(WindowUPID);
  auto& entry = Entry<TWizParDouble>(0);
  const TDeviceUnit& unit = Manager->UnitService()->GetUnitWithUUID(entry.FUUID);
  // Writes a raw number as the window would, in its unit system and rounding, so the same text
  // serves as typed input and as the bound expected in the message.
  const auto text = [&](std::int64_t Raw) {
    return AnsiToQString(
        unit.IntToValStr(Raw, Dialog->LocalUnitSystem, entry.GetUPIDFactor(), true, DisplayRounding()));
  };
  // The entry holds its bounds as SI values. As raw integers they can be passed by exactly one
  // step.
  const std::int64_t lo = unit.ValToInt(entry.FMinValue, usSI), hi = unit.ValToInt(entry.FMaxValue, usSI);
  auto* edit = Find<QLineEdit>("ExtPar_ValueEdt");
  EXPECT_EQ(TextOf("ExtPar_UnitLbl"), ToQString(unit.GetUnitCaption(Dialog->LocalUnitSystem)));
  EXPECT_TRUE(Cell(0, 2).endsWith(" " + TextOf("ExtPar_UnitLbl")));
  for (const std::int64_t raw : {lo, hi}) {
    Type(edit, text(raw));
    // An accepted entry sets default, tree and rule value alike, each compared with the SI value
    // of the raw number typed.
    EXPECT_DOUBLE_EQ(entry.FDefaultValue, unit.IntToVal(raw, usSI));
    EXPECT_DOUBLE_EQ(entry.FTreeValue, entry.FDefaultValue);
    EXPECT_DOUBLE_EQ(entry.FRuleValue, entry.FDefaultValue);
  }
  EXPECT_TRUE(Boxes.empty());
  KeepScreenshot(Dialog.get(), "MotorWizard_ExtendedParameters");
  // The loop above ended with hi, so this is the value of the upper bound. Each refusal below must
  // leave it in place.
  const double kept = entry.FDefaultValue;
  for (const std::int64_t raw : {lo - 1, hi + 1}) {
    SCOPED_TRACE(raw);
    Boxes.clear();
    Type(edit, text(raw));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Value out of range! Value must be between " + QStringToAnsi(text(lo)) + " " +
                            QStringToAnsi(TextOf("ExtPar_UnitLbl")) + " and " + QStringToAnsi(text(hi)) + " " +
                            QStringToAnsi(TextOf("ExtPar_UnitLbl")));
    // After a refusal the whole text is selected, so the user's next key replaces it.
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_DOUBLE_EQ(entry.FDefaultValue, kept);
    EXPECT_DOUBLE_EQ(entry.FTreeValue, kept);
  }
  Boxes.clear();
  Type(edit, "no number");
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(entry.FDefaultValue, kept);
  // While the wizard initialises the tree value stays.
  Manager->FInitializing = true;
  // The lower bound is a valid entry and differs from the kept upper one, so the rule value moves
  // to lo while the tree value stays at hi.
  Type(edit, text(lo));
  EXPECT_DOUBLE_EQ(entry.FRuleValue, unit.IntToVal(lo, usSI));
  EXPECT_DOUBLE_EQ(entry.FTreeValue, kept);
}

TEST_F(ExtendedAndSensorPagesTest, TextFlagAndChoiceEntries) {
  Open();
  Add(TextUPID);
  auto& text = Entry<TWizParString>(0);
  auto* edit = Find<QLineEdit>("ExtPar_ValueEdt");
  // Exactly FMaxSize characters are allowed. One more is refused, and the entry and its row keep
  // the longest text.
  const QString longest(static_cast<int>(text.FMaxSize), 'x');
  Type(edit, longest);
  EXPECT_EQ(text.FTreeValue, QStringToAnsi(longest));
  Type(edit, longest + "y");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "String too long! Maximal string length is " + std::to_string(text.FMaxSize));
  EXPECT_EQ(text.FDefaultValue, QStringToAnsi(longest));
  EXPECT_EQ(Cell(0, 2), longest);

  Add(FlagUPID);
  // Adding does not move the selection, which is still on the text in row 0. The edit panel shows
  // the flag only after this.
  Select(1);
  auto& flag = Entry<TWizParBoolean>(1);
  EXPECT_TRUE(Shown("ExtPar_ValueCbo"));
  EXPECT_FALSE(Shown("ExtPar_ValueEdt"));
  auto* box = Find<QComboBox>("ExtPar_ValueCbo");
  ASSERT_EQ(box->count(), 2);
  const bool was = flag.FDefaultValue;
  // Item 0 stands for true and item 1 for false, so this picks the opposite of the present value:
  // a flag that was true gets index 1.
  Choose(was ? 1 : 0);
  EXPECT_EQ(flag.FDefaultValue, !was);
  EXPECT_EQ(flag.FTreeValue, !was);
  // The value before the choice is kept in FOldRuleValue.
  EXPECT_EQ(flag.FOldRuleValue, was);
  EXPECT_EQ(Cell(1, 2), box->currentText());

  Add(ChoiceUPID);
  Select(2);
  auto& choice = Entry<TWizParEnum>(2);
  EXPECT_TRUE(Shown("ExtPar_ValueCbo"));
  ASSERT_GE(box->count(), 2);
  EXPECT_EQ(Cell(2, 2), box->currentText());
  // Takes an item other than the current one, whichever the drive's default is, so the choice is a
  // real change.
  const int other = box->currentIndex() == 0 ? 1 : 0;
  const QString caption = box->itemText(other);
  Choose(other);
  EXPECT_EQ(Cell(2, 2), caption);
  EXPECT_EQ(choice.FTreeValue, choice.FDefaultValue);
  EXPECT_NE(choice.FDefaultValue, choice.FOldRuleValue);
  // A value that no offered child has: the number, nothing selected.
  choice.FDefaultValue = 777;
  Dialog->InitPageExtMCPar();
  EXPECT_EQ(Cell(2, 2), "777");
  EXPECT_EQ(box->currentIndex(), -1);
  KeepScreenshot(Dialog.get(), "MotorWizard_ExtendedParameterChoice");
}

// The captions of a flag normally come with its drive parameter. With that gone the box must still
// offer TRUE and FALSE, in that order, and store what is picked.
TEST_F(ExtendedAndSensorPagesTest, AFlagWithoutItsDriveParameterStoresThePlainChoice) {
  Open();
  Add(FlagUPID);
  auto& flag = Entry<TWizParBoolean>(0);
  flag.FTreeUPID = 65530;  // the drive parameter gone
  // All three values are set alike, so the check after Choose(1) cannot pass on a value that was
  // false before.
  flag.FDefaultValue = flag.FRuleValue = flag.FTreeValue = true;
  Dialog->InitPageExtMCPar();
  auto* box = Find<QComboBox>("ExtPar_ValueCbo");
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), "TRUE");
  EXPECT_EQ(box->itemText(1), "FALSE");
  EXPECT_EQ(box->currentText(), "TRUE");
  Choose(1);
  EXPECT_FALSE(flag.FDefaultValue);
  EXPECT_FALSE(flag.FTreeValue);
  EXPECT_EQ(Cell(0, 2), "FALSE");
}

// ---- Force and torque sensor ----

TEST_F(ExtendedAndSensorPagesTest, TheSensorPageShowsItsTextsAndLaysOutItsBlocks) {
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 5]");
  Show(1);
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Dialog->Sheet("tsForceAndTorqueSensSettings"));
  for (const auto& [label, key] :
       {std::pair{"InstalledSensLbl", u"MotWiz_InstalledSensor"}, std::pair{"SpeedLimiterLbl", u"MotWiz_SpeedLimiter"},
        std::pair{"QJ4Par1NameLbl", u"MotWiz_SpeedFilter"},
        std::pair{"ForceContrlInfoLbl", u"MotWiz_ForceControlInfo"}})
    EXPECT_EQ(TextOf(label), KeyText(key)) << label;
  EXPECT_EQ(Find<QComboBox>("InstalledSensorCmbBox")->count(), 2);
  // Protocol 0x80: the drive's measurand parameter says force (0).
  EXPECT_EQ(Find<QLineEdit>("QJ4Par4Edt")->text(), "-500");
  // The sign in this text depends on the measurand as well as on the direction: at direction 0
  // force gets the negative text and torque the positive one, as checked further down.
  EXPECT_EQ(TextOf("PosForceDirInfoLbl"), KeyText(u"MotWiz_NegativeForceInfo"));
  EXPECT_EQ(Find("SensorDirectionPaintBox")->property("PictureId").toInt(), 40005);
  for (const char* hidden : {"SensFiltSetLbl", "Radio5kHz", "Radio500Hz", "QJ8Par6NameLbl", "QJ8Par9Edt"})
    EXPECT_FALSE(Shown(hidden)) << hidden;
  for (const auto& [name, top] : ForceAndTorqueTops(1.0)) EXPECT_EQ(Find(name)->y(), top) << name;
  // The base is 210 and the step 30 at scale 1.0, so this label stands six steps down, at 390.
  EXPECT_EQ(Find("ForceContrlLbl")->y(), 210 + 6 * 30);
  EXPECT_EQ(Find("PosForceDirInfoLbl")->width(), 285);
  EXPECT_EQ(Find("SpeedLimitInfoLbl")->width(), 320);
  EXPECT_EQ(TextOf("WarnCountDirLbl"), KeyText(u"MotWiz_CountDirWarning_Force"));
  EXPECT_EQ(Find<QLabel>("WarnCountDirLbl")->palette().color(QPalette::WindowText), QColor(255, 140, 0));
  KeepScreenshot(Dialog.get(), "MotorWizard_ForceAndTorqueSensor");
  // At 1.5 the base is 315 and the step 45.
  const auto scaled = ForceAndTorqueTops(1.5);
  EXPECT_STREQ(scaled[0].first, "SpeedLimiterLbl");
  // 210 * 1.5 = 315 and 30 * 1.5 = 45, so base and step both grow with the scale.
  EXPECT_EQ(scaled[0].second, 315);
  EXPECT_EQ(scaled[1].second, 315 + 45);
  // The torque measurand: the ±10 V torque items.
  auto& measurand = dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("PhysicalMeasurand_Type"));
  // Only the rule value is changed, which is what the page goes by. The update call then has to
  // swap the fields, the info text and the warning's wording.
  measurand.FRuleValue = 1;
  Dialog->UpdateVisibiltyForceAndTorque();
  EXPECT_EQ(Find<QLineEdit>("QJ4Par4Edt")->text(), "-2");
  EXPECT_EQ(TextOf("PosForceDirInfoLbl"), KeyText(u"MotWiz_PositiveTorqueInfo"));
  EXPECT_EQ(TextOf("WarnCountDirLbl"), KeyText(u"MotWiz_CountDirWarning_Torque"));
  // The other direction: the image index's second picture.
  dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("SensorDirection")).FRuleValue = 1;
  Dialog->UpdateVisibiltyForceAndTorque();
  EXPECT_EQ(Find("SensorDirectionPaintBox")->property("PictureId").toInt(), 40006);
  EXPECT_EQ(TextOf("PosForceDirInfoLbl"), KeyText(u"MotWiz_NegativeTorqueInfo"));
}

TEST_F(ExtendedAndSensorPagesTest, TheWarningShowsWhenTheDirectionsDisagree) {
  Open(" [D /Name 'SameMoveAndForceDirection' /Type 'INTEGER' /Value 1]");
  Show(1);
  auto& sensor = dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("SensorDirection"));
  auto& motor = dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("MotSen_Count_Direction"));
  // All eight combinations. With same = 1 the warning shows when d and m differ, with same = 0
  // when they are equal: {1, 0, 1} and {0, 1, 1} both warn.
  const struct {
    int same, d, m;
    bool shown;
  } cases[] = {{1, 0, 0, false}, {1, 0, 1, true}, {1, 1, 0, true}, {1, 1, 1, false},
               {0, 0, 0, true},  {0, 0, 1, false}, {0, 1, 0, false}, {0, 1, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "s " << c.same << " d " << c.d << " m " << c.m);
    SetValue("SameMoveAndForceDirection", c.same);
    sensor.FRuleValue = c.d;
    motor.FRuleValue = c.m;
    Dialog->UpdateVisibiltyForceAndTorque();
    EXPECT_EQ(Shown("WarnCountDirLbl"), c.shown);
  }
  // Without an image index: actuator type 19 draws by the direction, another type nothing.
  SetValue("Actuator_Type", 19);
  for (const auto& [d, picture] : {std::pair{0, 40023}, std::pair{1, 40024}}) {
    sensor.FRuleValue = d;
    Dialog->UpdateVisibiltyForceAndTorque();
    EXPECT_TRUE(Shown("SensorDirectionPaintBox"));
    EXPECT_EQ(Find("SensorDirectionPaintBox")->property("PictureId").toInt(), picture);
  }
  // Hiding the picture is the expected result here and not an error, hence the check below that no
  // message came up.
  SetValue("Actuator_Type", 3);
  Dialog->UpdateVisibiltyForceAndTorque();
  EXPECT_FALSE(Shown("SensorDirectionPaintBox"));
  EXPECT_TRUE(Boxes.empty());
}

// Below protocol 80h the sensor kind is the wizard value's, where 2 counts as force (the
// wizard runs on protocols from 80h only: the talk service is told an older one).
TEST_F(ExtendedAndSensorPagesTest, BelowProtocol80hTheSensorKindIsTheWizardValues) {
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 5]");
  Manager->Device()->Sibling<TTalkService>("TalkService")->SetProtocolVersion(0x60);
  // Set to torque against the wizard value's 2, so the -500 below shows that the parameter is not
  // consulted on this protocol.
  dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("PhysicalMeasurand_Type")).FRuleValue = 1;
  Show(1);
  EXPECT_EQ(Find<QLineEdit>("QJ4Par4Edt")->text(), "-500");
  SetValue("PhysicalMeasurand_Type_QJ4", 1);
  dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("SensorDirection")).FRuleValue = 1;
  Dialog->UpdateVisibiltyForceAndTorque();
  EXPECT_EQ(Find<QLineEdit>("QJ4Par4Edt")->text(), "-2");
  EXPECT_EQ(TextOf("PosForceDirInfoLbl"), KeyText(u"MotWiz_NegativeTorqueInfo"));
}

TEST_F(ExtendedAndSensorPagesTest, AMissingMotorCountDirectionIsToldAndTheUpdateGoesOn) {
  // The empty last argument leaves MotSen_Count_Direction out of the definition.
  Open(" [D /Name 'Image_Index' /Type 'INTEGER' /Value 5]", {}, "");
  Show(1);
  // Showing the page has already posted the message once. It is delivered and cleared here, so
  // that only the next update's message is counted.
  QCoreApplication::sendPostedEvents();
  Boxes.clear();
  const bool before = Shown("WarnCountDirLbl");
  Dialog->UpdateVisibiltyForceAndTorque();
  EXPECT_TRUE(Boxes.empty());  // told once the update is done
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Boxes, std::vector<std::string>{"Missing MotSen_Count_Direction"});
  // Without the motor's direction the warning cannot be decided, so it stays as it was. The
  // picture checked next needs only the sensor's direction and is still drawn.
  EXPECT_EQ(Shown("WarnCountDirLbl"), before);
  EXPECT_EQ(Find("SensorDirectionPaintBox")->property("PictureId").toInt(), 40005);
}

TEST_F(ExtendedAndSensorPagesTest, TheFilterRadiosActOnlyWhileShown) {
  Open();
  Show(1);
  auto& mode = dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName("FIR_Filter_Mode"));
  const std::int64_t tree = mode.FTreeValue;
  Find<QRadioButton>("Radio500Hz")->click();
  EXPECT_EQ(mode.FRuleValue, tree);  // hidden: nothing
  // setChecked does not emit clicked, so the mode is then set by the direct call: the 500 Hz
  // button gives mode 3, and only the rule value takes it.
  Find<QRadioButton>("Radio500Hz")->setChecked(true);
  Dialog->SetFirFilterMode();
  EXPECT_EQ(mode.FRuleValue, 3);
  EXPECT_EQ(mode.FTreeValue, tree);
}

// ---- Generic motor ----

TEST_F(ExtendedAndSensorPagesTest, TheTorqueConstantGivesTheForceConstant) {
  Open();
  Show(2);
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Dialog->Sheet("tsGM_MotorSettings"));
  // 2 * pi * 0.5 / 0.01 = 314.159, where 0.01 is ExtSensor_Resolution2. It is the divisor, which
  // is why a resolution of 0 is refused below.
  EXPECT_NEAR(Dialog->ForceConstantCalc(0.5), 314.15927, 1e-9);
  auto* constant = Find<QComboBox>("ConstDropBox");
  constant->setCurrentIndex(1);
  emit constant->activated(1);
  Type(Find<QLineEdit>("GM_BEMF_Edt"), "0.5");
  const auto value = [this](const char* Name) {
    return dynamic_cast<const TWizValDouble&>(*Manager->GetWizValWithName(Name)).FValue;
  };
  EXPECT_DOUBLE_EQ(value("Torque_Constant"), 0.5);
  EXPECT_NEAR(NumberPar("Force_Constant").FRuleValue, 314.15927, 1e-9);
  EXPECT_NEAR(NumberPar("Force_Constant").FTreeValue, 314.15927, 1e-9);
  // A sensor resolution of 0: told, nothing stored.
  dynamic_cast<TWizValDouble&>(*Manager->GetWizValWithName("ExtSensor_Resolution2")).FValue = 0;
  Type(Find<QLineEdit>("GM_BEMF_Edt"), "0.7");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(value("Torque_Constant"), 0.5);
  // Back to a BEMF entry: the torque constant goes to 0.
  dynamic_cast<TWizValDouble&>(*Manager->GetWizValWithName("ExtSensor_Resolution2")).FValue = 0.01;
  constant->setCurrentIndex(0);
  emit constant->activated(0);
  Type(Find<QLineEdit>("GM_BEMF_Edt"), "3");
  EXPECT_DOUBLE_EQ(value("BEMFConstant"), 3);
  EXPECT_DOUBLE_EQ(value("Torque_Constant"), 0);
  // The resistance is taken in the window's units and the motor computed anew.
  Boxes.clear();
  Type(Find<QLineEdit>("GM_Res_Edt"), "4");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_DOUBLE_EQ(value("PhasePhase_Resistance"), 4);
  // The coil's resistance is half of the one entered between two phases: 4 gives 2.
  EXPECT_DOUBLE_EQ(NumberPar("Coil_Resistance").FRuleValue, 2);
  // Text that is no number leaves the stored 4 untouched.
  Type(Find<QLineEdit>("GM_Res_Edt"), "four");
  EXPECT_DOUBLE_EQ(value("PhasePhase_Resistance"), 4);
}

// A run begun online whose drive has gone offline is refused the defaulting, with the
// reason. Offline: no question while every MC parameter holds its default; a No changes
// nothing, a Yes defaults them and the window shows metric units.
TEST_F(ExtendedAndSensorPagesTest, DefaultingIsAskedOnlyWhenADefaultDiffers) {
  Open();
  Manager->Device()->SetDeviceType(dtOffline);
  TParameterService& service = *Manager->ParameterService();
  // Makes sure there is something to default. Otherwise the refusal below could not be told from a
  // case with nothing to do.
  ASSERT_FALSE(service.AreAllDefaultValues(2));
  Answer = mrYes;
  Dialog->DefaultParameter();
  EXPECT_EQ(Boxes, std::vector<std::string>{"The drive of the motor wizard is not online any more. The motor wizard "
                                            "cannot write to it."});
  EXPECT_FALSE(service.AreAllDefaultValues(2));
  // A run begun offline.
  ASSERT_TRUE(Init(Manager->Device()));
  Manager->FInitializing = false;
  Boxes.clear();
  service.DefaultParameterOffline(0x1F);
  Dialog->DefaultParameter();
  EXPECT_TRUE(Boxes.empty());
  service.FindParameter(4096)->SetIntValue(usSI, 1);
  // Takes the value just set over from each node's temporary copy to its data, so that one
  // parameter now differs from its default.
  service.ForEachParameter([](TParameter* Node, bool&) { Node->CopyTempToData(); });
  // Set away from metric, so that the switch after Yes can be seen and No can be shown to leave it
  // alone.
  Dialog->LocalUnitSystem = usSI;
  Answer = mrNo;
  Dialog->DefaultParameter();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], WideToUtf8(GetInfoSysText(u"Default_Before_ChangeActuator")));
  EXPECT_FALSE(service.AreAllDefaultValues(2));
  EXPECT_EQ(Dialog->LocalUnitSystem, usSI);
  Answer = mrYes;
  Dialog->DefaultParameter();
  // Boxes still holds the question answered with No, so two means that exactly one more was asked.
  EXPECT_EQ(Boxes.size(), 2u);
  EXPECT_TRUE(service.AreAllDefaultValues(2));
  EXPECT_EQ(Dialog->LocalUnitSystem, usMetric);
}

}  // namespace

// The sensor page and the defaulting question look their texts up by key. Only the keys listed
// here are checked, so a key added to the page belongs in this list too.
TEST(MotorWizardSensorTexts, EveryKeyOfTheSensorPageAndTheDefaultingQuestionHasAnEnglishText) {
  TLanguageManager table;
  table.InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  const std::u16string keys[] = {
      u"MotWiz_InstalledSensor", u"MotWiz_SensInfo1", u"MotWiz_SensSettings", u"MotWiz_SensDir", u"MotWiz_0V",
      u"MotWiz_10V", u"MotWiz_MinimumForce", u"MotWiz_MaximumForce", u"MotWiz_MinimumTorque",
      u"MotWiz_MaximumTorque", u"MotWiz_SpeedLimiter", u"MotWiz_SpeedLimitInfo", u"MotWiz_SpeedLimit",
      u"MotWiz_AdvancedSettings", u"MotWiz_FirFilterMode", u"MotWiz_ForceControlSettings", u"MotWiz_SpeedFilter",
      u"MotWiz_AccFilterTime", u"MotWiz_ForceControlInfo", u"MotWiz_CountDirWarning_Force",
      u"MotWiz_CountDirWarning_Torque", u"MotWiz_PositiveTorqueInfo", u"MotWiz_NegativeTorqueInfo",
      u"MotWiz_PositiveForceInfo", u"MotWiz_NegativeForceInfo", u"Default_Before_ChangeActuator"};
  for (const auto& key : keys) EXPECT_FALSE(table.Get(key, u"English").empty()) << WideToUtf8(key);
}

// The limit is decimal 80: 79 still waits 60 ticks, and 80 is the first to wait 240.
TEST(MotorWizardDefaults, TheWaitIsLongerFromProtocol80On) {
  const std::pair<std::uint8_t, int> cases[] = {{0, 60}, {79, 60}, {80, 240}, {0x80, 240}, {0x90, 240}};
  // The cast makes a failure print the protocol as a number, since a std::uint8_t would be printed
  // as a character.
  for (const auto& [protocol, ticks] : cases) EXPECT_EQ(DefaultsWaitTicks(protocol), ticks) << int(protocol);
}
