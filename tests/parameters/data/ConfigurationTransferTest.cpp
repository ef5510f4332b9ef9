// Drive configurations end to end against drivesim: every parameter class of one drive is
// read into a configuration file through the module service's data interfaces and loaded
// into another drive, of the same release or of the older one, whose differences become
// import warnings and the import log; entries and writes a drive does not take as they
// stand; a firmware without passwords; and the checks a configuration or its file passes
// before any data interface runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "DamageSweep.h"
#include "DriveValues.h"
#include "FileText.h"
#include "OlderReleaseWarnings.h"
#include "ParameterDriveFixture.h"
#include "RoundTrip.h"
#include "TestUtil.h"
#include "devices/ImportWarnings.h"
#include "parameters/data/ParameterTreeData.h"
#include "platform/DateTime.h"
#include "runtime/coding/Conversions.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

class ConfigurationTransfer : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    // The bundled folder itself: its older release lies below it.
    WorkDir = AnsiToWide(VT_DATA_DIR) + u"/";
    AppDataDir = AnsiToWide((Folder / "user").string()) + u"/";
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons Buttons) {
      Questions.push_back(WideToUtf8(Text));
      Defaults.push_back(MessageDlgDefaultButton());
      if (Buttons & MsgDlgButton(mbYes)) return Answer == mrOk ? mrYes : Answer;
      return Answer;
    });
    ApplicationState().ParaRefreshFlag = 1;
    ImportWarnings().Clear();
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    SetConfigPasswordHandler(nullptr);
    ImportWarnings().Clear();
    ParameterDriveFixture::TearDown();
  }

  TDevice* Login(const TLink& Link, const WideString& User = u"GUEST") {
    TDevice* device = LoginDevice(Link, User);
    EXPECT_EQ(device->State(), dstStarted);
    return device;
  }
  static TModuleService* Module(TDevice* Device) { return Device->Sibling<TModuleService>("ModuleService"); }
  static TParameterService* Parameters(TDevice* Device) {
    return Device->Sibling<TParameterService>("ParameterService");
  }
  // Every data object of every interface into the file, as a save of everything does.
  void Save(TDevice* Device, const std::string& File) {
    TModuleService* module = Module(Device);
    CollectEveryItem(Device);
    module->SetAdvSaveFlag(true);
    module->SetFileName(File);
    module->SaveToFile();
  }
  // The checks, then the accepted items prepared and put; false when refused.
  bool Load(TDevice* Device, const std::string& File) {
    TModuleService* module = Module(Device);
    module->SetFileName(File);
    module->LoadFromFile();
    return PutItems(module);
  }
  // The accepted items of the configuration checked last prepared and put.
  bool PutItems(TModuleService* Module) {
    if (!Module->ActionSuccess()) return false;
    RunDataItems(Module, dcPrepareImport);
    RunDataItems(Module, dcPutData);
    return true;
  }
  std::string Value(TDevice* Device, std::int32_t UPID) {
    TValueRec value;
    Parameters(Device)->FindParameter(UPID)->GetScaledValue(value, usSI, "DEC");
    return value.ValueStr.str();
  }
  void RoundTrip(const std::function<bool(TParameter&)>& Carried,
                 const std::function<void(TDevice* From, TDevice* To)>& Trip);
  std::vector<std::string> Warnings() const {
    std::vector<std::string> lines;
    for (const TImpWarnItem& item : ImportWarnings().Items()) lines.push_back(TImportWarnings::LogLine(item));
    return lines;
  }

  TModalResult Answer = mrOk;
  std::vector<std::string> Messages;
  std::vector<std::string> Questions;
  std::vector<std::optional<TMsgDlgBtn>> Defaults;  // of each question
};

