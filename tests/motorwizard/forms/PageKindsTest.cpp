// The thermal, unit, EnDat, gearbox, drive settings, position controller, load and
// inertia pages and the linear-rotary and series B actuator pages, offscreen on a run of
// the engine against drivesim: what each shows, hides and enables, its pictures and
// drawing ids, its error and warning marks, and the gearbox ratio in both directions.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "Screenshots.h"
#include "WizardWindowFixture.h"
#include "motorwizard/forms/LoadPages.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "motorwizard/forms/ThermalAndGearPages.h"
#include "parameters/units/UnitService.h"
#include "platform/NumberText.h"
#include "runtime/settings/Translations.h"

using namespace vt;

namespace {

// Builds one ENUM item of the definition text. Each value v is captioned "V" plus its number, so a
// label that takes its name from a choice can be checked as "V0" or "V1".
std::string Enum(const std::string& Name, int UPID, std::initializer_list<int> Values, int Default) {
  std::string items;
  for (int v : Values)
    items += " [D /Value " + std::to_string(v) + " /Caption 'V" + std::to_string(v) + "' /OnSelect [A]]";
  return " [D /Name '" + Name + "' /TreeUPID " + std::to_string(UPID) + " /Type 'ENUM' /DefValue " +
         std::to_string(Default) + " /Caption '" + Name + "' /ENumDef [A" + items + "]]";
}

// Builds one DOUBLE item. The default goes into both default fields, and a caller that gives no
// range gets plus and minus 1e9, wide enough not to matter to these pages.
std::string Double(const std::string& Name, int UPID, double Default, double Min = -1e9, double Max = 1e9) {
  // Writes a number so that it still reads as a floating-point one: 20000 becomes "20000.0", while
  // a text that already has a point or an exponent stays as it is, since ".0" behind an exponent
  // would spoil it.
  const auto text = [](double v) {
    return FloatToStr(v).find_first_of(".E") == std::string::npos ? FloatToStr(v) + ".0" : FloatToStr(v);
  };
  return " [D /Name '" + Name + "' /TreeUPID " + std::to_string(UPID) + " /Type 'DOUBLE' /DefValue " + text(Default) +
         " /DefValueIfNotInTree " + text(Default) + " /MinValue " + text(Min) + " /MaxValue " + text(Max) +
         " /Caption '" + Name + "']";
}

std::string Boolean(const std::string& Name, int UPID) {
  return " [D /Name '" + Name + "' /TreeUPID " + std::to_string(UPID) + " /Type 'BOOLEAN' /DefValue #0 /Caption '" +
         Name + "']";
}

// Every wizard item these pages read; Leave: those the file lacks, by name with spaces
// between. A choice offers its
// items only on a parameter the drive has.
std::string Definition(int Page, const std::string& MoreValues, const std::string& Leave) {
  std::string pars;
  // Each name stands beside its text so that Leave can be matched without reading the text. The
  // ranges given here matter to later tests: MovedPart_Length may not go below 0.01, and
  // HomeConf_SliderHomePosition spans -0.01 to 0.04.
  const std::pair<std::string, std::string> items[] = {
      {"Wizard_Executed", Enum("Wizard_Executed", 6253, {0, 1}, 1)},
      {"MotSen_Count_Direction", Enum("MotSen_Count_Direction", 4116, {0, 1}, 1)},
      {"StatorSubType", Enum("StatorSubType", 4142, {1, 2}, 1)},
      {"MovedPart_Length", Double("MovedPart_Length", 65207, 0.05, 0.01, 1.0)},
      {"HomeConf_SliderHomePosition", Double("HomeConf_SliderHomePosition", 65208, 0.0, -0.01, 0.04)},
      {"Unit_Display_Mode", Enum("Unit_Display_Mode", 65209, {0, 1}, 0)},
      {"Endat_CountDirection", Enum("Endat_CountDirection", 65210, {0, 1}, 0)},
      {"Endat_FullTurnLength", Double("Endat_FullTurnLength", 65211, 20000.0)},
      {"GearLoadFactor", Double("GearLoadFactor", 65212, 1.0)},
      {"GearMotorFactor", Double("GearMotorFactor", 65213, 1.0)},
      {"GearPIDonLoadSide", Boolean("GearPIDonLoadSide", 65214)},
      {"TempModelPar_EnvironmentTemp", Double("TempModelPar_EnvironmentTemp", 65215, 40.0)},
      // As the bundled files have it: no caption of its own.
      {"TempModelPar_RWOutHousing",
       " [D /Name 'TempModelPar_RWOutHousing' /TreeUPID 65300 /Type 'DOUBLE' /DefValue 0.0]"},
      {"DriveName", " [D /Name 'DriveName' /TreeUPID 65216 /Type 'STRING' /DefValue 'Axis' /MaxSize 16]"},
      {"PlugAndPlay", Enum("PlugAndPlay", 122, {0, 1}, 0)},
      {"Motor_Power_Supply", Enum("Motor_Power_Supply", 123, {24, 48}, 48)},
      {"RegRes_Mode", Enum("RegRes_Mode", 4129, {0, 1, 2}, 1)},
      {"RegRes_Type", Enum("RegRes_Type", 4114, {0, 1}, 0)},
      {"RegRes_TurnOn_Voltage", Double("RegRes_TurnOn_Voltage", 65221, 60.0)},
      {"RegRes_TurnOff_Voltage", Double("RegRes_TurnOff_Voltage", 65222, 55.0)},
      {"BrakeMode_OperationEnabled", Boolean("BrakeMode_OperationEnabled", 65223)},
      {"BrakeMode_Abort", Boolean("BrakeMode_Abort", 65224)},
      {"BrakeMode_QuickStop", Boolean("BrakeMode_QuickStop", 65225)},
      {"BrakeSettings_ApplyDelay", Double("BrakeSettings_ApplyDelay", 65226, 0.01)},
      {"BrakeSettings_ReleaseDelay", Double("BrakeSettings_ReleaseDelay", 65227, 0.01)},
      {"P_Gain_SetA", Double("P_Gain_SetA", 65228, 1.0)},
      {"D_Gain_SetA", Double("D_Gain_SetA", 65229, 1.0)},
      {"I_Gain_SetA", Double("I_Gain_SetA", 65230, 1.0)},
      {"NoiseDeadBandSetA", Double("NoiseDeadBandSetA", 4113, 1e-7, 0.0, 1.0)},
      {"ExtSensor_Type", Enum("ExtSensor_Type", 4132, {0, 1, 2}, 0)},
      {"ExtSensor_Resolution", Double("ExtSensor_Resolution", 65232, 1e-6)},
      {"Move_Part", Enum("Move_Part", 4128, {0, 1}, 0)},
      {"Orientation", Double("Orientation", 65234, 0.0, -90.0, 90.0)},
      {"Force_Direction", Enum("Force_Direction", 4130, {0, 1}, 0)},
      {"Additional_Mass", Double("Additional_Mass", 65236, 0.0)},
      {"Viscous_Friction", Double("Viscous_Friction", 65237, 0.0)},
      {"Dry_Friction", Double("Dry_Friction", 65238, 0.0)},
      {"Constant_Force", Double("Constant_Force", 65239, 0.0)},
  };
  // Both sides get a space at each end, so only a whole name matches: leaving out "P_Gain_SetA"
  // does not touch an item whose name merely contains it. An empty Leave becomes two spaces, which
  // match no name, and all items stay.
  for (const auto& [name, text] : items)
    if ((" " + Leave + " ").find(" " + name + " ") == std::string::npos) pars += text;
  // Actuator_Type is always there as an integer value, so Set can switch the family in any test,
  // and the mass of 0.25 is what the load page shows as the motor's. Page 2 always follows the
  // page under test.
  return "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 0]"
         " [D /Name 'TotalMoved_Motor_Mass' /Type 'DOUBLE' /Value 0.25]" +
         MoreValues + "] /MCParameters [A" + pars + "] /WizardPages [A [D /PageID " + std::to_string(Page) +
         " /PageInfo [A]] [D /PageID 2 /PageInfo [A]]]";
}

// Opens the wizard window on a single page and gives the tests short ways to change items and look
// at controls. A test calls Open first, then Set and Show as often as it needs. To open a second
// page it resets Dialog and then Sim, in that order, before it calls Open again.
class PageKindsTest : public WizardWindowFixture {
 protected:
  // The window on page Page of a file with MoreValues and without Leave.
  // Added: parameters (UPID, permission) the drive and its description get.
  void Open(int Page, const std::string& MoreValues = "", const std::string& Leave = "",
            std::vector<std::pair<int, int>> Added = {}) {
    // The simulated drive gets 1330 and 1331 in every test, and each added parameter in the same
    // form. The permission is not used here: it belongs to the drive's description, which the
    // firmware copy below carries.
    std::vector<std::string> Drive = {"--parameter=1330,2,4,7", "--parameter=1331,2,4,0"};
    for (const auto& [upid, permission] : Added) Drive.push_back("--parameter=" + std::to_string(upid) + ",2,4,1");
    // The added parameters also have to be in the firmware description, or the wizard would have
    // no caption and no permission for them. The callback edits the text of each copied file, and
    // one without an entry for 1330 is left as it was.
    CopyFirmware([&Added](const std::string&, std::string& Contents) {
      const auto at = Contents.find("  [R [D:UInt16 /UPID 1330 ");
      if (at == std::string::npos) return;
      // Every entry goes in at the same offset, right before the one for 1330. The offset stays
      // valid because nothing ahead of it changes, and with two additions the later one ends up
      // first.
      for (const auto& [upid, permission] : Added) {
        const std::string u = std::to_string(upid), p = std::to_string(permission);
        Contents.insert(at, "  [R [D:UInt16 /UPID " + u + " /Level 3 /Caption 'Added' /Permission " + p +
                                " /AddrUsage 4 /UseVFlag '' /UUID 4 /MinValue 0 /MaxValue 65535 /DefValue 0"
                                " /DisplayMode 'DEC']\r\n     [A " + u + " 3 'Added' " + p +
                                " 4 '' 4 0 65535 0 'DEC']]\r\n");
      }
    });
    // The simulator, the dialog, the view and the definition file are all in place before Init
    // logs in and starts the run. A failed ASSERT here leaves only Open, not the test that called
    // it.
    Sim = std::make_unique<drivesim::TDriveSim>(DriveOptions("motor", Drive));
    Dialog = std::make_unique<TMotorWizardDialog>(*Manager);
    Manager->SetView(Dialog.get());
    WriteDefinition("Motors_7\\motor.adf", Definition(Page, MoreValues, Leave), 33, 0, 5);
    ASSERT_TRUE(Init(Login(*Sim)));
    Dialog->show();
    // The catalogue turns the page number into the name of its sheet. It is kept because Sheet,
    // and through it Find, Shown and Property, look the page up by that name.
    SheetName = Manager->GetCatalogPage(Page)->FSheetName;
  }
  // Writes an item's value straight into the wizard's data, past the controls and their handlers,
  // so a test calls Show afterwards to bring the page up to date. The name is tried as a double
  // parameter, then as a choice, then as an integer value. A name that is missing or of another
  // kind gives a null cast each time and ends in FAIL.
  void Set(const char* Name, double Value) {
    if (auto* number = dynamic_cast<TWizParOf<double>*>(Manager->GetWizParWithName(Name)))
      number->FRuleValue = number->FTreeValue = Value;
    else if (auto* choice = dynamic_cast<TWizParEnum*>(Manager->GetWizParWithName(Name)))
      choice->FRuleValue = choice->FTreeValue = static_cast<std::int64_t>(Value);
    else if (auto* integer = dynamic_cast<TWizValInteger*>(Manager->GetWizValWithName(Name)))
      integer->FValue = static_cast<std::int32_t>(Value);
    else
      FAIL() << Name;
  }
  void Show() { Dialog->UpdateAll(); }
  QWidget* Sheet() const { return Dialog->Sheet(SheetName); }
  // Looks a control up by type and object name together, so a label asked for as a QLineEdit is
  // not found. A miss fails the test but still returns null, which Shown checks before it goes on.
  template <class T = QWidget>
  T* Find(const char* Name) const {
    T* control = Sheet()->findChild<T*>(Name);
    EXPECT_TRUE(control) << Name;
    return control;
  }
  // isVisibleTo asks whether the control would show if its sheet did. The answer therefore depends
  // on what the page hid, not on whether the window or the sheet is on screen at the moment.
  bool Shown(const char* Name) const { return Find(Name) && Find(Name)->isVisibleTo(Sheet()); }
  // Reads a number that the page left on a picture control as a dynamic property. A property that
  // was never set reads as 0, so an expected -1 or 9999 proves that the page wrote it.
  int Property(const char* Name, const char* Property) const { return Find(Name)->property(Property).toInt(); }

