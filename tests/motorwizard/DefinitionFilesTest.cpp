// Finding and checking definition files: the searches and the newest dated file, the
// choice among dated files by the drive's firmware, the firmware checks with their
// messages, the module-file path and the user's choice of a file, against drivesim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "DriveImage.h"
#include "FileText.h"
#include "WizardFixture.h"
#include "motorwizard/DefinitionFiles.h"
#include "motorwizard/MotorWizardLimits.h"

using namespace vt;

namespace {

TEST(DefinitionFiles, NewestDatedNameWins) {
  const struct {
    std::vector<WideString> list;
    const char16_t* newest;
  } cases[] = {
      {{u"a/motor.adf", u"a/motor_20190312.adf", u"a/motor_20210101.adf"}, u"a/motor_20210101.adf"},
      {{u"a/motor_20210101.adf", u"a/motor.adf", u"a/motor_20190312.adf"}, u"a/motor_20210101.adf"},
      {{u"a/motor.adf", u"b/motor.adf"}, u"b/motor.adf"},
      // Non-digits after "_2" make a name undated, not an error.
      {{u"a/motor_2019x312.adf", u"a/motor.adf"}, u"a/motor.adf"},
      {{u"a/motor_20190312.adf", u"a/motor_2019x312.adf"}, u"a/motor_20190312.adf"},
      {{}, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(AnalyzeList(c.list), c.newest) << WideToAnsi(c.list.empty() ? u"" : c.list[0]);
}

TEST(DefinitionFiles, SearchesIgnoreCaseSkipDotFoldersAndListSorted) {
  vt::test::TStorageEnvironment storage;
  storage.Start();
  for (const char* name : {"M/Motor.ADF", "M/motor_20190312.adf", "M/motor2.adf", "M/motor_1.adf", "M/sub/motor.adf",
                           "M/.hidden/motor.adf", "M/x.mdf", "M/sub/y.MDF"})
    storage.WriteFile(name, "[D]");
  const WideString root = AnsiToWide(storage.Folder.string() + "/M");
  std::vector<WideString> found;
  SearchAllADFFilesWithName(root, u"motor.adf", found);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], root + u"/Motor.ADF");
  EXPECT_EQ(found[1], root + u"/motor_20190312.adf");
  EXPECT_EQ(found[2], root + u"/sub/motor.adf");
  found.clear();
  SearchAllFileWithExt(root, u".mdf", found);
  EXPECT_EQ(found, (std::vector<WideString>{root + u"/x.mdf", root + u"/sub/y.MDF"}));
  storage.Stop();
}

// A drive parameter as the bundled description files describe it: its caption and how
// it is stored (AddrUsage bits: RAM read, RAM write, ROM read, ROM write).
struct TDescribed {
  std::string Caption;
  int Usage = 0;
};

std::map<int, TDescribed> DescribedParameters() {
  namespace fs = std::filesystem;
  std::map<int, TDescribed> described;
  const std::regex upid(R"(/UPID (\d+) (?:/Level \d+ /Caption '([^']*)' /Permission \d+ /AddrUsage (\d+))?)");
  for (const auto& entry : fs::directory_iterator(fs::path(VT_DATA_DIR) / "Firmware"))
    if (entry.path().extension() == ".IN2") {
      const std::string text = FileText(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), upid), end; it != end; ++it)
        described[std::stoi((*it)[1])] = {(*it)[2], (*it)[3].matched ? std::stoi((*it)[3]) : 0};
    }
  return described;
}

// A parameter of a bundled definition file that names a drive parameter: the file, its
// key and caption, and the UPID.
struct TBinding {
  std::string File, Name, Caption;
  int UPID = 0;
};

// Every binding of the bundled actuator and module files, but for UPIDs from 65000 on,
// which stand for parameters a drive lacks.
std::vector<TBinding> BundledBindings() {
  namespace fs = std::filesystem;
  std::vector<TBinding> bindings;
  const std::regex bound(R"(/Name '([^']*)'.*/TreeUPID (\d+))"), caption(R"(/Caption '([^']*)')");
  for (const char* folder : {"Motors_7", "Motors"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(VT_DATA_DIR) / folder)) {
      if (entry.path().extension() != ".adf" && entry.path().extension() != ".mdf") continue;
      std::istringstream text(FileText(entry.path()));
      for (std::string line; std::getline(text, line);) {
        std::smatch b, c;
        if (!std::regex_search(line, b, bound) || std::stoi(b[2]) >= 65000) continue;
        std::regex_search(line, c, caption);
        bindings.push_back({fs::relative(entry.path(), VT_DATA_DIR).string(), b[1], c.empty() ? "" : c[1].str(),
                            std::stoi(b[2])});
      }
    }
  return bindings;
}

