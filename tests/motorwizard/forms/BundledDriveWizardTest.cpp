// The motor wizard window on the drive the run command starts (drivesim with the bundled
// data's options) and the bundled motor data: it opens the newest actuator file without a
// word, a user walks it to Finish by the controls' names and the drive holds what it
// wrote; a file whose stator or slider choice offers nothing on the drive is refused; the
// bundled files' homing and position parameters are the drive's own.
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DriveImage.h"
#include "DriveValues.h"
#include "EventLoopRun.h"
#include "WizardWindowFixture.h"
#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/forms/FinishCheckForm.h"
#include "motorwizard/forms/FinishProgressForm.h"
#include "motorwizard/forms/MotorWizardDialog.h"
#include "sl/values/Arrays.h"

namespace {

using namespace vt;
namespace fs = std::filesystem;

// scripts/run.sh's drive, on UDP.
std::vector<std::string> RunCommandDrive() {
  return {"--udp4", "--user-password=", "--command-set=3", "--protocol=0x90", "--firmware=procmon",
          "--parameter=1377,2,4,36", "--text-parameter=1180,16,4,IFSW_ETH_V2S0_0", "--parameter=6253,2,15,1",
          std::string("--motor-memory=") + VT_DATA_DIR + "/MotorMemory/SampleMotor.txt"};
}

// The bytes of a 4-byte value as the drive's value log shows them.
std::string LittleEndian(std::int32_t Value) {
  std::string text;
  char byte[4];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(byte, sizeof byte, "%s%02X", i ? " " : "", static_cast<unsigned>(Value >> (8 * i)) & 0xFF);
    text += byte;
  }
  return text;
}