  std::unique_ptr<drivesim::TDriveSim> Sim;
  AnsiString SheetName;
};

// ---- Gearbox ----

TEST(GearRatio, SmallestWholeFactors) {
  // i is motor over load. 0.3333333 gives 1 and 3 because three times it is 0.9999999, close
  // enough to 1. Zero keeps a load of 1, and the sign goes to the motor factor: -1.5 is -3 to 2.
  const struct {
    double i, motor, load;
  } cases[] = {{2.5, 5, 2}, {0.3333333, 1, 3}, {0, 0, 1}, {4, 4, 1}, {-1.5, -3, 2}};
  for (const auto& c : cases) {
    const auto factors = FindGearRatio(c.i);
    // The ASSERT stops the test before an empty result is dereferenced in the next two lines.
    ASSERT_TRUE(factors) << c.i;
    EXPECT_EQ(factors->Motor, c.motor) << c.i;
    EXPECT_EQ(factors->Load, c.load) << c.i;
  }
  // No number, or one whose multiples leave 64 bits: no factors at all.
  for (double i : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e15})
    EXPECT_FALSE(FindGearRatio(i)) << i;
  // The drawing depends only on which factor is larger: 100000 for the motor's, 100001 for the
  // load's, 100002 for equal ones. The factors need not be whole, as 2.5 to 2 shows.
  EXPECT_EQ(GearDrawingId(3, 1), 100000);
  EXPECT_EQ(GearDrawingId(1, 3), 100001);
  EXPECT_EQ(GearDrawingId(2, 2), 100002);
  EXPECT_EQ(GearDrawingId(2.5, 2), 100000);
}