// The bundled definition files bind the sample firmware's parameters: each UPID they
// name is in the description files and in drivesim's table.
TEST(DefinitionFiles, BundledFilesBindTheSampleFirmwaresParameters) {
  const std::map<int, TDescribed> described = DescribedParameters();
  std::set<int> served;
  for (const auto& p : drivesim::SampleParameters()) served.insert(p.UPID);
  const std::vector<TBinding> bindings = BundledBindings();
  for (const TBinding& b : bindings) {
    EXPECT_TRUE(described.contains(b.UPID)) << b.File << " " << b.UPID;
    EXPECT_TRUE(served.contains(b.UPID)) << b.File << " " << b.UPID;
  }
  EXPECT_GT(bindings.size(), 20u);
}

// The words a name or caption means, in lower case: identifiers split at underscores and
// at capitals, the files' abbreviations spelt out (the thermal model's R and C among
// them), and words that say nothing of what a parameter is (its kind, unit or place in a
// list) left out.
std::set<std::string> MeaningWords(const std::string& Text) {
  static const std::map<std::string, std::string> spelt = {
      {"temp", "temperature"}, {"com", "commutation"}, {"max", "maximal"}, {"maximum", "maximal"},
      {"min", "minimal"},      {"minimum", "minimal"}, {"warn", "warning"}, {"err", "error"},
      {"sens", "sensor"},      {"pos", "position"},    {"homing", "home"},  {"mdf", "module"},
      {"r", "resistance"},     {"rw", "resistance"},   {"c", "capacity"}};
  static const std::set<std::string> empty = {"position", "mode", "type", "sub", "version", "id", "tree", "unit",
                                              "direction", "temperature", "factor", "name", "par", "conf", "model"};
  // A capital starts a word after a small letter, or before one after capitals ("RWOut":
  // "rw out"); anything but a letter parts words.
  const auto at = [&Text](std::size_t i) { return i < Text.size() ? static_cast<unsigned char>(Text[i]) : 0; };
  std::string spaced;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const bool starts = std::islower(at(i - 1)) || (std::isupper(at(i - 1)) && std::islower(at(i + 1)));
    if (i > 0 && std::isupper(at(i)) && starts) spaced += ' ';
    spaced += std::isalpha(at(i)) ? static_cast<char>(std::tolower(at(i))) : ' ';
  }
  std::set<std::string> words;
  std::istringstream in(spaced);
  for (std::string word; in >> word;) {
    if (const auto s = spelt.find(word); s != spelt.end()) word = s->second;
    if (!empty.contains(word)) words.insert(word);
  }
  return words;
}

// What the wizard writes to the drive lands in a drive parameter of the same meaning: the
// drive's caption shares a word with the file's key or caption, or the wizard gives the
// UPID that role; and the drive keeps it (ROM write). A file that names a UPID the drive
// uses for something else would overwrite it at Finish.
TEST(DefinitionFiles, BundledFilesBindParametersOfTheirMeaning) {
  const std::map<int, std::string> roles = {{WizardRunUPID, "Wizard_Executed"}};
  const std::map<int, TDescribed> described = DescribedParameters();
  for (const TBinding& b : BundledBindings()) {
    const auto drive = described.find(b.UPID);
    if (drive == described.end()) continue;  // the test above names it
    const std::string where = b.File + " " + b.Name + " on " + std::to_string(b.UPID) + ", the drive's '" +
                              drive->second.Caption + "'";
    std::set<std::string> file = MeaningWords(b.Name + " " + b.Caption), shared;
    const std::set<std::string> drives = MeaningWords(drive->second.Caption);
    std::ranges::set_intersection(file, drives, std::inserter(shared, shared.begin()));
    const auto role = roles.find(b.UPID);
    EXPECT_TRUE(!shared.empty() || (role != roles.end() && role->second == b.Name)) << where;
    EXPECT_TRUE(drive->second.Usage & drivesim::UsageRomWrite) << where << " is not written";
  }
}

class DefinitionChoice : public WizardFixture {};