// A drive's configuration in a file: "Info" in its order and from the drive's parameters,
// one "Parameters" item per class, UPID-valued data as master UPIDs; loaded into another
// drive of the same release, every stored value arrives there, without a warning.
TEST_F(ConfigurationTransfer, SaveAndLoadIntoAnotherDrive) {
  // The monitored UPID names parameter 0x1014 by its device UPID 0x1514; the release
  // text ends in blanks.
  drivesim::TDriveSim source({"--udp4", "--parameter=0x1020,2,0x0F,5396", "--text-parameter=0x0424,16,4,VX2 4.1.0   ",
                              "--parameter=0x3000,2,0x0F,650"});
  drivesim::TDriveSim target({"--udp4", "--running=0"});
  TDevice* from = Login(Udp4Link(source));
  TDevice* to = Login(Udp4Link(target));
  const std::string file = (Folder / "drive.vxc").string();
  Save(from, file);
  ASSERT_FALSE(Module(from)->SaveAbort());
  EXPECT_TRUE(Messages.empty()) << Messages.front();

  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  auto* dict = CheckedCast<TSLDictionary>(stored->GetData());
  auto* info = CheckedCast<TSLDictionary>(dict->GetObjWithName(u"Info"));
  std::vector<std::string> keys;
  for (int i = 0; i < info->GetCount(); ++i) keys.push_back(WideToUtf8(info->GetNameAtIndex(i)));
  EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Version", "Trees", "DeviceType", "ControllerType",
                                            "ControllerVersion", "Software", "Port", "L1PW", "L2PW",
                                            "FirmwareRelease"}));
  EXPECT_EQ(info->GetStrWithName(u"Type"), u"Vorlix configuration");
  EXPECT_EQ(info->GetIntWithName(u"Version"), 3);
  EXPECT_EQ(info->GetStrWithName(u"DeviceType"), u"VX2 Servo");
  EXPECT_EQ(info->GetIntWithName(u"ControllerType"), 3073);
  EXPECT_EQ(WideToUtf8(info->GetStrWithName(u"Port")), "ETH " + IntToIPStr(static_cast<std::uint32_t>(from->DeviceIP)));
  EXPECT_EQ(info->GetStrWithName(u"L1PW"), u"user");
  EXPECT_EQ(info->GetStrWithName(u"FirmwareRelease"), u"VX2 4.1.0");
  EXPECT_EQ(Text(info->GetObjWithName(u"Software")),
            Text(Sl("[D /OS_Info [D /SoftwareName 'VX2 OS 4.1' /TreeName 'VXOS_VX2_V4S1_0'] /MC_Info [D /SoftwareName "
                    "'VX2 MC 4.1' /TreeName 'VXMC_VX2_V4S1_0'] /INTF_Info [D /SoftwareName 'VX2 ETH 2.0' /TreeName "
                    "'VXIFETH_VX2_V2S0_0'] /APP_Info [D /SoftwareName 'VX2 Servo 3.2' /TreeName "
                    "'VXAPSERVO_VX2_V3S2_0']]")));
  auto* items = CheckedCast<TSLArray>(dict->GetObjWithName(u"Items"));
  ASSERT_EQ(items->GetCount(), Parameters(from)->GetClassCount());
  TDataItem first(CheckedCast<TSLDictionary>(items->GetObjAtIndex(0)));
  EXPECT_EQ(first.GetTypeName(), u"Parameters");
  EXPECT_EQ(first.GetVersion(), 2);
  EXPECT_EQ(WideToAnsi(first.GetDataName()), Parameters(from)->GetClassRoot(0)->Caption());
  EXPECT_EQ(first.GetDataPath(), u"Configuration");
  EXPECT_NE(ReadText(file).find("Monitored UPID' /Data '4116'"), std::string::npos) << ReadText(file);

  ASSERT_TRUE(Load(to, file));
  EXPECT_TRUE(Questions.empty()) << Questions.front();
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  int compared = 0;
  Parameters(from)->ForEachParameter([&](TParameter* Node, bool&) {
    if (Node->UPID() > 0xFFFF || !(Node->AddrUsage() & AddrRomWrite) || Node->IsSafetyParameter()) return;
    EXPECT_EQ(Value(to, Node->MasterUPID()), Value(from, Node->MasterUPID())) << Node->GetPath();
    ++compared;
  });
  EXPECT_GT(compared, 30);
  EXPECT_EQ(Value(to, 12288), "650");
  EXPECT_EQ(Value(to, 4128), "5396");
}

// The values of every row of the round trip's table (RoundTrip.h) that Carried selects:
// set in one drive, carried by Trip from a device logged in to it to one logged in to a
// drive of defaults, the second drive holding what the first holds.
void ConfigurationTransfer::RoundTrip(const std::function<bool(TParameter&)>& Carried,
                                      const std::function<void(TDevice* From, TDevice* To)>& Trip) {
  const std::vector<std::string> args = {"--udp4", "--user-password=", "--running=0"};
  std::vector<test::TRoundTripRow> rows;
  {
    drivesim::TDriveSim plain(args);
    TDevice* device = Login(Udp4Link(plain), u"USER");
    rows = test::RoundTripRows(*Parameters(device), DriveValues(plain), Carried);
    StopDevice(device);
  }
  for (const test::TRoundTripRow& row : rows) {
    SCOPED_TRACE(row.Name);
    drivesim::TDriveSim source(test::WithRow(args, row));
    test::ApplyRow(source, row);
    drivesim::TDriveSim target(args);
    TDevice* from = Login(Udp4Link(source), u"USER");
    TDevice* to = Login(Udp4Link(target), u"USER");
    Trip(from, to);
    test::ExpectRoundTrip(row, DriveValues(source), DriveValues(target));
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    StopDevice(from);
    StopDevice(to);
    if (HasFailure()) break;
  }
}