// The smallest factors of ratios a user types, up to seven decimals and either sign, as
// exact decimal arithmetic finds them: n·digits within 10^(decimals-5) of a multiple of
// 10^decimals. Many lie exactly at the tolerance (81.81801: 41799, not the 58201 that the
// binary rounding of i let through first).
TEST(GearRatio, TheSmallestFactorsOfTheTypedDecimals) {
  // The reference answer, in integers only, for the ratio Digits / 10^Decimals. It tries load
  // factors n upwards and stops at the first whose product is near enough to a whole motor factor.
  // For 2.5, Digits is 25 and scale 10: n = 1 leaves a rest of 5, n = 2 gives 50 with no rest, so
  // the factors are 5 and 2.
  const auto exact = [](std::int64_t Digits, int Decimals) -> std::optional<TGearFactors> {
    std::int64_t scale = 1;
    for (int d = 0; d < Decimals; ++d) scale *= 10;
    // This is 0.00001 in units of the last decimal: 1 for five decimals, 100 for seven. With fewer
    // than five it would be less than one unit, so only an exact multiple counts.
    const std::int64_t tolerance = Decimals >= 5 ? scale / 100000 : 0;
    // With up to five decimals, n = scale always gives an exact multiple, so the search ends by
    // 100000 at the latest.
    for (std::int64_t n = 1; n <= 100001; ++n) {
      const std::int64_t product = n * Digits;
      // Rounds down for negative products too, where plain division would round towards zero. For
      // -17 and a scale of 100000, (17 + 99999) / 100000 is 1, so below is -1 and the rest is
      // 99983. Without this the rest could be negative and would pass the tolerance test at once.
      const std::int64_t below = product >= 0 ? product / scale : -((-product + scale - 1) / scale);
      const std::int64_t rest = product - below * scale;  // 0 to scale - 1
      if (rest <= tolerance) return TGearFactors{static_cast<double>(below), static_cast<double>(n)};
      // The product lies just under the next whole number, so that one is the motor factor. For
      // 0.3333333, n = 3 gives 9999999: below is 0, the rest is 1 short of the scale, and the
      // result is 1 to 3.
      if (scale - rest <= tolerance) return TGearFactors{static_cast<double>(below + 1), static_cast<double>(n)};
    }
    return std::nullopt;
  };
  // Fractions below 2^-12 (and above the tolerance) begin with a quotient beyond 64 bits.
  std::vector<std::pair<std::int64_t, int>> ratios{{-8181801, 5}, {1, 5}, {99999, 5}, {3333333, 7}, {2, 5},
                                                   {-17, 5}, {123, 6}, {2441, 7}, {1, 4}, {-3, 4}};
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same 300 ratios in
  // each run, so a failure can be repeated.
  unsigned seed = 7;
  for (int k = 0; k < 300; ++k) {
    seed = seed * 1103515245 + 12345;
    // One to seven decimals. They come from the upper bits because the lowest bits of such a
    // generator repeat after a few steps.
    const int decimals = 1 + static_cast<int>((seed >> 16) % 7);
    seed = seed * 1103515245 + 12345;
    // Digits run from -1000000 to 1000000, so the ratio lies within 100000 either way at one
    // decimal and within 0.1 at seven.
    ratios.emplace_back(static_cast<std::int64_t>((seed >> 4) % 2000001) - 1000000, decimals);
  }
  for (const auto& [digits, decimals] : ratios) {
    // FindGearRatio gets the rounded binary number, as it would from a typed text, while the
    // reference works on the decimal digits. That difference shows at the edge of the tolerance:
    // 0.99999 is exactly 0.00001 short of 1 and must still give 1 to 1.
    const double i = static_cast<double>(digits) / std::pow(10.0, decimals);
    const auto expected = exact(digits, decimals), found = FindGearRatio(i);
    ASSERT_EQ(found.has_value(), expected.has_value()) << i;
    if (!found) continue;
    EXPECT_EQ(found->Motor, expected->Motor) << i;
    EXPECT_EQ(found->Load, expected->Load) << i;
  }
}

