// The tree printer's actions on a drive of the bundled firmware (drivesim on a
// pseudo-terminal): the text export of all parameters, in hexadecimal and in decimal
// form, taken back into a drive of default values by the raw-data import until both
// drives hold the same values, every text exactly as the tree shows it; the requests'
// states (busy, codes that only disconnect, a failed action); the UPID list of the same
// drive.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "DamageSweep.h"
#include "FileText.h"
#include "Launcher.h"
#include "ParameterDriveFixture.h"
#include "RoundTrip.h"
#include "TempFolder.h"
#include "parameters/data/RawDataImport.h"
#include "parameters/values/ChoiceParameters.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/StringParameters.h"
#include "report/ParameterTreePrint.h"
#include "report/ParameterTextExport.h"

namespace {

using namespace vt;
namespace fs = std::filesystem;

constexpr std::int32_t RotaryOnUPID = 4504;
constexpr std::int32_t FactorsHigh = 2053;  // the high halves of the four unit factors

class ParameterDocuments : public ParameterDriveFixture {
 protected:
  void TearDown() override {
    SetRawDataHexChoice(nullptr);
    ParameterDriveFixture::TearDown();
  }
  static TParameterTreePrint& Printer() { return ParameterTreePrint(); }
  // The printer pointed at a file of that name and Device.
  fs::path NewFile(const TDevice* Device, const char* Name) {
    const fs::path file = Dir.Path() / Name;
    Printer().DeviceName = Device->Name();
    Printer().IncludeRoot = false;
    Printer().FileName = file;
    return file;
  }
  // Runs the action until the printer's client is gone.
  void Run(std::uint8_t Action) {
    ASSERT_TRUE(Printer().Execute(Action));
    ASSERT_TRUE(StepUntil([] { return !Printer().Busy(); }));
  }
  static TParameterService* Parameters(TDevice* Device) {
    return Device->Sibling<TParameterService>("ParameterService");
  }
  // The file's lines without their CR LF.
  static std::vector<AnsiString> Lines(const fs::path& File) {
    std::vector<AnsiString> lines;
    std::istringstream text(FileText(File));
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(0, line.size() - 1));
    return lines;
  }
  // Logs in to Target as User and imports the file, until the write has ended.
  TDevice* ImportInto(const TLink& Target, const fs::path& File, const WideString& User = u"USER",
                      const WideString& Password = u"") {
    TDevice* device = LoginDevice(Target, User, Password);
    EXPECT_EQ(device->State(), dstStarted);
    TParameterService* service = Parameters(device);
    service->SetParameterValue_PVL(Lines(File));
    EXPECT_TRUE(StepUntil([&] { return service->IsReady() && !service->PVL_Flag; }));
    return device;
  }
  // Imports the file into a stopped drive of the sample firmware's defaults (nothing
  // asks to stop it); the drive's values.
  std::map<std::uint16_t, std::pair<std::string, std::string>> Imported(const fs::path& File) {
    drivesim::TDriveSim target({"--pty", "--user-password=", "--running=0"});
    TDevice* device = ImportInto(PtyLink(target), File);
    auto values = DriveValues(target);
    StopDevice(device);
    return values;
  }

  TempFolder Dir;
  TMessageCatcher Caught;
  std::vector<std::string>& Messages = Caught.Messages;
};

// Values away from their defaults: a text over three pieces and a 32-bit number.
const std::vector<std::string> ChangedDrive = {"--pty", "--user-password=", "--text-parameter=1000,16,0x0F,Axis Zwei",
                                               "--parameter=0x3001,4,0x0F,2500"};