// What a configuration carries: every value the drive keeps in its ROM but the safety
// module's and the passwords, which drivesim's options set and the logins need.
bool InConfiguration(TParameter& Node) {
  const std::int32_t upid = Node.MasterUPID();
  return (Node.AddrUsage() & AddrRomWrite) && !Node.IsSafetyParameter() && upid != 0x0CC0 && upid != 0x0CC5;
}

// Every value a configuration carries, at its type's extremes and a typical value, lands
// byte for byte in another drive through a saved and loaded configuration file.
TEST_F(ConfigurationTransfer, EveryValueMakesTheRoundTrip) {
  RoundTrip(InConfiguration, [&](TDevice* From, TDevice* To) {
    const std::string file = (Folder / "trip.vxc").string();
    Save(From, file);
    ASSERT_FALSE(Module(From)->SaveAbort());
    ASSERT_TRUE(Load(To, file));
  });
}

// The same through a parameter class file of each class, saved and opened.
TEST_F(ConfigurationTransfer, EveryValueMakesTheRoundTripThroughClassFiles) {
  RoundTrip(InConfiguration, [&](TDevice* From, TDevice* To) {
    TParameterService* from = Parameters(From);
    TParameterService* to = Parameters(To);
    for (int i = 0; i < from->GetClassCount(); ++i) {
      const std::string file = (Folder / ("class" + std::to_string(i) + ".cfg")).string();
      {
        TParameterTreeData set;
        bool read = false;
        set.GetData(from, from->GetClassRoot(i), [&](TParameterTreeData*) { read = true; });
        ASSERT_TRUE(StepUntil([&] { return read; }));
        set.SaveToFile(file);
      }
      TParameterTreeData set;
      set.LoadFromFile(file, to);
      bool written = false;
      set.PutData(to, [&](TParameterTreeData*) { written = true; });
      ASSERT_TRUE(StepUntil([&] { return written; }));
    }
  });
}

// A byte changed where a configuration file cannot tell it from another file: in a
// number (a digit to another) or inside a quoted text, which carry no check.
bool CarriesNoCheck(const std::string& Text, const test::TDamage& Damage) {
  std::size_t at = 0;
  if (std::sscanf(Damage.What.c_str(), "byte %zu changed", &at) != 1) return false;
  const bool quoted = std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(at), '\'') % 2 == 1;
  return quoted || (std::isdigit(static_cast<unsigned char>(Text[at])) &&
                    std::isdigit(static_cast<unsigned char>(Damage.Text[at])));
}

// A drive's configuration file (one line of text) damaged and loaded into another drive:
// cut, or a byte changed, at a sample of its bytes. Each variant is refused with nothing
// written, or writes what the whole file writes.
TEST_F(ConfigurationTransfer, DamagedConfigurationsAreRefusedOrReadAsTheValidFile) {
  drivesim::TDriveSim source({"--udp4", "--parameter=0x2000,4,0x0F,0xC0A8010A", "--parameter=0x300F,8,0x0F,3000000000",
                              "--text-parameter=1000,16,0x0F,Achse Zwei"});
  drivesim::TDriveSim target({"--udp4", "--running=0"});
  TDevice* from = Login(Udp4Link(source));
  TDevice* to = Login(Udp4Link(target));
  const std::string valid = (Folder / "valid.vxc").string(), restore = (Folder / "restore.vxc").string();
  const std::string damaged = (Folder / "damaged.vxc").string();
  Save(from, valid);
  Save(to, restore);
  // Read, or refused while its items were prepared: then nothing is put.
  const auto load = [&](const std::string& File) {
    ImportWarnings().Clear();
    return Load(to, File) && !Module(to)->ImportAborted();
  };
  const auto before = DriveValues(target);
  ASSERT_TRUE(load(valid));
  const auto fromValid = DriveValues(target);
  ASSERT_NE(fromValid, before);
  ASSERT_TRUE(load(restore));
  ASSERT_EQ(DriveValues(target), before);

  const std::string text = FileText(valid);
  std::vector<test::TDamage> variants = test::DamagedVariants(text);
  const std::vector<test::TDamage> bytes = test::DamagedBytes(text, text.size() / 100);
  variants.insert(variants.end(), bytes.begin(), bytes.end());
  test::TDamageTally tally("configuration");
  for (const test::TDamage& damage : variants) {
    if (CarriesNoCheck(text, damage)) continue;
    SCOPED_TRACE(damage.What);
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << damage.Text;
    const bool refused = !load(damaged);
    const auto now = DriveValues(target);
    test::ExpectRefusedOrSame(refused, before, fromValid, now);
    tally.Add(refused);
    if (now != before) load(restore);
    if (HasFailure()) break;
  }
}