TEST_F(PageKindsTest, GearboxRatioAndFactorsFollowEachOther) {
  Open(29);
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Sheet());
  EXPECT_EQ(Find<QRadioButton>("Radio_i")->text(), "Enter ratio i");
  // The page opens with the factors as the input. The radio button swaps the two sides, so only
  // one of them can be edited at a time.
  EXPECT_FALSE(Find("I_EdtBox")->isEnabled());
  Find<QRadioButton>("Radio_i")->click();
  EXPECT_TRUE(Find("I_EdtBox")->isEnabled());
  EXPECT_FALSE(Find("MotorRatioEdtBox")->isEnabled());
  auto* ratio = Find<QLineEdit>("I_EdtBox");
  auto* motor = Find<QLineEdit>("MotorRatioEdtBox");
  auto* load = Find<QLineEdit>("LoadRatioEdtBox");
  const struct {
    const char* i;
    const char *motor, *load;
    int drawing;
  } ratios[] = {{"2.5", "5", "2", 100000}, {"0.3333333", "1", "3", 100001}, {"0", "0", "1", 100001}};
  for (const auto& c : ratios) {
    // In Qt, setText emits textChanged just as typing does, so the page's handlers run at once and
    // no Show is needed here.
    ratio->setText(c.i);
    EXPECT_EQ(motor->text(), c.motor) << c.i;
    EXPECT_EQ(load->text(), c.load) << c.i;
    // The factors written by the ratio leave the ratio as typed.
    EXPECT_EQ(ratio->text(), c.i);
    EXPECT_EQ(Property("GearPaintBox", "PictureId"), c.drawing) << c.i;
  }
  // A text that is no number brings up one message and leaves the factors alone: the motor box
  // still reads 0, as after the last ratio.
  ratio->setText("x");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes.back(), "Error not correct value");
  EXPECT_EQ(motor->text(), "0");
  // The factors typed: a load below a thousandth is one thousandth.
  motor->setText("1");
  // Taken as typed, 1 / 0.0004 would be 2500. The load is raised to 0.001, which gives 1000.
  load->setText("0.0004");
  EXPECT_EQ(ratio->text(), "1000");
  // The raised load now stands in its box and counts in the next change too: 2 / 0.001 is 2000.
  motor->setText("2");
  EXPECT_EQ(load->text(), "0.001");
  EXPECT_EQ(ratio->text(), "2000");
  load->setText("3");
  motor->setText("3");
  EXPECT_EQ(ratio->text(), "1");
  EXPECT_EQ(Property("GearPaintBox", "PictureId"), 100002);
  // The factor boxes have a message of their own, worded differently from the ratio's, so the text
  // tells which side refused the input.
  motor->setText("y");
  EXPECT_EQ(Boxes.back(), "Error Value not correct");
  KeepScreenshot(Dialog.get(), "MotorWizard_Gearbox");
}

// ---- Units, thermal model, EnDat ----

TEST_F(PageKindsTest, UnitChoiceSetsTheDevicesUnitSystem) {
  Open(25);
  TUnitService& units = *Manager->UnitService();
  // Starts from a known system. In the list below, choice 0 comes right after 10, so that its
  // metric result is a real change back from imperial.
  units.SetUnitSystem(usMetric);
  const struct {
    int choice;
    TUnitSystem system;
  } choices[] = {{2, usMetric}, {1, usRotDegree}, {4, usRotUmin}, {9, usSI}, {10, usImperial}, {0, usMetric}};
  for (const auto& c : choices) {
    Dialog->SetUnitSystem(c.choice);
    EXPECT_EQ(units.GetUnitSystem(), c.system) << c.choice;
  }
  EXPECT_EQ(Find<QLabel>("Unit_explan_rot")->text(), ToQString(GetInfoSysText(u"MotWiz_UnitRotary")));
  KeepScreenshot(Dialog.get(), "MotorWizard_Units");
  // Cancel, as a run that does not finish, puts back the unit system of the drive's
  // choice when the window opened (linear: metric).
  Dialog->SetUnitSystem(10);
  ASSERT_TRUE(Dialog->UnitChangeFlag);
  ASSERT_EQ(Dialog->OldUnitValue, 0);
  Dialog->BtCancel->click();
  EXPECT_EQ(units.GetUnitSystem(), usMetric);
  EXPECT_FALSE(Dialog->isVisible());
}

TEST_F(PageKindsTest, ClosingAfterTheDeviceFreedItsUnitServiceWritesNothing) {
  Open(25);
  // With the flag set, closing the window would normally restore the old unit system. That is the
  // path that now has to cope without a service.
  ASSERT_TRUE(Dialog->UnitChangeFlag);
  Manager->Device()->FreeServices();
  EXPECT_EQ(Manager->UnitService(), nullptr);
  // Differs from the drive's choice of 0, so there is something to restore when the window closes.
  Dialog->OldUnitValue = 1;
  Dialog->reject();
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(PageKindsTest, ThermalModelAndEnDatPages) {
  Open(24);
  EXPECT_EQ(Find<QLineEdit>("EnvironmentTempEdt")->text(), "40");
  EXPECT_FALSE(Find("ErrorTempEdt")->isEnabled());  // the file has no "Error_Temp"
  EXPECT_FALSE(Find<QLabel>("TemperatureModel_Warning_Lbl")->text().isEmpty());
  KeepScreenshot(Dialog.get(), "MotorWizard_Thermal");
  // The window goes first and then the drive it talks to. Open then builds both anew for the other
  // page.
  Dialog.reset();
  Sim.reset();
  Open(28);
  Dialog->LocalUnitSystem = usMetric;
  Show();
  // In the metric system one millimetre is 10000 of the item's units: the default of 20000 shows
  // as 2, and the 3 typed below is stored as 30000.
  EXPECT_EQ(Find<QLineEdit>("FullTurnLengthEdt")->text(), "2");
  EXPECT_TRUE(Shown("Endat_mm_Lbl"));
  EXPECT_FALSE(Shown("EndatTickLbl"));
  Find<QLineEdit>("FullTurnLengthEdt")->setText("3");
  // setText does not emit editingFinished, which Qt sends only on Return or when the focus leaves
  // the box. The test emits it by hand to have the value taken over.
  emit Find<QLineEdit>("FullTurnLengthEdt")->editingFinished();
  EXPECT_EQ(dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName("Endat_FullTurnLength")).FRuleValue, 30000);
  Dialog->LocalUnitSystem = usRotDegree;
  Show();
  EXPECT_TRUE(Shown("EndatTickLbl"));
  EXPECT_FALSE(Shown("Endat_mm_Lbl"));
  KeepScreenshot(Dialog.get(), "MotorWizard_EnDat");
}