TEST_F(ParameterDocuments, AllParametersGoBackIntoADriveInBothForms) {
  drivesim::TDriveSim source(ChangedDrive);
  TDevice* device = LoginDevice(PtyLink(source), u"USER");
  const fs::path hex = NewFile(device, "hex.pvl");
  Run(TParameterTreePrint::ActSaveAll);
  SetRawDataHexChoice([] { return false; });
  const fs::path dec = NewFile(device, "dec.pvl");
  Run(TParameterTreePrint::ActSaveAll);
  const auto expected = DriveValues(source);
  StopDevice(device);
  ASSERT_TRUE(Messages.empty()) << Messages.front();

  const std::string text = FileText(hex);
  // The first block opens with its module.
  EXPECT_EQ(text.substr(0, 80),
            "@FileType,PVL\r\n@FormatVersion,1\r\n\r\n@StartObject,Parameter\r\n@TreeFileName,VXOS_VX");
  EXPECT_NE(text.find("\r\n03E9h,73697841h,000Fh,"), std::string::npos) << text;  // "Axis"
  EXPECT_NE(text.find("\r\n@EndData\r\n@EndObject\r\n\r\n\r\n@StartObject,Parameter\r\n"), std::string::npos);
  EXPECT_NE(FileText(dec).find("\r\n1001, 1936291905, 15, "), std::string::npos);

  // Every line finds its parameter: a text's pieces hold no other parameter's UPID.
  for (const fs::path& file : {hex, dec}) {
    SCOPED_TRACE(file.filename().string());
    Messages.clear();
    EXPECT_EQ(Imported(file), expected);
    EXPECT_EQ(Messages, std::vector<std::string>{"finish with import RawData"});
  }
}

// The value text of every text parameter and text folder, by UPID, as the tree shows it.
std::map<std::int32_t, std::string> ShownTexts(TParameterService& Service) {
  std::map<std::int32_t, std::string> texts;
  Service.ForEachParameter([&](TParameter* Node, bool&) {
    if (!dynamic_cast<TStringParameter*>(Node) && !dynamic_cast<TCapDirParameter*>(Node)) return;
    TValueRec value;
    if (Node->GetValid()) Node->GetScaledValue(value, usSI, Node->GetDisplayModeStr());
    texts[Node->UPID()] = Node->GetValid() ? value.ValueStr.str() : "<not valid>";
  });
  return texts;
}

// Every text the user may write, of lengths around the four characters of a line, with the
// characters a line gives a meaning (blank, comma, "@", "h") and one of the upper half.
const std::vector<std::string> TextsAway = {
    "--text-parameter=1000,16,0x0F,Achse, @h 2", "--text-parameter=720,32,0x0F,Project 0123456789abcdefghijklm",
    "--text-parameter=4352,20,0x0F,", "--text-parameter=6220,32,0x0F,VX-LM2041.adf",
    "--text-parameter=6255,16,0x0F,Lin\xE4r"};
// The same texts at full length on the drive that takes them.
const std::vector<std::string> TextsFull = {"--text-parameter=1000,16,0x0F," + std::string(16, 'Z'),
                                            "--text-parameter=720,32,0x0F," + std::string(32, 'Z'),
                                            "--text-parameter=4352,20,0x0F," + std::string(20, 'Z'),
                                            "--text-parameter=6220,32,0x0F," + std::string(32, 'Z'),
                                            "--text-parameter=6255,16,0x0F," + std::string(16, 'Z')};

std::vector<std::string> DriveArgs(std::vector<std::string> Args, const std::vector<std::string>& Texts) {
  Args.insert(Args.end(), Texts.begin(), Texts.end());
  return Args;
}