// The parameter records of a configuration file, each as SL text, in file order.
std::vector<std::string> Records(test::TStorageEnvironment& Storage, const std::string& File) {
  TRef<TSLStorageObject> stored(StorageManager->GetObject(File));
  const auto* items = CheckedCast<TSLArray>(CheckedCast<TSLDictionary>(stored->GetData())->GetObjWithName(u"Items"));
  std::vector<std::string> records;
  for (int i = 0; i < items->GetCount(); ++i) {
    const auto* set = CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(items->GetObjAtIndex(i))
                                                      ->GetObjWithName(u"ParameterTreeData"));
    const auto* array = CheckedCast<TSLArray>(set->GetObjWithName(u"DataArray"));
    for (int r = 0; r < array->GetCount(); ++r) records.push_back(Storage.Text(array->GetObjAtIndex(r)));
  }
  return records;
}

// A drive's configuration goes back into the drive after it changed, and into an
// offline device, and each saves again exactly what the file holds: every record, value,
// default, range, unit and address usage alike.
TEST_F(ConfigurationTransfer, RoundTripsThroughTheDriveAndAnOfflineDeviceStayExact) {
  drivesim::TDriveSim sim({"--udp4", "--running=0", "--parameter=0x3000,2,0x0F,650"});
  TDevice* drive = Login(Udp4Link(sim));
  const std::string first = (Folder / "first.vxc").string();
  Save(drive, first);
  const std::vector<std::string> saved = Records(*this, first);
  EXPECT_GT(saved.size(), 100u);

  sim.Set("change=0x3000:777");
  ASSERT_TRUE(StepUntil([&] { return Value(drive, 12288) == "777"; }));
  ASSERT_TRUE(Load(drive, first));
  for (const auto& w : Warnings()) ADD_FAILURE() << w;
  EXPECT_EQ(Value(drive, 12288), "650");
  const std::string back = (Folder / "back.vxc").string();
  Save(drive, back);
  EXPECT_EQ(Records(*this, back), saved);

  TDevice* offline = OpenOffline(first);
  ASSERT_EQ(offline->State(), dstStarted);
  ASSERT_TRUE(Load(offline, first));
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  const std::string again = (Folder / "offline.vxc").string();
  Save(offline, again);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  // Every record comes back as it was; the offline device adds its safety parameters,
  // which the drive's save passes over until the safety service has read them.
  std::vector<std::string> offlineRecords = Records(*this, again);
  const auto* offlineParameters = offline->Sibling<TParameterService>("ParameterService");
  std::erase_if(offlineRecords, [&](const std::string& Record) {
    const TParameter* node = offlineParameters->FindParameter(std::stoi(Record.substr(Record.find(" /UPID ") + 7)));
    return node && node->IsSafetyParameter();
  });
  EXPECT_EQ(offlineRecords, saved);
}

// A firmware without the password parameters saves its configuration with empty
// passwords.
TEST_F(ConfigurationTransfer, SaveWithoutPasswordParameters) {
  WorkDir = AnsiToWide(Folder.string()) + u"/";  // the edited descriptions, not the bundled ones
  CopyFirmware([](const std::string& Name, std::string& Contents) {
    if (Name != "VXOS_VX2_V4S1_0.IN2") return;
    const std::size_t from = Contents.find("  [R [D:String /UPID 3264 ");
    const std::size_t to = Contents.find('\n', Contents.find("[A 3269 ")) + 1;
    ASSERT_NE(from, std::string::npos);
    Contents.erase(from, to - from);
  });
  drivesim::TDriveSim sim({"--udp4", "--no-passwords"});
  TDevice* device = Login(Udp4Link(sim));
  ASSERT_EQ(Parameters(device)->FindParameter(3264), nullptr);
  const std::string file = (Folder / "open.vxc").string();
  Save(device, file);
  ASSERT_FALSE(Module(device)->SaveAbort());
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  auto* info = CheckedCast<TSLDictionary>(CheckedCast<TSLDictionary>(stored->GetData())->GetObjWithName(u"Info"));
  EXPECT_EQ(info->GetStrWithName(u"L1PW"), u"");
  EXPECT_EQ(info->GetStrWithName(u"L2PW"), u"");
}