// A row whose item the file gives no caption is named by the drive parameter it stands
// for; without that either its label stays empty: never the item's internal name, never
// a lone colon.
TEST_F(PageKindsTest, RowsWithoutACaptionShowTheDriveParametersOrNone) {
  // Here the drive does have 65300, the number behind the row's item, so the row takes that
  // parameter's caption, "Added". The second run below lacks it and gets an empty label.
  Open(24, "", "", {{65300, 85}});
  EXPECT_EQ(Find<QLabel>("R_Sensor_Housing_EdtLabel")->text(), "Added");
  Dialog.reset();
  Sim.reset();
  Open(24);
  EXPECT_EQ(Find<QLabel>("R_Sensor_Housing_EdtLabel")->text(), "");
  for (QLabel* label : Sheet()->findChildren<QLabel*>())
    EXPECT_NE(label->text(), ":") << label->objectName().toStdString();
}

// ---- Drive settings and position controller ----

TEST_F(PageKindsTest, DriveSettingsShowWhatTheFileAndDriveHave) {
  // This drive has neither 112 nor 4124, and the definition has no item for the switch-on brake
  // box. Each of these leaves its control out, while the items that are present fill theirs.
  Open(19);
  EXPECT_EQ(Find<QLineEdit>("DriveNameEdit")->text(), "Axis");
  EXPECT_TRUE(Find<QPlainTextEdit>("PlugAndPlayMemo")->toPlainText().startsWith(
      ToQString(GetInfoSysText(u"PlugAndPlay_1"))));
  // The drive has no parameter 112: plug and play is no choice of this user.
  EXPECT_FALSE(Shown("PlugAndPlayCbo"));
  EXPECT_TRUE(Shown("MotorSupplyVoltageCbo"));
  // No 4124: the other resistor combo in its place.
  EXPECT_FALSE(Shown("RegenerationResistorTypeCbo"));
  EXPECT_TRUE(Shown("RegenerationResistorAltTypeCbo"));
  // Only mode 2 has voltages to set. The order hides the rows, shows them and hides them again, so
  // a row left over from mode 2 would be noticed.
  const struct {
    int mode;
    bool voltages;
  } modes[] = {{1, false}, {2, true}, {0, false}};
  for (const auto& c : modes) {
    Set("RegRes_Mode", c.mode);
    Show();
    EXPECT_EQ(Shown("RegRes_TurnOn_Edit"), c.voltages) << c.mode;
    EXPECT_EQ(Shown("RegRes_TurnOff_Name"), c.voltages) << c.mode;
  }
  EXPECT_TRUE(Shown("BrakeMode_Abort_Chk"));
  EXPECT_FALSE(Shown("BrakeMode_SwitchOn_Chk"));
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  KeepScreenshot(Dialog.get(), "MotorWizard_DriveSettings");
}

TEST_F(PageKindsTest, DriveSettingsWithoutQuickStopOrPlugAndPlay) {
  // Without the quick-stop item the brake rows disappear as a group, although the file still has
  // the abort and delay items. With 4124 on the drive, the two resistor combos change places
  // compared with the test before.
  Open(19, "", "BrakeMode_QuickStop", {{4124, 85}});
  EXPECT_FALSE(Shown("BrakeMode_Abort_Chk"));
  EXPECT_FALSE(Shown("BrakeSettings_ApplyDelayEdt"));
  EXPECT_TRUE(Shown("RegenerationResistorTypeCbo"));
  EXPECT_FALSE(Shown("RegenerationResistorAltTypeCbo"));
  Dialog.reset();
  Sim.reset();
  // The counterpart to a drive without 112: the parameter is there with full rights, but the file
  // lacks the item. Both are needed for the plug and play rows.
  Open(19, "", "PlugAndPlay", {{112, 255}});
  EXPECT_FALSE(Shown("PlugAndPlayCbo"));
  EXPECT_FALSE(Shown("PlugAndPlayMemo"));
}

TEST_F(PageKindsTest, PlugAndPlayByTheUsersRightsOnTheDrivesParameter) {
  // 0 hides the choice and its text, 85 shows the choice without letting the user change it, and
  // 255 allows both. The enabled state is also checked where the combo is hidden.
  const struct {
    int permission;
    bool shown, enabled;
  } rights[] = {{0, false, false}, {85, true, false}, {255, true, true}};
  for (const auto& c : rights) {
    SCOPED_TRACE(c.permission);
    Open(19, "", "", {{112, c.permission}});
    EXPECT_EQ(Shown("PlugAndPlayCbo"), c.shown);
    EXPECT_EQ(Shown("PlugAndPlayMemo"), c.shown);
    EXPECT_EQ(Find("PlugAndPlayCbo")->isEnabled(), c.enabled);
    Dialog.reset();
    Sim.reset();
  }
}