class BundledDriveWizard : public WizardWindowFixture {
 protected:
  void SetUp() override {
    WizardWindowFixture::SetUp();
    for (const char* folder : {"Motors_7", "Motors"})
      fs::copy(fs::path(VT_DATA_DIR) / folder, Folder / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // The window on the drive's run, as the commander opens it; false when Init refused.
  bool Open(TDevice* Device) {
    Dialog = std::make_unique<TMotorWizardDialog>(*Manager);
    Manager->SetView(Dialog.get());
    if (!Init(Device)) return false;
    Dialog->show();
    return true;
  }
  QComboBox* Combo(const char* Name) const { return Dialog->Control<QComboBox>(Name); }
  // Picks the item as the user does.
  static void Pick(QComboBox* Box, const QString& Text) {
    const int index = Box->findText(Text);
    ASSERT_GE(index, 0) << Text.toStdString();
    Box->setCurrentIndex(index);
    emit Box->activated(index);
  }
  // The rows whose error blocks Finish, with their texts.
  std::string Flagged() const {
    std::string rows;
    const auto add = [&](const auto& Item) {
      if (Item.FErrorFlag) rows += Item.FName + ": " + Item.FInfoText + "\n";
    };
    for (int i = 0; i < Manager->GetWizParCount(); ++i) add(*Manager->GetWizParAtIndex(i));
    for (int i = 0; i < Manager->GetWizValCount(); ++i) add(*Manager->GetWizValAtIndex(i));
    return rows;
  }
  // Next through every page, then Finish with the drive stopped and every row of the
  // finish check taken.
  void WalkToFinish() {
    for (int page = 1; page < Manager->GetPageCount(); ++page) {
      ASSERT_TRUE(Dialog->BtNext->isEnabled()) << page;
      Dialog->BtNext->click();
    }
    ASSERT_TRUE(Dialog->BtFinish->isEnabled()) << Flagged();
    Answer = mrYes;  // stop the running drive
    QTimer::singleShot(0, Dialog.get(), [this] {
      if (Dialog->FinishChkForm().isVisible()) Dialog->FinishChkForm().findChild<QPushButton*>("Button3")->click();
    });
    Dialog->BtFinish->click();
    ASSERT_TRUE(
        test::RunEventLoopUntil([&] { return !Manager->FFinishFlag && Dialog->FinishProgressForm().isHidden(); }));
    EXPECT_TRUE(Manager->FinishFailures.empty()) << Manager->FinishFailures.front();
  }
  // The position limits and homing positions the file binds to the drive's parameters
  // are held as the wizard computed them (0.1 um).
  void ExpectPositionsHeld(drivesim::TDriveSim& Sim) {
    for (const auto& [upid, name] : {std::pair<std::uint16_t, const char*>{0x146E, "Minimal_Position"},
                                     {0x146F, "Maximal_Position"},
                                     {0x1031, "HomeConf_SliderHomePosition"},
                                     {0x1032, "InitialPosConf_Position"}}) {
      const auto* par = dynamic_cast<const TWizParDouble*>(Manager->GetWizParWithName(name));
      if (!par || !par->FFoundInTree) continue;
      SCOPED_TRACE(name);
      const auto raw = static_cast<std::int32_t>(std::llround(par->FRuleValue * 1e7));
      EXPECT_EQ(test::DriveValue(Sim, upid), LittleEndian(raw));
    }
  }
  // The run command's drive with File as its actuator (Sim), and the window open on it.
  void OpenWithActuator(const std::string& File) {
    std::vector<std::string> options = RunCommandDrive();
    options.push_back("--text-parameter=6220,32,15," + File);
    Sim.emplace(options);
    ASSERT_TRUE(Open(Login(*Sim, u"USER")));
    ASSERT_EQ(Manager->FADFName, File);
  }
  // That drive, page by page to Finish.
  void WalkFileToFinish(const std::string& File) {
    ASSERT_NO_FATAL_FAILURE(OpenWithActuator(File));
    WalkToFinish();
    EXPECT_EQ(test::DriveValue(*Sim, 0x186D), "01 00");  // the wizard has run
    ExpectPositionsHeld(*Sim);
  }
  std::optional<drivesim::TDriveSim> Sim;
};

TEST_F(BundledDriveWizard, WalksToFinishAndTheDriveHoldsWhatItWrote) {
  drivesim::TDriveSim sim(RunCommandDrive());
  ASSERT_TRUE(Open(Login(sim, u"USER")));
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  EXPECT_EQ(Manager->FADFName, "VX-LM2040_20210101");
  EXPECT_EQ(Combo("StatorCbo")->currentText(), "VX-LM2040");
  ASSERT_EQ(Combo("SliderCbo")->count(), 2);
  Pick(Combo("SliderCbo"), "SL-0400");
  Pick(Combo("SliderDirCbo"), "Reversed");
  WalkToFinish();
  const auto held = [&](std::uint16_t UPID) { return test::DriveValue(sim, UPID); };
  EXPECT_EQ(held(0x186E), "01 00 04 00");  // the slider SL-0400: main ID 1, sub ID 4
  EXPECT_EQ(held(0x186C), "F8 07 00 00");  // the stator 2040
  EXPECT_EQ(held(0x1034), "01");           // mounted reversed
  EXPECT_EQ(held(0x186D), "01 00");        // the wizard has run
  EXPECT_EQ(held(0x1100).substr(0, 11), "4C 69 66 74");  // "Lift"
  // The stroke range of the longer slider moved the position limits, which went to the
  // drive with the homing positions.
  for (const char* name :
       {"Minimal_Position", "Maximal_Position", "HomeConf_SliderHomePosition", "InitialPosConf_Position"})
    EXPECT_TRUE(Manager->GetWizParWithName(name)->FFoundInTree) << name;
  EXPECT_NE(dynamic_cast<const TWizParDouble&>(*Manager->GetWizParWithName("Minimal_Position")).FRuleValue, 0.0);
  ExpectPositionsHeld(sim);
}

// The sample file's choices are parameters of their own on the drive: the generic motor's
// BEMF unit, temperature sensor and commutation start, and the actuator's cooling and
// cable chosen land there after Finish; the drive's time offset, release numbers, tree
// IDs, time stamp factor and the other parameters the file once named keep their values.
TEST_F(BundledDriveWizard, GenericMotorChoicesLandInTheirOwnParameters) {
  ASSERT_NO_FATAL_FAILURE(OpenWithActuator("VX-AP3200"));
  drivesim::TDriveSim& sim = *Sim;
  const struct {
    const char* name;
    std::int64_t value;
    std::uint16_t upid;
    const char* held;
  } choices[] = {{"BEMF_Unit", 4, 6158, "04 00"},    {"Temp_Sensor_Type", 6, 6159, "06 00"},
                 {"Com_InitMode", 7, 6167, "07 00"}, {"Cooling", 2, 6166, "02 00"},
                 {"Cable1_Type", 2, 6161, "02 00"}};
  for (const auto& c : choices) {
    auto& par = dynamic_cast<TWizParEnum&>(*Manager->GetWizParWithName(c.name));
    EXPECT_TRUE(par.FFoundInTree) << c.name;
    par.FRuleValue = par.FTreeValue = c.value;
  }
  Dialog->UpdateAll();
  const std::uint16_t kept[] = {2060, 2061, 2062, 1, 8, 52, 53, 1337, 1410, 1411, 1417, 1450, 1451, 1457, 4128, 4130,
                                4501, 6340};
  const auto before = test::DriveValues(sim);
  WalkToFinish();
  const auto after = test::DriveValues(sim);
  for (const auto& c : choices) EXPECT_EQ(after.at(c.upid).first, c.held) << c.name;
  for (const std::uint16_t upid : kept) EXPECT_EQ(after.at(upid), before.at(upid)) << upid;
}

// A stator and slider motor's file chooses the slider's direction on the drive's list,
// and the drive holds the choice after Finish.
TEST_F(BundledDriveWizard, TheSliderDirectionOfAStatorAndSliderMotorIsTheDrives) {
  ASSERT_NO_FATAL_FAILURE(OpenWithActuator("VX-SS1020"));
  drivesim::TDriveSim& sim = *Sim;
  // The linear motor's page follows the series page.
  Dialog->BtNext->click();
  ASSERT_EQ(Dialog->PageControl->currentWidget(), Dialog->Sheet("tsActuatorSettings"));
  Pick(Combo("SliderCbo"), "SL20x300");
  QComboBox* direction = Combo("SliderDirCbo");
  EXPECT_TRUE(direction->isVisible());
  ASSERT_EQ(direction->count(), 2);
  EXPECT_EQ(direction->itemText(0), "Regular");
  Pick(direction, "Reversed");
  // Written as Finish writes it, whatever the later pages still ask for.
  bool finished = false;
  Manager->OnFinished = [&] { finished = true; };
  Manager->Finish();
  ASSERT_TRUE(StepUntil([&] { return finished; }));
  EXPECT_EQ(test::DriveValue(sim, 0x1034), "01");
}

// The bundled actuator files as the drive's actuator, each page by page to Finish, and the
// drive holds their positions. Their position limits hold their initial position and
// their home windows their slider home position, which no page of most of them shows.
class EveryBundledFile : public BundledDriveWizard, public ::testing::WithParamInterface<const char*> {};
TEST_P(EveryBundledFile, WalksToFinish) { WalkFileToFinish(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Files, EveryBundledFile,
                         ::testing::Values("VX-AP3200", "VX-BS1020", "VX-BT2310", "VX-CS0820", "VX-ECA0430",
                                           "VX-ECB0408", "VX-ECC1812", "VX-ECE0420", "VX-ECP1604", "VX-ECT1404",
                                           "VX-ECT1504", "VX-GM0611", "VX-GM3264", "VX-GR0831", "VX-GU0430",
                                           "VX-LM2040_20210101", "VX-LR", "VX-LRM2050", "VX-MP1340", "VX-SA0815",
                                           "VX-SB1020", "VX-SS1020"));

// A file whose actuator page offers no slider on this drive, as a release older than the
// drive's choices: a refusal that names the file, and no window.
TEST_F(BundledDriveWizard, AFileThatOffersNoSliderIsRefused) {
  WriteDefinition("Motors_7\\motor.adf",
                  "/WizardValues [A [D /Name 'Actuator_Type' /Type 'INTEGER' /Value 1]]"
                  "/MCParameters [A [D /Name 'StatorSubType' /TreeUPID 6252 /Type 'ENUM' /DefValue 1"
                  " /ENumDef [A [D /Value 1 /Caption 'S1' /OnSelect [A]]]]"
                  " [D /Name 'Slider' /TreeUPID 65148 /Type 'ENUM' /DefValueIfNotInTree 3]]"
                  "/WizardPages [A [D /PageID 0 /PageInfo [A]] [D /PageID 4 /PageInfo [A]]]");
  drivesim::TDriveSim sim(DriveOptions("motor"));
  EXPECT_FALSE(Open(Login(sim)));
  EXPECT_EQ(Boxes, std::vector<std::string>{"The actuator definition file motor.adf offers no slider for this drive: "
                                            "the motor wizard cannot be started."});
  EXPECT_FALSE(Dialog->isVisible());
}

// Every bundled file's homing and position parameters name parameters the sample drive
// has, so that their stroke ranges are checked against the drive's values; a service
// user may save a module file of the run.
TEST_F(BundledDriveWizard, HomingAndPositionParametersAreTheDrivesAndTheModuleFileIsOffered) {
  const char* const names[] = {"HomeConf_HomePosition", "HomeConf_SliderHomePosition", "InitialPosConf_Position",
                               "Minimal_Position",      "Maximal_Position",            "MotSen_Count_Direction",
                               "Home_Mode",             "Zero_Position",               "Maximal_Stroke",
                               "Shortened_Stroke"};
  std::vector<std::uint16_t> drive;
  for (const drivesim::TImageParameter& p : drivesim::SampleParameters(drivesim::TRelease::ProcMon))
    drive.push_back(p.UPID);
  for (const auto& entry : fs::recursive_directory_iterator(Folder / "Motors_7")) {
    if (entry.path().extension() != ".adf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const TRef<TSLDictionary> dict = ReadDefinitionFile(AnsiToWide(entry.path().string()));
    if (!dict->NameExists(u"MCParameters")) continue;
    const auto& parameters = *CheckedCast<TSLArray>(dict->GetObjWithName(u"MCParameters"));
    for (int i = 0; i < parameters.Count(); ++i) {
      const auto& parameter = *CheckedCast<TSLDictionary>(parameters.GetObjAtIndex(i));
      const std::string name = WideToAnsi(parameter.GetStrWithName(u"Name"));
      if (std::find(std::begin(names), std::end(names), name) == std::end(names)) continue;
      const auto upid = static_cast<std::uint16_t>(parameter.GetIntWithName(u"TreeUPID"));
      EXPECT_NE(std::find(drive.begin(), drive.end(), upid), drive.end()) << name << " on " << upid;
    }
  }

  drivesim::TDriveSim sim(RunCommandDrive());
  ASSERT_TRUE(Open(Login(sim)));
  EXPECT_TRUE(Dialog->BtCreateMDF->isVisible());
  EXPECT_TRUE(Manager->IsMDFEnabled());
}

}  // namespace