// Every text parameter of the bundled tree exported and imported into a drive whose texts
// are longer: the drive holds each text byte for byte, in the memories the parameter has
// writable, and the tree shows exactly the text, without the padding of the file's last
// line; the drive's name renames the device.
TEST_F(ParameterDocuments, EveryTextComesBackExactly) {
  drivesim::TDriveSim source(DriveArgs({"--pty", "--user-password="}, TextsAway));
  TDevice* device = LoginDevice(PtyLink(source), u"DEVELOPER", AnsiToWide(DeveloperPassword));
  ASSERT_EQ(device->State(), dstStarted);
  const fs::path file = NewFile(device, "texts.pvl");
  Run(TParameterTreePrint::ActSaveAll);
  const auto sourceValues = DriveValues(source);
  const auto shown = ShownTexts(*Parameters(device));
  StopDevice(device);
  ASSERT_EQ(shown.at(1000), "Achse, @h 2");
  ASSERT_EQ(shown.at(6255), "Lin\xE4r");

  drivesim::TDriveSim target(DriveArgs({"--pty", "--user-password=", "--running=0"}, TextsFull));
  const auto before = DriveValues(target);
  TDevice* imported = ImportInto(PtyLink(target), file, u"DEVELOPER", AnsiToWide(DeveloperPassword));
  EXPECT_EQ(ShownTexts(*Parameters(imported)), shown);
  EXPECT_EQ(imported->Caption(), "Achse, @h 2");
  const auto after = DriveValues(target);
  for (const auto& [upid, text] : shown) {
    SCOPED_TRACE(upid);
    const TParameter* node = Parameters(imported)->FindParameterWithDeviceUPID(upid);
    const auto at = static_cast<std::uint16_t>(upid);
    if (!sourceValues.contains(at)) continue;  // a text the drive does not hold
    const bool stored = (node->AddrUsage() & 0x08) != 0;
    EXPECT_EQ(after.at(at).first, stored ? sourceValues.at(at).first : before.at(at).first);
    EXPECT_EQ(after.at(at).second, sourceValues.at(at).second);
  }
  EXPECT_EQ(Messages, std::vector<std::string>{"finish with import RawData"});
  StopDevice(imported);
}

// Every value the raw data carry, at its type's extremes and a typical value, goes from one
// drive through the export in both forms into a drive of defaults and lands byte for
// byte. The format carries no floats (the import names their lines as not written); the
// passwords are drivesim's own options, which the logins need; the unit system, the
// rotary switch and the high halves of the unit factors (doubles in two 32-bit halves,
// all ones a NaN no value scales by) stay as they are, as they change how values scale.
TEST_F(ParameterDocuments, EveryValueMakesTheRoundTrip) {
  // On UDP: a pseudo-terminal's name comes again for the next drive.
  const std::vector<std::string> args = {"--udp4", "--user-password=", "--running=0"};
  const auto login = [&](drivesim::TDriveSim& Sim) {
    return LoginDevice(Udp4Link(Sim), u"DEVELOPER", AnsiToWide(DeveloperPassword));
  };
  std::vector<test::TRoundTripRow> rows;
  {
    drivesim::TDriveSim plain(args);
    TDevice* device = login(plain);
    rows = test::RoundTripRows(*Parameters(device), DriveValues(plain), [](TParameter& Node) {
      const std::int32_t upid = Node.MasterUPID();
      return (Node.AddrUsage() & AddrRomWrite) && !Node.IsFloat() && upid != 0x0CC0 && upid != 0x0CC5 &&
             upid != UnitSystemUPID && upid != RotaryOnUPID && (upid < FactorsHigh || upid >= FactorsHigh + 4);
    });
    StopDevice(device);
  }
  for (const test::TRoundTripRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Messages.clear();
    drivesim::TDriveSim source(test::WithRow(args, row));
    test::ApplyRow(source, row);
    TDevice* device = login(source);
    const fs::path hex = NewFile(device, "hex.pvl");
    Run(TParameterTreePrint::ActSaveAll);
    SetRawDataHexChoice([] { return false; });
    const fs::path dec = NewFile(device, "dec.pvl");
    Run(TParameterTreePrint::ActSaveAll);
    SetRawDataHexChoice(nullptr);
    const auto expected = DriveValues(source);
    StopDevice(device);
    ASSERT_TRUE(Messages.empty()) << Messages.front();
    for (const fs::path& file : {hex, dec}) {
      SCOPED_TRACE(file.filename().string());
      Messages.clear();
      drivesim::TDriveSim target(args);
      TDevice* imported = ImportInto(Udp4Link(target), file, u"DEVELOPER", AnsiToWide(DeveloperPassword));
      test::ExpectRoundTrip(row, expected, DriveValues(target));
      EXPECT_EQ(Messages, std::vector<std::string>{"finish with import RawData"});
      StopDevice(imported);
    }
    if (HasFailure()) break;
  }
}