TEST_F(PageKindsTest, PresetsOnlyForTheFamiliesThatHaveThem) {
  // Soft and stiff values are both in the file, so whatever is hidden below is hidden because of
  // the family alone.
  Open(5, " [D /Name 'P_GainSoft' /Type 'DOUBLE' /Value 0.5] [D /Name 'P_GainStiff' /Type 'DOUBLE' /Value 2.0]");
  for (int type : {6, 11, 13, 14, 15, 18, 20}) {
    Set("Actuator_Type", type);
    Show();
    EXPECT_FALSE(Shown("SoftBtn")) << type;
    EXPECT_FALSE(Shown("FF_Stiff_Info")) << type;
    EXPECT_FALSE(Shown("NoiseFilterChkBox")) << type;
  }
  // These come after the families without presets, so the page also has to bring back what it hid
  // before.
  for (int type : {0, 5, 12, 33}) {
    Set("Actuator_Type", type);
    Show();
    EXPECT_TRUE(Shown("StiffBtn")) << type;
    EXPECT_TRUE(Shown("NoiseFilterChkBox")) << type;
  }
  EXPECT_TRUE(Find<QLabel>("FF_Soft_Info")->text().startsWith("(P="))
      << Find<QLabel>("FF_Soft_Info")->text().toStdString();
  EXPECT_NE(Find<QLabel>("FF_Soft_Info")->text(), Find<QLabel>("FF_Stiff_Info")->text());
  KeepScreenshot(Dialog.get(), "MotorWizard_PositionController");
}

// A preset whose gains the file lacks, and a noise filter without its dead band, are left
// out: their buttons would set nothing, their texts show only zeros, the filter's caption
// stand with nothing after it.
TEST_F(PageKindsTest, ControllerPageLeavesOutWhatTheFileLacks) {
  Open(5, " [D /Name 'P_GainStiff' /Type 'DOUBLE' /Value 2.0]", "NoiseDeadBandSetA");
  EXPECT_TRUE(Shown("DefaultBtn"));
  EXPECT_EQ(Find<QLabel>("FF_Default_Info")->text(), "(P=1, D=1, I=1)");
  EXPECT_TRUE(Shown("StiffBtn"));
  EXPECT_TRUE(Shown("PIDInfoLbl"));
  EXPECT_FALSE(Shown("SoftBtn"));
  EXPECT_FALSE(Shown("FF_Soft_Info"));
  EXPECT_FALSE(Shown("NoiseFilterLbl"));
  EXPECT_FALSE(Shown("NoiseFilterChkBox"));
  Dialog.reset();
  Sim.reset();
  // The presets write to the three set A gains. Without those, even a file with soft and stiff
  // values offers none, but the noise filter does not depend on them and stays.
  Open(5, " [D /Name 'P_GainSoft' /Type 'DOUBLE' /Value 0.5] [D /Name 'P_GainStiff' /Type 'DOUBLE' /Value 2.0]",
       "P_Gain_SetA D_Gain_SetA I_Gain_SetA");
  for (const char* name : {"PIDSettingLbl", "DefaultBtn", "SoftBtn", "StiffBtn", "FF_Stiff_Info", "PIDInfoLbl"})
    EXPECT_FALSE(Shown(name)) << name;
  EXPECT_TRUE(Shown("NoiseFilterChkBox"));
  Dialog.reset();
  Sim.reset();
  // Gains without soft or stiff values: only the default, without the info that tells them apart.
  Open(5);
  for (const char* name : {"SoftBtn", "StiffBtn", "PIDInfoLbl"}) EXPECT_FALSE(Shown(name)) << name;
  EXPECT_TRUE(Shown("DefaultBtn"));
}

TEST_F(PageKindsTest, NoiseFilterDeadBandAndItsWarning) {
  Open(5);
  auto& band = dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName("NoiseDeadBandSetA"));
  // The dead band counts only if the drive itself has the parameter. Checking that first keeps a
  // failure in the cases below from being read as a wrong limit.
  ASSERT_TRUE(band.FFoundInTree);
  // The filter counts as on from a dead band of 1e-9. Where the warning starts depends on the
  // sensor: for type 2 it is just above 1e-8, for type 1 it lies between four and six times the
  // resolution of 1e-6.
  const struct {
    double deadBand;
    int sensor;
    double resolution;
    bool checked, warned;
  } cases[] = {
      {0.9e-9, 0, 1e-6, false, false}, {1e-9, 0, 1e-6, true, false},  {1e-8, 2, 1e-6, true, false},
      {1.1e-8, 2, 1e-6, true, true},   {4e-6, 1, 1e-6, true, false},   {6e-6, 1, 1e-6, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deadBand);
    Set("NoiseDeadBandSetA", c.deadBand);
    Set("ExtSensor_Type", c.sensor);
    Set("ExtSensor_Resolution", c.resolution);
    Show();
    EXPECT_EQ(Dialog->NoiseFilterChkBox->isChecked(), c.checked);
    EXPECT_EQ(Find("NoiseDeadBandEdit")->isEnabled(), c.checked);
    // The flag and its text have to come and go together. The last cases switch from warned to not
    // warned and back, so a mark that was not cleared would fail here.
    EXPECT_EQ(band.FWarnFlag, c.warned);
    EXPECT_EQ(band.FInfoText.empty(), !c.warned);
  }
  // The box's own handler stays out while the page ticks it.
  EXPECT_FALSE(Dialog->NotChangeNoiseDeadBandFlag);
  EXPECT_TRUE(Dialog->NoiseFilterChkBox->isEnabled());
}

// ---- Load and inertia ----

