// Every bundled actuator definition file loads on the sample drive as the wizard loads it,
// its rules and their procedures run, and the debug log stays free of errors: each
// procedure finds the values and parameters it needs in its file; a unit page has its
// choice; each row the derived settings list can show has a name; a stator and slider
// motor's slider direction is the drive's, with the drive's choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "CalculatorFixture.h"
#include "motorwizard/WizardItems.h"

using namespace vt;

namespace {

namespace fs = std::filesystem;

constexpr int UnitsPage = 25;

class BundledDefinitions : public CalculatorFixture {
 protected:
  // A row of a page's derived settings names a value, or a parameter the drive has, with
  // a caption: the list shows no row without a name.
  void ExpectNamedInfoRows(const TSLArray* Rows) const {
    for (int i = 0; Rows && i < Rows->Count(); ++i) {
      const auto* row = dynamic_cast<const TSLDictionary*>(Rows->GetObjAtIndex(i));
      const AnsiString name = row ? WideToAnsi(row->GetStrWithName(u"Name")) : AnsiString();
      if (const TWizardValue* value = Manager->GetWizValWithName(name))
        EXPECT_FALSE(value->GetCaption().empty()) << name;
      else if (const TWizardParameter* par = Manager->GetWizParWithName(name); par && par->FFoundInTree)
        EXPECT_FALSE(par->GetCaption().empty()) << name;
    }
  }
};

TEST_F(BundledDefinitions, LoadWithoutDebugLogErrors) {
  const fs::path bundled = fs::path(VT_DATA_DIR) / "Motors_7";
  const fs::path motors = Folder / "Motors_7";
  ASSERT_TRUE(fs::exists(bundled / "VX-SS1020.adf"));
  for (const auto& entry : fs::recursive_directory_iterator(bundled)) {
    if (entry.path().extension() != ".adf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    // The file alone in the motor folder (a composite one with its parts), named by the
    // drive without its release date.
    fs::remove_all(motors);
    fs::create_directories(motors / "Parts");
    fs::copy_file(entry.path(), motors / entry.path().lexically_relative(bundled));
    if (entry.path().parent_path() == bundled)
      for (const auto& part : fs::directory_iterator(bundled / "Parts"))
        fs::copy_file(part.path(), motors / "Parts" / part.path().filename(), fs::copy_options::skip_existing);
    const std::string drive = std::regex_replace(entry.path().stem().string(), std::regex("_[0-9]{8}$"), "");
    // A firmware release new enough for every file.
    drivesim::TDriveSim sim(DriveOptions(drive, {"--parameter=0x055B,2,0x04,9"}));
    TDevice* device = Login(sim);
    LogLines();  // the log-in's own
    ASSERT_TRUE(Init(device)) << ::testing::PrintToString(Boxes);
    EXPECT_EQ(Manager->FADFName, entry.path().stem().string());
    std::vector<std::string> errors;
    for (const std::string& line : LogLines())
      if (line.find("ERROR") != std::string::npos) errors.push_back(line);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
    Boxes.clear();
    // A unit page offers the drive's display units to choose from, named by the drive.
    for (int i = 0; i < Manager->GetPageCount(); ++i) {
      if (Manager->GetPageID(i) != UnitsPage) continue;
      const auto* units = dynamic_cast<const TWizParEnum*>(Manager->GetWizParWithName("Unit_Display_Mode"));
      ASSERT_TRUE(units);
      ASSERT_EQ(units->GetENumDefCount(), 2);
      EXPECT_EQ(units->GetCaptionAt(0), "Metric");
      EXPECT_EQ(units->GetCaptionAt(1), "Rotary degree");
    }
    for (int i = 0; i < Manager->GetPageCount(); ++i) ExpectNamedInfoRows(Manager->GetInfoArray(i));
    const auto* type = dynamic_cast<const TWizValInteger*>(Manager->GetWizValWithName("Actuator_Type"));
    const auto* direction = dynamic_cast<const TWizParEnum*>(Manager->GetWizParWithName("Slider_Direction"));
    if (type && type->FValue == 0 && direction) {
      EXPECT_TRUE(direction->FFoundInTree);
      std::vector<AnsiString> shown;
      for (int i = 0; i < direction->GetENumDefCount(); ++i)
        if (!direction->GetHide(i)) shown.push_back(direction->GetCaptionAt(i));
      EXPECT_EQ(shown, (std::vector<AnsiString>{"Regular", "Reversed"}));
    }
    // Its link goes with it: the next file's drive may be given the same port.
    StopDevice(device);
  }
}

}  // namespace