// Entries a drive cannot take as they stand, in a configuration edited by hand: a text
// longer than the parameter is cut to its size, a UPID-valued entry naming no UPID leaves
// the parameter alone, the unit system entry sets the drive's unit system, a number this
// side cannot convert into the parameter's raw value is a warning, and a value the source
// could not read ("***") is passed over without one.
TEST_F(ConfigurationTransfer, EntriesTheDriveCannotTakeAsTheyStand) {
  drivesim::TDriveSim source({"--udp4"});
  drivesim::TDriveSim target({"--udp4", "--running=0", "--parameter=0x1020,2,0x0F,4096"});
  TDevice* from = Login(Udp4Link(source));
  TDevice* to = Login(Udp4Link(target));
  const std::string file = (Folder / "edited.vxc").string();
  Save(from, file);
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  auto* config = CheckedCast<TSLDictionary>(stored->GetData());
  auto* items = CheckedCast<TSLArray>(config->GetObjWithName(u"Items"));
  const auto setData = [&](std::int32_t UPID, const char16_t* Data) {
    for (int i = 0; i < items->GetCount(); ++i) {
      const auto* item = CheckedCast<TSLDictionary>(items->GetObjAtIndex(i));
      auto* set = CheckedCast<TSLDictionary>(item->GetObjWithName(u"ParameterTreeData"));
      auto* records = CheckedCast<TSLArray>(set->GetObjWithName(u"DataArray"));
      for (int r = 0; r < records->GetCount(); ++r) {
        auto* record = CheckedCast<TSLDictionary>(records->GetObjAtIndex(r));
        if (record->GetIntWithName(u"UPID") != UPID) continue;
        record->SetStrWithName(u"Data", Data);
        return;
      }
    }
    FAIL() << "no entry of UPID " << UPID;
  };
  setData(1000, u"Drive of the north hall, axis 12");
  setData(4128, u"65000");
  setData(2048, u"3");
  const std::string gain = Value(to, 12288);
  setData(12288, u"1e30");
  const std::string commutation = Value(to, 12310);
  setData(12310, u"***");

  Module(to)->LoadFromDict(config);
  ASSERT_TRUE(PutItems(Module(to)));
  const std::vector<std::string> warnings = Warnings();
  for (const char* line :
       {"Change,03E8h, System\\Identification\\Drive name, String size too big! The AnsiString has been truncated!",
        "Change,1020h, Motion\\Monitor\\Monitored UPID, The UPID the value names does not exist in the destination "
        "system! The parameter has been left unchanged!",
        "Warning,3000h, Servo\\Gains\\Position gain, The parameter could not be written to the destination system!"})
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), line), warnings.end()) << line;
  EXPECT_EQ(Value(to, 12288), gain);
  EXPECT_EQ(Value(to, 12310), commutation);
  for (const std::string& line : warnings) EXPECT_EQ(line.find("3016h"), std::string::npos) << line;
  EXPECT_EQ(Value(to, 1000), "Drive of the nor");  // its 16 characters
  EXPECT_EQ(Value(to, 4128), "4096");
  EXPECT_EQ(to->Sibling<TUnitService>("UnitService")->GetUnitSystem(), usImperial);
}

// An item of a type no service of the program handles is named among the import
// warnings, so that the load does not pass for complete; the others load.
TEST_F(ConfigurationTransfer, AnItemOfAnUnknownTypeIsAWarning) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim));
  const std::string file = (Folder / "unknown.vxc").string();
  Save(device, file);
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  auto* config = CheckedCast<TSLDictionary>(stored->GetData());
  auto* items = CheckedCast<TSLArray>(config->GetObjWithName(u"Items"));
  Module(device)->LoadFromDict(config);
  const int taken = Module(device)->GetDataItemCount();
  const int count = items->GetCount();
  EXPECT_TRUE(Warnings().empty());
  items->AddObject(Sl("[D /Info [D /Type 'Hologram' /Version 1 /Name 'Front' /Path ''] ]"));
  Module(device)->LoadFromDict(config);
  ASSERT_TRUE(PutItems(Module(device)));
  EXPECT_EQ(Module(device)->GetDataItemCount(), taken);
  EXPECT_EQ(items->GetCount(), count);  // the unknown item is dropped from the load
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Warning,0000h, Front, The data type 'Hologram' is unknown to this "
                                                 "program! The data has not been imported!"});
}

}  // namespace