TEST_F(DefinitionChoice, NewestFileTheFirmwareTakes) {
  // The sample drive runs motion control 4.1.
  const struct {
    int plain, dated2019, dated2021;  // lowest sub version of release 4 each file needs
    const char* loaded;               // nullptr: none
  } cases[] = {{0, 0, 0, "motor_20210101"}, {0, 0, 5, "motor_20190312"}, {0, 2, 5, "motor"}, {3, 2, 5, nullptr}};
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loaded ? c.loaded : "none");
    WriteDefinition("Motors_7\\motor.adf", "", 33, c.plain);
    WriteDefinition("Motors_7\\motor_20190312.adf", "", 33, c.dated2019);
    WriteDefinition("Motors_7\\motor_20210101.adf", "", 33, c.dated2021);
    Boxes.clear();
    Manager->FADFName.clear();
    EXPECT_EQ(Init(device), c.loaded != nullptr);
    // Releases 3 to 5 report each file they pass over; in the end none is kept as required.
    const std::string passed = "The actuator definition file needs the motion control firmware 4.";
    for (std::size_t i = 0; i + (c.loaded ? 0 : 1) < Boxes.size(); ++i)
      EXPECT_EQ(Boxes[i].substr(0, passed.size()), passed);
    if (c.loaded) {
      EXPECT_EQ(Manager->FADFName, c.loaded);
    } else {
      ASSERT_EQ(Boxes.size(), 4u);
      EXPECT_EQ(Boxes[3],
                "The actuator definition file needs the motion control firmware  or newer, the drive runs 4.1.");
    }
  }
}

TEST_F(DefinitionChoice, ReleaseSixNamesTheVersionItNeeds) {
  drivesim::TDriveSim sim(DriveOptions("motor", {"--parameter=0x055A,2,0x04,6", "--parameter=0x055B,2,0x04,5"}));
  TDevice* device = Login(sim);
  WriteDefinition("Motors_7\\motor_20210101.adf", "");
  WriteDefinition("Motors_7\\motor.adf", "");
  EXPECT_FALSE(Init(device));
  EXPECT_EQ(Manager->FMotFileMCMainVersion, 6);
  EXPECT_EQ(Manager->FMotFileMCSubVersion, 7);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0],
            "The actuator definition file needs the motion control firmware 6.7 or newer, the drive runs 6.5.");
}