TEST(LoadPictures, ByFamilyBandPartAndDirection) {
  // Straight up and straight down have bands of their own, apart from the slopes. An angle that is
  // not a number still gets a band, the lowest.
  EXPECT_EQ(OrientationBand(90), obUp);
  EXPECT_EQ(OrientationBand(45), obRising);
  EXPECT_EQ(OrientationBand(0), obLevel);
  EXPECT_EQ(OrientationBand(-45), obFalling);
  EXPECT_EQ(OrientationBand(-90), obDown);
  EXPECT_EQ(OrientationBand(std::nan("")), obDown);
  // The columns do not follow the order of LoadPicture's arguments: the call below passes the band
  // before the direction. A result of -1 means no picture; type 17, for instance, has one for only
  // one of the two parts.
  const struct {
    int type;
    bool part, usual;
    TOrientationBand band;
    int picture;
  } cases[] = {
      {0, true, true, obUp, 4},       {7, false, false, obDown, 15},   {22, true, true, obRising, 23},
      {2, false, false, obLevel, 47}, {21, true, true, obFalling, 91}, {12, true, false, obUp, 112},
      {17, true, true, obLevel, 120}, {17, false, true, obLevel, -1},  {30, false, false, obDown, 217},
      {3, true, true, obUp, -1},      {31, true, true, obUp, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadPicture(c.type, c.part, c.band, c.usual), c.picture) << c.type << " " << c.band;
  // For image index 9 and a rising axis, the other direction is 5 pictures further on and the
  // other part 10.
  EXPECT_EQ(ImageIndexLoadPicture(9, true, obRising, true), 41);
  EXPECT_EQ(ImageIndexLoadPicture(9, true, obRising, false), 46);
  EXPECT_EQ(ImageIndexLoadPicture(9, false, obRising, true), 51);
}

TEST_F(PageKindsTest, LoadPagePictureAndDrawing) {
  Open(4, " [D /Name 'Image_Index' /Type 'INTEGER' /Value 9]");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Sheet());
  // The same three pictures as in the direct calls above, now through the page's items: part 0
  // stands for true there, and direction 1 for the usual one.
  const struct {
    int part, direction;
    int picture;
  } cases[] = {{0, 1, 41}, {0, 0, 46}, {1, 1, 51}};
  Set("Orientation", 45);
  for (const auto& c : cases) {
    Set("Move_Part", c.part);
    Set("MotSen_Count_Direction", c.direction);
    Show();
    EXPECT_EQ(Property("FFSetupImg", "PictureNumber"), c.picture);
    // The drawing id is the picture number plus 10000. A missing picture, -1, therefore becomes
    // 9999, which a later test relies on.
    EXPECT_EQ(Property("FFSetupPaintBox", "PictureId"), 10000 + c.picture);
  }
  // The last case left Move_Part at 1, and its caption "V1" names the moved mass.
  EXPECT_EQ(Find<QLabel>("MotorMassLabel")->text(), "V1:");
  EXPECT_EQ(Find<QLineEdit>("MotorMassEdit")->text(), "0.25");
  KeepScreenshot(Dialog.get(), "MotorWizard_Load");
}

// An item the file does not have leaves out its row, not an empty box without a caption.
TEST_F(PageKindsTest, LoadPageLeavesOutTheRowsOfItemsTheFileLacks) {
  Open(4, "", "Constant_Force");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Sheet());
  // The row goes as a whole, box and label. The rows around it, the force direction among them,
  // have to stay.
  for (const char* name : {"ConstForceEdit", "ConstForceEditLabel"}) EXPECT_FALSE(Find(name)->isVisibleTo(Sheet()));
  for (const char* name : {"ForceDirectionCbo", "TensovarForceLbl", "AddLoadEdit", "DryFrictionEdit"})
    EXPECT_TRUE(Find(name)->isVisibleTo(Sheet())) << name;
}

// Without a moving part to choose, the moved mass is the motor's, not a lone ":".
TEST_F(PageKindsTest, LoadPageWithoutAMovingPartNamesTheMotorMass) {
  Open(4, "", "Move_Part");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Sheet());
  EXPECT_FALSE(Find("MovePartCbo")->isVisibleTo(Sheet()));
  EXPECT_EQ(Find<QLabel>("MotorMassLabel")->text(), "Motor mass:");
  EXPECT_TRUE(Find("OrientationEdit")->isVisibleTo(Sheet()));
}

TEST_F(PageKindsTest, LoadPageWithoutPictureAndTheFixedLoadFamily) {
  Open(4);
  // Type 17 has no picture for this part. The picture control, the drawing and the dialog's own
  // index must all say so.
  Set("Actuator_Type", 17);
  Set("Move_Part", 1);
  Show();
  EXPECT_EQ(Property("FFSetupImg", "PictureNumber"), -1);
  EXPECT_EQ(Property("FFSetupPaintBox", "PictureId"), 9999);
  EXPECT_EQ(Dialog->FFSetupPictureindex, 9999);
  Set("Actuator_Type", 31);
  Show();
  // This family keeps the rows in view but locks them, unlike a missing item, which hides its row.
  for (const char* name : {"ForceDirectionCbo", "AddLoadEdit", "ViscousFrictionEdit"})
    EXPECT_FALSE(Find(name)->isEnabled()) << name;
  // The orientation buttons set the angle.
  Find<QToolButton>("UpBtn")->click();
  EXPECT_DOUBLE_EQ(dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName("Orientation")).FRuleValue,
                   std::numbers::pi / 2);
}

TEST_F(PageKindsTest, LinearModuleLoadPage) {
  Open(15);
  Set("Orientation", 90);
  Set("Move_Part", 0);
  // Only the direction changes between the two cases. The part, the orientation and the family, 0
  // from the definition, stay the same.
  const struct {
    int direction, picture;
  } cases[] = {{1, 4}, {0, 14}};
  for (const auto& c : cases) {
    Set("MotSen_Count_Direction", c.direction);
    Show();
    EXPECT_EQ(Property("FFSetupImg", "PictureNumber"), c.picture);
  }
  EXPECT_TRUE(Find<QLabel>("MotorMassLabel")->text().startsWith("Module mass (including V0"));
  EXPECT_FALSE(Shown("FFSetupPaintBox"));
}

// ---- Linear-rotary and series B ----