namespace {

// Into a drive of the older release: after the newer-firmware question and the tree
// message, every difference is reported with its type, values are clamped, a missing
// option and a new parameter defaulted, and the import log holds the warnings.
TEST_F(ConfigurationTransfer, LoadIntoTheOlderRelease) {
  drivesim::TDriveSim source({"--udp4"});
  drivesim::TDriveSim older({"--udp4", "--running=0", "--firmware=older"});
  TDevice* from = Login(Udp4Link(source));
  TDevice* to = Login(Udp4Link(older));
  const std::string file = (Folder / "newer.vxc").string();
  Save(from, file);
  ASSERT_TRUE(Load(to, file));
  ASSERT_EQ(Questions.size(), 2u);
  // Loading a newer firmware's configuration is what Enter must not do.
  EXPECT_EQ(Defaults[0], mbNo);
  EXPECT_NE(Questions[1].find("Compatible parameter trees: \r   VXOS_VX2_V4S1_0\r"), std::string::npos) << Questions[1];
  const std::vector<std::string> warnings = Warnings();
  for (const std::string& line : OlderReleaseWarnings)
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), line), warnings.end()) << line;
  EXPECT_EQ(Value(to, 12288), "400");
  EXPECT_EQ(Value(to, 12310), "0");
  EXPECT_EQ(Value(to, 12299), "100");

  ImportWarnings().SetFileName(file);
  ImportWarnings().SaveWarnings(false);
  const std::string log = ImportWarnings().FileName();
  ASSERT_EQ(log.rfind((Folder / "user" / "LOG" / "ImpLog_").string(), 0), 0u) << log;
  const std::string text = FileText(log);
  EXPECT_NE(text.find("\r\nConfiguration File Name: " + file + "\r\n\r\nType of Message, UPID, Path, Message\r\n\r\n"),
            std::string::npos)
      << text;
  for (const std::string& line : OlderReleaseWarnings) EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line;
}

// Two loads within one second each keep their own log.
TEST_F(ConfigurationTransfer, LogsOfOneSecondKeepEachOther) {
  SetClock([] { return QDateTime(QDate(2026, 12, 12), QTime(1, 2, 3)); });
  std::vector<std::string> logs;
  for (const char* message : {"first load", "second load"}) {
    ImportWarnings().Clear();
    ImportWarnings().Add(iwWarning, "Servo\\Gains\\Position gain", 0x3000, message);
    ImportWarnings().SetFileName(message);
    ImportWarnings().SaveWarnings(false);
    logs.push_back(ImportWarnings().FileName());
  }
  SetClock({});
  const std::string stem = (Folder / "user" / "LOG" / "ImpLog_20261212_010203").string();
  EXPECT_EQ(logs, (std::vector<std::string>{stem + ".log", stem + "_2.log"}));
  for (std::size_t i = 0; i < logs.size(); ++i) {
    EXPECT_NE(FileText(logs[i]).find(i == 0 ? "first load" : "second load"), std::string::npos) << logs[i];
  }
}

}  // namespace

namespace {

// A write the drive refuses ends the load's list: the parameter, and each one the list
// had not reached, becomes an import warning instead of the load passing as a success.
TEST_F(ConfigurationTransfer, WritesTheDriveRefusesBecomeWarnings) {
  WorkDir = AnsiToWide(Folder.string()) + u"/";  // the edited descriptions, not the bundled ones
  CopyFirmware([](const std::string& Name, std::string& Contents) {
    if (!Name.starts_with("VXAPSERVO")) return;
    const std::string root = "[A 65584 1 'Servo' 255 0 '']]\r\n";
    Contents.insert(Contents.find(root) + root.size(),
                    "  [R [D:UInt16 /UPID 12300 /Level 2 /Caption 'Extra' /Permission 127 /AddrUsage 15 /UseVFlag '' "
                    "/UUID 4 /MinValue 0 /MaxValue 255 /DefValue 7]\r\n"
                    "     [A 12300 2 'Extra' 127 15 '' 4 0 255 7]]\r\n");
  });
  // The target's drive reads the extra parameter but takes no write of it.
  drivesim::TDriveSim source({"--udp4", "--parameter=12300,2,0x0F,9"});
  drivesim::TDriveSim target({"--udp4", "--running=0", "--parameter=12300,2,0x05,3"});
  TDevice* from = Login(Udp4Link(source));
  TDevice* to = Login(Udp4Link(target));
  const std::string file = (Folder / "refused.vxc").string();
  Save(from, file);
  ASSERT_TRUE(Load(to, file));
  const std::vector<std::string> warnings = Warnings();
  const std::string refused =
      "Warning,300Ch, Servo\\Extra, The parameter could not be written to the destination system!";
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), refused), warnings.end()) << refused;
  EXPECT_EQ(Value(to, 12300), "3");
}