// Lines as the reader gets them from Text: split at the line ends, without the CR.
std::vector<AnsiString> TextLines(const std::string& Text) {
  std::vector<AnsiString> lines;
  for (std::string line : test::SplitLines(Text)) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A variant the raw data cannot tell from another file: a parameter line removed, a digit
// changed to another digit, or to a blank, which the reader drops wherever it stands in a
// number ("1000h" reads as "000h").
bool CarriesNoCheck(const test::TDamage& Damage, const std::vector<AnsiString>& Lines) {
  int line = 0;
  char from = 0, to = 0;
  TRawDataFields fields;
  if (std::sscanf(Damage.What.c_str(), "line %d", &line) != 1 || !RawDataFields(Lines.at(line - 1), fields))
    return false;
  if (Damage.What.ends_with(" removed") || Damage.What.ends_with(" to blank")) return true;
  return std::sscanf(Damage.What.c_str(), "line %d: '%c' to '%c'", &line, &from, &to) == 3 &&
         std::isdigit(static_cast<unsigned char>(from)) && std::isdigit(static_cast<unsigned char>(to));
}

// The raw-data export of all parameters, damaged a line at a time and imported as the
// commander does (the file's frame checked, then its parameters): each variant is
// refused with nothing written, or writes what the valid file writes. The format carries
// no check of a parameter line: a line removed, or a digit changed to another, is read
// as a file without that value or with another one, and is left out.
TEST_F(ParameterDocuments, DamagedRawDataAreRefusedOrReadAsTheValidFile) {
  const std::vector<std::string> args = {"--udp4", "--user-password=", "--running=0"};
  const auto exported = [&](drivesim::TDriveSim& Sim, const char* Name) {
    TDevice* device = LoginDevice(Udp4Link(Sim), u"USER");
    NewFile(device, Name);
    Printer().SaveRawDataFile(Parameters(device), TParameterTreePrint::SaveAll, [](TAtomicFile&) {});
    StopDevice(device);
    return FileText(Dir.Path() / Name);
  };
  drivesim::TDriveSim source(DriveArgs(args, TextsAway));
  source.Set("change=0x2000:0xC0A8010A change=0x300F:3000000000 change=0x102F:70000 change=0x1010:-1");
  const std::string valid = exported(source, "valid.pvl");
  drivesim::TDriveSim target(args);
  const std::vector<AnsiString> restore = TextLines(exported(target, "restore.pvl"));
  TDevice* device = LoginDevice(Udp4Link(target), u"USER");
  TParameterService* service = Parameters(device);
  const auto import = [&](const std::vector<AnsiString>& Lines) {
    CheckRawDataFile(Lines);
    service->SetParameterValue_PVL(Lines);
    EXPECT_TRUE(StepUntil([&] { return service->IsReady() && !service->PVL_Flag; }));
  };
  const auto before = DriveValues(target);
  import(TextLines(valid));
  const auto fromValid = DriveValues(target);
  ASSERT_NE(fromValid, before);
  import(restore);
  ASSERT_EQ(DriveValues(target), before);

  const std::vector<AnsiString> lines = TextLines(valid);
  test::TDamageTally tally("raw data parameters");
  for (const test::TDamage& damage : test::DamagedVariants(valid, 12)) {
    if (CarriesNoCheck(damage, lines)) continue;
    SCOPED_TRACE(damage.What);
    bool refused = false;
    try {
      import(TextLines(damage.Text));
    } catch (const std::exception&) {
      refused = true;
    }
    const auto now = DriveValues(target);
    test::ExpectRefusedOrSame(refused, before, fromValid, now);
    tally.Add(refused);
    if (now != before) import(restore);
    if (HasFailure()) break;
  }
  StopDevice(device);
}

// A second action before the first has run is refused and leaves it alone; codes without
// an action only connect and disconnect; a failed action is shown and the printer is
// ready for the next.
TEST_F(ParameterDocuments, RequestsRefusedWhileBusyAndFailuresShown) {
  drivesim::TDriveSim drive({"--pty", "--user-password="});
  TDevice* device = LoginDevice(PtyLink(drive), u"USER");
  const fs::path file = NewFile(device, "p.pvl");
  ASSERT_TRUE(Printer().Execute(TParameterTreePrint::ActSaveAll));
  EXPECT_FALSE(Printer().Execute(TParameterTreePrint::ActSaveDiffs));
  EXPECT_EQ(Printer().CurrentAction, TParameterTreePrint::ActSaveDiffs);
  EXPECT_EQ(Printer().State(), TParameterTreePrint::stSaveAll);
  ASSERT_TRUE(StepUntil([] { return !Printer().Busy(); }));
  const std::string saved = FileText(file);
  EXPECT_NE(saved.find("@EndObject"), std::string::npos);

  Run(2);
  EXPECT_EQ(FileText(file), saved);

  Printer().FileName = Dir.Path() / "missing" / "p.pvl";
  ASSERT_TRUE(Printer().Execute(TParameterTreePrint::ActSaveAll));
  EXPECT_TRUE(StepUntil([&] { return Printer().State() == TParameterTreePrint::stReady && !Messages.empty(); }));
  EXPECT_TRUE(Printer().Busy());  // until the next step disconnects
  EXPECT_TRUE(StepUntil([] { return !Printer().Busy(); }));
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Cannot create file", 0), 0u) << Messages[0];

  EXPECT_THROW(
      {
        Printer().DeviceName = "NOBOX";
        Printer().Execute(TParameterTreePrint::ActSaveAll);
      },
      Exception);
  StopDevice(device);
}

// A device that goes while its action waits takes the action with it: the printer is
// free for the next one.
TEST_F(ParameterDocuments, ADeviceGoneWithItsPendingAction) {
  drivesim::TDriveSim drive({"--pty", "--user-password="});
  TDevice* device = LoginDevice(PtyLink(drive), u"USER");
  const fs::path file = NewFile(device, "p.pvl");
  ASSERT_TRUE(Printer().Execute(TParameterTreePrint::ActSaveAll));
  DeviceManager()->DestroyDevice(device);  // before the provider's next step
  EXPECT_FALSE(Printer().Busy());
  EXPECT_FALSE(fs::exists(file));
  drivesim::TDriveSim next({"--pty", "--user-password="});
  TDevice* other = LoginDevice(PtyLink(next), u"USER");
  NewFile(other, "q.pvl");
  Run(TParameterTreePrint::ActSaveAll);
  EXPECT_NE(FileText(Dir.Path() / "q.pvl").find("@EndObject"), std::string::npos);
  StopDevice(other);
}

// The UPID list of the same drive: the blocks as the text export opens them, every
// piece of a text on its own UPID, parameters without the ROM bit too; a device without
// variable service ends after its last parameter block.
TEST_F(ParameterDocuments, UPIDListOfTheBundledTree) {
  drivesim::TDriveSim drive({"--pty", "--user-password="});
  TDevice* device = LoginDevice(PtyLink(drive), u"USER");
  const fs::path file = NewFile(device, "u.csv");
  Printer().CreateUPIDList(Parameters(device));
  const std::string text = FileText(file);
  EXPECT_EQ(text.substr(0, 70), "@FileType,UPID_LIST\r\n@FormatVersion,1\r\n\r\n@StartObject,Parameter\r\n@Tree");
  EXPECT_NE(text.find("\r\n@StartData\r\n@Col1:UPID,@Col2:MasterUPID,@Col3:Path\r\n"), std::string::npos);
  for (const char* line : {"03E9h,03E9h,", "03EAh,03EAh,", "03EBh,03EBh,", "03ECh,03ECh,", "03F3h,03F3h,"})
    EXPECT_NE(text.find(std::string("\r\n") + line), std::string::npos) << line;
  EXPECT_EQ(text.find("\r\n03E8h,"), std::string::npos);  // a text's own UPID has no line
  EXPECT_TRUE(text.ends_with("@EndData\r\n@EndObject\r\n\r\n"));
  EXPECT_EQ(text.find("@StartObject,Variable"), std::string::npos);
  EXPECT_EQ(Printer().State(), TParameterTreePrint::stReady);
  StopDevice(device);
}

}  // namespace