TEST_F(PageKindsTest, LinearRotaryDrawingByFamily) {
  // RelativeEdgeForce is added because the page puts its error mark on that value when the moved
  // part is too short.
  Open(17, " [D /Name 'RelativeEdgeForce' /Type 'DOUBLE' /Value 1.0]");
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Sheet());
  EXPECT_EQ(Find<QLabel>("LinRotSliderLengthLabel")->text(), "Moved part length:");
  const struct {
    int type, direction, drawing;
  } cases[] = {{2, 1, 4}, {2, 0, 18}, {24, 0, 35}, {26, 1, 36}, {27, 0, 41}, {28, 1, 42}, {33, 0, 44}};
  for (const auto& c : cases) {
    Set("Actuator_Type", c.type);
    Set("MotSen_Count_Direction", c.direction);
    Show();
    EXPECT_EQ(Property("RotaryModule_ActSelPaintBox", "PictureId"), c.drawing) << c.type;
    // The family drawings name their force and stroke axes, each at its own end; the
    // user's own drawing has no such axes.
    EXPECT_EQ(Shown("ForceLbl") && Shown("StrokeLblHD"), c.type != 2) << c.type;
    if (c.type != 2) {
      EXPECT_NE(Find<QLabel>("ForceLbl")->geometry().topLeft(), Find<QLabel>("StrokeLblHD")->geometry().topLeft());
    }
  }
  // A family without a drawing: no axis labels piled up in the empty drawing's corner.
  Set("Actuator_Type", 3);
  Show();
  EXPECT_FALSE(Shown("ForceLbl") || Shown("StrokeLblHD"));
  Set("Actuator_Type", 31);
  Show();
  EXPECT_FALSE(Shown("LinRotStatorCbo"));
  EXPECT_TRUE(Shown("RotaryModule_MovingDirCbo"));  // firmware 7.0
  // A moved part shorter than its minimum is still to be set.
  Set("MovedPart_Length", 0.005);
  Show();
  EXPECT_EQ(Manager->GetWizParWithName("MovedPart_Length")->FInfoText, "Please set");
  EXPECT_TRUE(Manager->GetWizValWithName("RelativeEdgeForce")->FErrorFlag);
  EXPECT_FALSE(Dialog->BtNext->isEnabled());
  // Exactly the minimum counts as set, and this also has to clear the error mark and free Next
  // again.
  Set("MovedPart_Length", 0.01);
  Show();
  EXPECT_TRUE(Dialog->BtNext->isEnabled());
  EXPECT_FALSE(Manager->GetWizValWithName("RelativeEdgeForce")->FErrorFlag);
  KeepScreenshot(Dialog.get(), "MotorWizard_LinearRotary");
}

TEST_F(PageKindsTest, LinearRotaryLengthLabelFollowsTheDrawing) {
  Open(17, " [D /Name 'Image_Index' /Type 'INTEGER' /Value 0]");
  // A span of 0.05 m in the tenth-micrometre increments of unit 5: 500000, which counts as 50.
  dynamic_cast<TWizParDouble&>(*Manager->GetWizParWithName("HomeConf_SliderHomePosition")).FUUID = 5;
  Set("Actuator_Type", 27);
  // Only the drawings that carry the label show it; 93 and 94 name the home-position span.
  const struct {
    int image, direction;
    bool shown;
    const char* text;
  } cases[] = {{93, 1, true, "50 mm"}, {93, 0, true, "50 mm"}, {77, 1, true, ""}, {50, 1, false, nullptr}};
  for (const auto& c : cases) {
    Set("Image_Index", c.image);
    Set("MotSen_Count_Direction", c.direction);
    Show();
    EXPECT_EQ(Shown("LinRotSliderLengthImageLabel"), c.shown) << c.image;
    if (c.text) { EXPECT_EQ(Find<QLabel>("LinRotSliderLengthImageLabel")->text(), c.text) << c.image; }
  }
  // The flag of an earlier drawing does not carry over to another family.
  Set("Image_Index", 93);
  Show();
  Set("Actuator_Type", 24);
  Show();
  EXPECT_FALSE(Shown("LinRotSliderLengthImageLabel"));
}

TEST_F(PageKindsTest, SeriesBPicture) {
  Open(23);
  // The name of the definition file that Open wrote.
  EXPECT_EQ(Find<QLineEdit>("SeriesBADFFileMemo")->text(), "motor.adf");
  EXPECT_EQ(Find<QPushButton>("SeriesBChangeBtn")->text(), "Change Actuator ...");
  EXPECT_FALSE(Find<QLabel>("StrokeLbl")->text().isEmpty());
  // Type 12 has one fixed drawing and no direction to choose. Type 19, below, uses the other
  // picture control and offers the direction.
  Set("Actuator_Type", 12);
  Show();
  EXPECT_EQ(Property("ActSetMotPaintBox", "PictureId"), 9);
  EXPECT_FALSE(Shown("SeriesBDirComboBox"));
  Set("Actuator_Type", 19);
  Set("MotSen_Count_Direction", 0);
  Show();
  EXPECT_EQ(Property("ActSetMotImg", "PictureNumber"), 24);
  EXPECT_TRUE(Shown("SeriesBDirComboBox"));
  KeepScreenshot(Dialog.get(), "MotorWizard_SeriesB");
}

TEST(MotorWizardTexts, EveryKeyOfThePageKindsHasAnEnglishText) {
  // Reads the language table itself, without a window. A key that these pages newly use belongs in
  // the list below, or a missing English text would go unnoticed here.
  TLanguageManager table;
  table.InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
  for (const char16_t* key :
       {u"MovedPart_Length", u"Please_Set", u"TemperatureModel_Warning", u"MotWiz_UnitLinear", u"MotWiz_UnitRotary",
        u"MotWiz_General", u"GearboxText", u"GearInputRev", u"GearInputRatio", u"GearPID", u"GearMotorSide",
        u"GearLoadSide", u"PlugAndPlay_1", u"PlugAndPlay_2", u"PlugAndPlay_3", u"PlugAndPlay_4", u"PID_Setting",
        u"P_Gain", u"D_Gain", u"I_Gain", u"Noise_Filter", u"Dead_Band", u"EnableNoiseFilter", u"Set_Default_Soft",
        u"Set_Default", u"Set_Default_Stiff", u"PID_Info", u"NoiseFilterDeadBandWarning", u"Mechanical_Layout",
        u"Moving_Motor_Part", u"Orientation", u"Moving_Mass", u"Motor_Mass", u"Additional_Load_Mass",
        u"Friction_Forces", u"Dry_Friction", u"Tensovar_Force", u"Module_Mass", u"Inclusive", u"Motor_Rotor_Inertia",
        u"Additional_Inertia", u"Bearing", u"BearingInfoText", u"Bearing_Length", u"Bearing_Mass", u"Force",
        u"Notch", u"Stroke", u"PosDirSymbol", u"SliderDirectionInfoText", u"SliderInfoText", u"SliderInfoTextVorlix",
        u"SliderTooShort", u"Slider_Length", u"Slider_Mass"})
    EXPECT_FALSE(table.Get(key, u"English").empty()) << WideToUtf8(key);
}

}  // namespace