// A value that is no number, or infinite, is saved as "NaN", "Inf" or "-Inf" and loaded
// back exactly, without a message or a warning.
TEST_F(ConfigurationTransfer, NaNAndInfinitiesAreSavedAndLoadedBackExactly) {
  WorkDir = AnsiToWide(Folder.string()) + u"/";  // the edited descriptions, not the bundled ones
  CopyFirmware([](const std::string& Name, std::string& Contents) {
    if (!Name.starts_with("VXAPSERVO")) return;
    const std::string root = "[A 65584 1 'Servo' 255 0 '']]\r\n";
    Contents.insert(Contents.find(root) + root.size(),
                    "  [R [D:FLOATIEEE754 /UPID 12320 /Level 2 /Caption 'Open limit' /Permission 127 /AddrUsage 15 "
                    "/UseVFlag '' /UUID 4 /MinValue 4286578688 /MaxValue 2139095040 /DefValue 0]\r\n"
                    "     [A 12320 2 'Open limit' 127 15 '' 4 4286578688 2139095040 0]]\r\n");
  });
  drivesim::TDriveSim source({"--udp4", "--parameter=4506,4,0x0F,0x7FC00000", "--parameter=12320,4,0x0F,0xFF800000"});
  drivesim::TDriveSim target({"--udp4", "--running=0", "--parameter=12320,4,0x0F,0"});
  TDevice* from = Login(Udp4Link(source));
  TDevice* to = Login(Udp4Link(target));
  const std::string file = (Folder / "special.vxc").string();
  Save(from, file);
  EXPECT_FALSE(Module(from)->SaveAbort());
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("Rotary offset' /Data 'NaN'"), std::string::npos) << text;
  EXPECT_NE(text.find("Open limit' /Data '-Inf'"), std::string::npos);

  ASSERT_TRUE(Load(to, file));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  EXPECT_TRUE(Warnings().empty()) << Warnings().front();
  EXPECT_EQ(DriveValue(target, 4506), "00 00 C0 7F");
  EXPECT_EQ(DriveValue(target, 12320), "00 00 80 FF");
  for (const TUnitSystem system : {usSI, usMetric, usImperial}) {
    TValueRec value;
    Parameters(to)->FindParameter(4506)->GetScaledValue(value, system, "SCALED");
    EXPECT_EQ(value.ValueStr.str(), "NaN");
  }
}

// A set busy reading a drive refuses to be cleared or to start another read.
TEST_F(ConfigurationTransfer, BusySetRefusesClearAndRead) {
  drivesim::TDriveSim sim({"--udp4"});
  TParameterService* service = Parameters(Login(Udp4Link(sim)));
  TParameterTreeData set;
  bool done = false;
  set.GetData(service, service->GetClassRoot(0), [&](TParameterTreeData*) { done = true; });
  EXPECT_THROW_MSG(set.Clear(), "TParameterTreeData.Clear: is not allowed in this state");
  EXPECT_THROW_MSG(set.GetData(service, service->GetClassRoot(0), nullptr), "TParameterTreeData.GetData: wrong state");
  ASSERT_TRUE(StepUntil([&] { return done; }));
  EXPECT_GT(set.Count(), 0);
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
}

// A class saved to a file of its own loads into a set that never worked for a device,
// against the service it is written into; a service that goes unmarks the set's load.
TEST_F(ConfigurationTransfer, AClassFileLoadsIntoAFreshSet) {
  drivesim::TDriveSim source({"--udp4", "--user-password=", "--parameter=0x1000,2,0x0F,1234"});
  drivesim::TDriveSim target({"--udp4", "--user-password=", "--running=0"});
  TParameterService* from = Parameters(Login(Udp4Link(source), u"USER"));
  TParameterService* to = Parameters(Login(Udp4Link(target), u"USER"));
  const std::string file = (Folder / "motion.cfg").string();
  {
    TParameterTreeData set;
    bool read = false;
    set.GetData(from, from->FindClassRoot("Motion"), [&](TParameterTreeData*) { read = true; });
    ASSERT_TRUE(StepUntil([&] { return read; }));
    set.SaveToFile(file);
  }
  TParameterTreeData set;
  set.Clear();
  set.LoadFromFile(file, to);
  bool written = false;
  set.PutData(to, [&](TParameterTreeData*) { written = true; });
  ASSERT_TRUE(StepUntil([&] { return written; }));
  EXPECT_EQ(DriveValue(target, 0x1000), "D2 04");
  EXPECT_TRUE(Messages.empty()) << Messages.front();

  set.FUserFlag = true;
  set.Abandon(to);
  EXPECT_FALSE(set.FUserFlag);
}

// Files that give no configuration: each refused with its reason in one box, and no
// item taken, nor any left of the configuration read before.
TEST_F(ConfigurationTransfer, FilesThatGiveNoConfiguration) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim));
  TModuleService* module = Module(device);
  const std::string whole = (Folder / "whole.vxc").string();
  Save(device, whole);
  module->SetFileName(whole);
  module->LoadFromFile();
  ASSERT_TRUE(module->ActionSuccess());
  const auto write = [&](const char* Name, const char* Text) {
    std::ofstream(Folder / Name) << Text;
    return (Folder / Name).string();
  };
  const std::string missing = (Folder / "none.vxc").string();
  const struct {
    std::string file;
    std::string reason;  // the start of the box's reason
  } cases[] = {
      {missing, "File with name " + missing + " doesn't exist!)"},
      {write("broken.vxc", "[D /Info [D /Version 3 "), "File corrupted!)"},
      {write("bare.vxc", "[D /Items [A ] ]\r\n"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Questions.clear();
    module->SetFileName(c.file);
    module->LoadFromFile();
    EXPECT_FALSE(module->ActionSuccess());
    EXPECT_TRUE(module->ImportAborted());
    EXPECT_EQ(module->GetDataItemCount(), 0);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].rfind("Importing aborted: '" + c.file + "' (" + c.reason, 0), 0u) << Questions[0];
  }
}