TEST_F(DefinitionChoice, FirmwareChecks) {
  struct TCase {
    const char* body;
    int version;
    bool compatible;
    const char* box;  // nullptr: none
  };
  const auto check = [&](const std::vector<std::string>& Firmware, const std::vector<TCase>& Cases) {
    drivesim::TDriveSim sim(DriveOptions("motor", Firmware));
    TDevice* device = Login(sim);
    Manager->Init(device, false);  // takes the services; the file is missing
    for (const TCase& c : Cases) {
      SCOPED_TRACE(std::string(c.body) + " version " + std::to_string(c.version));
      Boxes.clear();
      const auto dict = CheckedCast<TSLDictionary>(Sl(DefinitionText(c.body, c.version)));
      EXPECT_EQ(Manager->CheckForFirmwareCompatibility(*dict, *Manager->ParameterService(), true), c.compatible);
      EXPECT_EQ(Boxes, c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
  };
  const char* pc = "The actuator definition file is not compatible with this program version.";
  check({}, {{"", 24, false, pc}, {"", 25, true, nullptr}, {"", 42, true, nullptr}, {"", 43, false, pc},
             {"", 69, false, pc}, {"", 70, true, nullptr}});
  const char* bits = "The drive's motion control firmware lacks features the actuator definition file needs.";
  check({"--parameter=0x055A,2,0x04,7", "--parameter=0x055B,2,0x04,0", "--parameter=0x123C,4,0x04,0"},
        {{"/ADFFeatureFlag1 4", 33, true, nullptr},
         {"/ADFFeatureFlag1 8", 33, false, bits},
         {"/ADFFeatureCounter 32 /ADFFeatureFlag2 1", 33, true, nullptr},
         {"/ADFFeatureCounter 33 /ADFFeatureFlag2 1", 33, false, bits}});
  check({"--parameter=0x055A,2,0x04,5"}, {{"", 33, false, "ADF file not compatible with Firmware Release 5.x"}});
  check({"--parameter=0x055A,2,0x04,9"}, {{"", 33, false, "Unknown MC Firmware main version!"}});
  check({"--parameter=0x055A,2,0x04,2"}, {{"", 33, false, "Unknown MC Firmware main version!"}});
}

TEST_F(DefinitionChoice, MissingFilesAndDriveParameters) {
  {
    // Firmware without the actuator file's parameter.
    DropFromFirmware(6220);
    drivesim::TDriveSim sim({"--udp4"});
    EXPECT_FALSE(Init(Login(sim)));
    CopyFirmware();
    EXPECT_EQ(Boxes, std::vector<std::string>{"Missing or incompatible software! The motor wizard cannot be started!"});
  }
  drivesim::TDriveSim sim(DriveOptions("absent"));
  TDevice* device = Login(sim);
  View.NoFileChoice = nmfUpdate;
  EXPECT_FALSE(Init(device));
  EXPECT_EQ(View.Calls, (std::vector<std::string>{"NoMotorFile absent.adf", "CheckForMotorDataUpdates"}));
  // Open another file: the user's choice loads as a new actuator.
  WriteDefinition("Motors_7\\other.adf", "");
  View.Calls.clear();
  View.NoFileChoice = nmfOpenOther;
  View.OpenAnswer = WideToAnsi(Data("Motors_7/other.adf"));
  EXPECT_TRUE(Init(device));
  EXPECT_EQ(Manager->FADFName, "other");
  EXPECT_FALSE(Manager->FLastPageVisited);
  EXPECT_FALSE(Manager->FInitializing);
  EXPECT_EQ(View.Calls[1], "Open Actuator Data Files(*.adf )|*.adf|Module Data Files(*.mdf )|*.mdf .adf");
  EXPECT_EQ(View.OpenedIn, WideToAnsi(Data("Motors_7/")));
}

TEST_F(DefinitionChoice, ModuleFileOfTheDriveThenItsActuatorFile) {
  drivesim::TDriveSim sim(DriveOptions("motor", {"--text-parameter=6255,16,0x0F,module"}));
  TDevice* device = Login(sim);
  WriteDefinition("Motors\\module.mdf", "");
  EXPECT_TRUE(Init(device));
  EXPECT_TRUE(Manager->FModuleWizard);
  EXPECT_EQ(Manager->FMDFName, "module");
  // Without the module file the standard actuator file of the program folder is used.
  std::filesystem::remove(Folder / "Motors" / "module.mdf");
  WriteDefinition("Motors_7\\motor.adf", "");
  EXPECT_TRUE(Init(device));
  EXPECT_FALSE(Manager->FModuleWizard);
  EXPECT_EQ(Manager->FADFName, "motor");
  EXPECT_EQ(Messages.Messages.back(),
            "Missing module.mdf file! The motor wizard will be started with the standard motor.adf.");
  // Neither: the warning; No ends the run, Yes lets the user choose (nothing chosen: false).
  std::filesystem::remove(Folder / "Motors_7" / "motor.adf");
  Answer = mrNo;
  EXPECT_FALSE(Init(device));
  EXPECT_EQ(Boxes.back(), "The actuator definition file motor.adf was not found. Do you want to choose another file?");
  Answer = mrYes;
  View.Calls.clear();
  EXPECT_FALSE(Init(device));
  EXPECT_EQ(View.Calls.size(), 1u);  // the open dialog, cancelled
}

TEST_F(DefinitionChoice, CompositeActuatorPartInItsFolder) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  WriteDefinition("Motors_7\\lr.adf",
                  "/CompositeType #1 /PartsArray [A [D /PartCaption 'Lift' /ADFName 'parts\\lift'] "
                  "[D /PartCaption 'Turn' /ADFName 'parts\\turn']]");
  WriteDefinition("Motors_7\\parts\\lift_20200101.adf", "/WizardValues [A [D /Name 'Part' /Type 'INTEGER' /Value 1]]");
  WriteDefinition("Motors_7\\lift.adf", "");
  View.OpenAnswer = WideToAnsi(Data("Motors_7/lr.adf"));
  EXPECT_TRUE(Init(device, true));
  EXPECT_EQ(View.Calls.back(), "ChoosePart Lift Turn");
  EXPECT_EQ(Manager->FADFName, "lift_20200101");
  EXPECT_TRUE(Manager->GetWizValExists("part"));
  View.PartChoice = 1;  // no file for it
  EXPECT_FALSE(Init(device, true));
  View.PartChoice = -1;
  EXPECT_FALSE(Init(device, true));
}

TEST_F(DefinitionChoice, UserFolderOfModuleFiles) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  WriteDefinition("Motors\\mine.mdf", "");
  View.FolderChoice = dfcUserFolder;
  View.OpenAnswer = WideToAnsi(Data("Motors/mine.mdf"));
  EXPECT_TRUE(Init(device, true));
  EXPECT_TRUE(Manager->FModuleWizard);
  EXPECT_EQ(View.Calls, (std::vector<std::string>{"ChooseDefinitionFolder",
                                                  "Open Module Data Files(*.mdf )|*.mdf .mdf"}));
  EXPECT_EQ(View.OpenedIn, WideToAnsi(Data("Motors/")));
  View.FolderChoice = dfcCancel;
  EXPECT_FALSE(Init(device, true));
}

}  // namespace