// The checks before any data interface runs: format versions, the password by user
// level, with the answers of a scripted password window.
TEST_F(ConfigurationTransfer, VersionAndPasswordChecks) {
  drivesim::TDriveSim sim({"--udp4", "--running=0"});
  TDevice* device = Login(Udp4Link(sim));
  const std::string file = (Folder / "checks.vxc").string();
  Save(device, file);
  int asked = 0;
  WideString typedUser, typedPassword;
  bool cancel = false;
  SetConfigPasswordHandler([&](const WideString& Caption, const WideString&, WideString& User, WideString& Password) {
    ++asked;
    EXPECT_EQ(Caption, u"Configuration Password");
    User = typedUser;
    Password = typedPassword;
    return !cancel;
  });
  const struct {
    const char* name;
    std::string info;  // SL entries replacing the saved ones
    const char16_t* user;
    const char16_t* loginPassword;
    const char16_t* typed[2];
    bool cancel;
    bool accepted;
    int asked;
    const char* box;         // the error box, if any
    const char16_t* userAfter;
  } cases[] = {
      {"old version",
       "/Version 2",
       u"GUEST",
       u"",
       {},
       false,
       false,
       0,
       "Import aborted!\rOld configuration format version!",
       u"GUEST"},
      {"unknown version",
       "/Version 4 /FirmwareRelease ''",
       u"GUEST",
       u"",
       {},
       false,
       false,
       0,
       "Import aborted!\rUnknown configuration format version!",
       u"GUEST"},
      {"newer version",
       "/Version 4",
       u"GUEST",
       u"",
       {},
       false,
       false,
       0,
       "Import aborted!\rThis configuration was set up with the software version: VX2 4.1.0 Sim and cannot be "
       "imported.\r"
       "Please update ",
       u"GUEST"},
      {"guest not asked", "/L1PW 'secret'", u"GUEST", u"", {}, false, true, 0, nullptr, u"GUEST"},
      {"user with the login password", "/L1PW 'secret'", u"USER", u"secret", {}, false, true, 0, nullptr, u"USER"},
      {"user asked, becomes service",
       "/L1PW 'secret' /L2PW 'boss'",
       u"USER",
       u"user",
       {u"service", u"boss"},
       false,
       true,
       1,
       nullptr,
       u"SERVICE"},
      {"wrong password",
       "/L1PW 'secret'",
       u"USER",
       u"user",
       {u"USER", u"guess"},
       false,
       false,
       1,
       "Import aborted!\rWrong password!",
       u"USER"},
      {"cancelled", "/L1PW 'secret'", u"USER", u"user", {u"USER", u"secret"}, true, false, 1, nullptr, u"USER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
    auto* dict = CheckedCast<TSLDictionary>(stored->GetData());
    auto* info = CheckedCast<TSLDictionary>(dict->GetObjWithName(u"Info"));
    auto* changes = CheckedCast<TSLDictionary>(Sl("[D " + c.info + " ]"));
    for (int i = 0; i < changes->GetCount(); ++i) {
      const WideString key = changes->GetNameAtIndex(i);
      if (info->NameExists(key)) info->RemoveObject(key);
      info->SetObjWithName(key, changes->GetObjAtIndex(i));
    }
    device->SetStrVar(u"UserName", c.user);
    device->SetStrVar(u"Password", c.loginPassword);
    asked = 0;
    typedUser = c.typed[0] ? c.typed[0] : u"";
    typedPassword = c.typed[1] ? c.typed[1] : u"";
    cancel = c.cancel;
    Questions.clear();
    Module(device)->LoadFromDict(dict);
    EXPECT_EQ(Module(device)->ActionSuccess(), c.accepted);
    EXPECT_EQ(Module(device)->ImportAborted(), !c.accepted);
    EXPECT_EQ(Module(device)->GetDataItemCount() > 0, c.accepted);
    EXPECT_EQ(asked, c.asked);
    if (c.box) {
      ASSERT_EQ(Questions.size(), 1u);
      EXPECT_EQ(Questions[0].rfind(c.box, 0), 0u) << Questions[0];
    } else {
      EXPECT_TRUE(Questions.empty()) << Questions.front();
    }
    EXPECT_EQ(device->GetStrVar(u"UserName"), c.userAfter);
  }
}

}  // namespace
