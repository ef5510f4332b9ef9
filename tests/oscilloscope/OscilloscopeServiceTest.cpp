// The oscilloscope service of an offline device of the bundled profile, opened on a
// configuration saved from drivesim: it starts with the default descriptor and the
// recordings of "Default.vxc2", whose settings find the bundled variables; its recordings
// go into a configuration and come back from it; the recordings' timing, the client
// protocol and the names of the recordings list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "DamageSweep.h"
#include "DriveImage.h"
#include "FileText.h"
#include "KilledProcess.h"
#include "Launcher.h"
#include "OsciDriveFixture.h"
#include "devices/ImportWarnings.h"
#include "devices/ModelTree.h"
#include "oscilloscope/OscilloscopeDataInterface.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/Recording.h"
#include "platform/Dialogs.h"
#include "platform/NumberText.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/storage/StorageManager.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace {

using namespace vt;

class OsciServiceTest : public OsciDriveFixture {
 protected:
  // An offline device on a configuration saved from drivesim, and its service.
  TOsciService* OpenOfflineService() {
    if (Configuration.empty()) {
      drivesim::TDriveSim sim({"--udp4"});
      TDevice* drive = LoginDevice(Udp4Link(sim));
      Configuration = (Folder / "drive.vxc2").string();
      EXPECT_TRUE(Run([&](TConfigFeedback Done) { Module(drive)->SaveAllWithFeedback(Configuration, Done); }));
      StopDevice(drive);
    }
    auto* service = OpenOffline(Configuration)->Sibling<TOsciService>("OsciService");
    EXPECT_NE(service, nullptr);
    return service;
  }

  std::string Configuration;
};

TEST_F(OsciServiceTest, AnOfflineDeviceListsTheDefaultRecordings) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->ServiceStatus(), dsStarted);
  EXPECT_EQ(service->GetNumOfChan(), 4);
  EXPECT_EQ(service->GetNumOfTrigChan(), 2);
  EXPECT_EQ(service->GetTotBufSize(), 4096);
  EXPECT_EQ(service->GetAddrRes(), 3);
  EXPECT_EQ(service->GetIncrTime(), 0.0003124);
  EXPECT_EQ(Names(*service), (std::vector<std::string>{"Default", "Temperature"}));
  ASSERT_EQ(service->Model()->GetChildCount(), 2);
  EXPECT_EQ(service->Model()->Caption(), "Oscilloscopes");
  EXPECT_EQ(service->Model()->GetChild(1)->Caption(), "Temperature");

  // The settings found the bundled variables: section and variable by UPID.
  const TOsciClient& position = *service->GetClient(0);
  EXPECT_EQ(position.GetChanCount(), 4);
  EXPECT_EQ(position.FGeneralSettings->GetChanSetCount(), 8);  // every channel of drivesim's drive
  const TChannelSettings& actual = position.FGeneralSettings->GetChannelSettings(0);
  EXPECT_TRUE(actual.FEnabled);
  EXPECT_EQ(actual.FVarUPID, 5632);
  EXPECT_EQ(actual.FVarCaption, "Actual position");
  EXPECT_EQ(actual.FDirCaption, "Motion state");
  EXPECT_EQ(actual.FVarType, 3);
  EXPECT_EQ(actual.FVarSize, 4);
  EXPECT_EQ(position.FGeneralSettings->GetTriggerSettings(0).FVarUPID, 5637);
  EXPECT_EQ(position.ChannelLst[0]->FVarCap, "70001: 5632");
  EXPECT_TRUE(position.ChannelLst[0]->FChannelOn);
  EXPECT_FALSE(position.ChannelLst[2]->FChannelOn);
  EXPECT_EQ(position.FComment, "Actual and demand position on a rising position");
  EXPECT_EQ(position.FStatusInfo, "Ready");
  EXPECT_FALSE(position.FValidData);
  // 0.1 s over 319 periods of 0.3124 ms: one increment a sample, and 10 % pretrigger.
  TOsciClient& client = *service->GetClient(0);
  EXPECT_EQ(client.GetSamplePeriods(), 1);
  EXPECT_EQ(client.GetDelayPeriods(), -32);
  EXPECT_DOUBLE_EQ(client.FStartTime, -32 * 0.0003124);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(OsciServiceTest, RecordingsGoIntoAConfigurationAndComeBack) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& position = *service->GetClient(0);
  for (int i = 0; i < 4; ++i) position.ChannelLst[static_cast<std::size_t>(i)]->SetOneValue(false, 10 * (i + 1));
  position.FValidData = true;
  service->SetClientComment("saved", 0);
  const TRef<TSLDictionary> saved = service->ClientDictionary(position);
  const auto* channels = CheckedCast<TSLArray>(saved->GetObjWithName(u"ChanDataArray"));
  ASSERT_EQ(channels->GetCount(), 4);
  // Channels 0 and 1 are on, 2 and 3 off: empty entries.
  // The decoded values: the demand position in metres.
  EXPECT_EQ(Text(channels->GetObjAtIndex(1)),
            Text(StorageManager->DecodeStringToObject("[D /DataArray [A 0.0 0.002 ] ]")));
  EXPECT_EQ(Text(channels->GetObjAtIndex(2)), "[D ] ");

  const std::string file = (Folder / "recordings.vxc2").string();
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(service->Device())->SaveAllWithFeedback(file, Done); }));
  TRef<TSLStorageObject> stored(StorageManager->GetObject(file));
  const std::string text = Text(stored->GetData());
  EXPECT_NE(text.find("/Type 'Oscilloscope' "), std::string::npos);

  // A device opened on it lists the defaults once and, loaded, the saved ones beside them.
  TOsciService* other = OpenOffline(file)->Sibling<TOsciService>("OsciService");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Names(*other), (std::vector<std::string>{"Default", "Temperature"}));
  ASSERT_TRUE(Run([&](TConfigFeedback Done) { Module(other->Device())->LoadAllWithFeedback(file, Done); }));
  EXPECT_EQ(Names(*other), (std::vector<std::string>{"Default", "Temperature", "Default (2)", "Temperature (2)"}));
  const TOsciClient& loaded = *other->GetClient(2);
  EXPECT_TRUE(loaded.FValidData);
  EXPECT_EQ(loaded.FComment, "saved");
  EXPECT_EQ(loaded.ChannelLst[1]->GetData(1), 0.002);
  EXPECT_EQ(loaded.ChannelLst[1]->DataArray.GetValue(1, 0), 20);
  EXPECT_EQ(Text(other->ClientDictionary(loaded).get()), Text(saved.get()));
  // An item that cannot become a recording (a print list without its keys) is named in
  // the import's warnings instead of vanishing.
  const int warnings = ImportWarnings().MsgCount();
  const TRef<TSLObject> broken(StorageManager->DecodeStringToObject("[D /PrintSettings [D /Length 3 /X 1 ] ]"));
  EXPECT_EQ(other->AddClient("Broken", CheckedCast<TSLNamedCollection>(broken.get()), true), nullptr);
  ASSERT_EQ(ImportWarnings().MsgCount(), warnings + 1);
  EXPECT_EQ(ImportWarnings().Items().back().Path, "Broken");
  EXPECT_EQ(other->GetClientsCount(), 4);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(OsciServiceTest, RecordingTiming) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  struct Case {
    double RecTime, IncrTime;
    int Samples;
    bool Pretrigger;
    std::int32_t Periods;
    double ActiveRecTime;
    std::int32_t DelayPeriods;
  };
  const Case cases[] = {
      {1.0, 0.001, 100, true, 10, 0.99, -10},
      {0.01, 0.0001, 1000, false, 1, 0.0999, 0},
      {1.0, 0.001, 1, false, 1, 0.0, 0},  // one sample: no span to divide
      {0.0, 0.001, 100, false, 1, 0.099, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.RecTime);
    const std::string dict = "[D /OsciDescription [D /IncrTime " + std::to_string(c.IncrTime) +
                             " ] /GeneralSettings [D /RecTime " + std::to_string(c.RecTime) + " /NrOfSamples " +
                             std::to_string(c.Samples) + " /Pretrigger " + (c.Pretrigger ? "#1" : "#0") + " ] ]";
    TOsciClient* client = service->AddClient(
        "Timing", CheckedCast<TSLNamedCollection>(StorageManager->DecodeStringToObject(dict)), false);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->GetSamplePeriods(), c.Periods);
    EXPECT_NEAR(client->FActGeneralSettings->FRecordingTime, c.ActiveRecTime, 1e-12);
    EXPECT_EQ(client->GetDelayPeriods(), c.DelayPeriods);
    if (c.Periods > 1) {
      EXPECT_NEAR(client->ChannelLst[0]->FTimePerIndex, c.IncrTime * c.Periods, 1e-12);
    }
    service->RemoveClientAt(service->GetClientIndex("Timing"));
  }
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(OsciServiceTest, ClientProtocol) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& first = *service->GetClient(0);
  TOsciClient& second = *service->GetClient(1);
  // Connecting twice, releasing without being current: refused, nothing changed.
  first.Connect(service, false);
  EXPECT_TRUE(first.Connected());
  service->ClientRelease(&first);
  ASSERT_EQ(Boxes, (std::vector<std::string>{"Error code 4F534349", "Error code 4F534349"}));
  EXPECT_EQ(service->GetClientsCount(), 2);

  std::vector<std::string> ready;
  first.FOnAccessReady = [&](TOsciClient* Client) { ready.push_back(Client->FName); };
  second.FOnAccessReady = first.FOnAccessReady;
  first.Request();
  second.Request();
  ASSERT_TRUE(StepUntil([&] { return first.IsCurrentClient(); }));
  EXPECT_EQ(service->CurrentClient(), &first);
  EXPECT_FALSE(first.RequestFlag);
  second.Request();  // a request already pending
  first.Request();   // already current
  EXPECT_EQ(Boxes.size(), 4u);
  first.Release();
  ASSERT_TRUE(StepUntil([&] { return second.IsCurrentClient(); }));
  EXPECT_FALSE(first.IsCurrentClient());
  EXPECT_EQ(ready, (std::vector<std::string>{"Default", "Temperature"}));
  EXPECT_FALSE(first.GetChannel(4));
  EXPECT_EQ(Boxes.size(), 5u);
  second.Release();
  EXPECT_EQ(service->CurrentClient(), nullptr);
}

TEST_F(OsciServiceTest, NamesOfTheRecordingsList) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient* copy = service->DuplicateClient(service->GetClient(0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FName, "Default_copy");
  EXPECT_EQ(copy->FGeneralSettings->GetChannelSettings(0).FVarUPID, 5632);
  service->SetClientName("Default", 2);
  EXPECT_EQ(copy->FName, "Default1");
  service->SetClientName("Temperature", 0);
  EXPECT_EQ(service->GetClient(0)->FName, "Temperature1");
  service->SetClientName("Default1", 0);
  EXPECT_EQ(service->GetClient(0)->FName, "Default11");
  EXPECT_EQ(service->Model()->GetChild(0)->Caption(), "Default11");
  service->RemoveClientAt(0);
  EXPECT_EQ(Names(*service), (std::vector<std::string>{"Temperature", "Default1"}));
  EXPECT_EQ(service->Model()->GetChildCount(), 2);
  EXPECT_NE(service->ChangeInfo(), 0);
  service->ProviderUpdateDone();
  EXPECT_EQ(service->ChangeInfo(), 0);

  struct Case {
    std::string Name;
    std::vector<std::string> Names;
    std::string Expected;
  };
  const Case cases[] = {
      {"", {}, "Untitled"},
      {"Run (2)", {"Run", "Run (2)"}, "Run (3)"},
      {"Run ()", {"Run ()"}, "Run () (2)"},
      {"Run(4)", {}, "Run"},
      {"Run (4) ", {}, "Run (4)"},
      {"Run", {"Run", "Run (2)", "Run (3)"}, "Run (4)"},
  };
  for (Case c : cases) {
    ReadjustSettingsName(c.Name, c.Names);
    EXPECT_EQ(c.Name, c.Expected);
  }
  std::int32_t pos = 1;
  EXPECT_EQ(StrToVal("\x34\x12", pos, 2), 0x1234);
  EXPECT_EQ(pos, 3);
  pos = 1;
  EXPECT_EQ(StrToVal("\xFF\xFF\xFF\xFF", pos, 4), -1);
  EXPECT_EQ(StrToVal("", pos, 0), 0);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A ring whose oldest sample stands at slot 2: slots s0 to s4 in time order are s2 s3 s4
// s0 s1; a ring that did not run round (first 0) keeps its order.
TEST(UnrolledIndex, TheOldestSampleComesFirst) {
  std::vector<std::string> ordered(5);
  const std::vector<std::string> ring{"s0", "s1", "s2", "s3", "s4"};
  for (std::int32_t i = 0; i < 5; ++i)
    ordered[static_cast<std::size_t>(UnrolledIndex(i, 2, 5))] = ring[static_cast<std::size_t>(i)];
  EXPECT_EQ(ordered, (std::vector<std::string>{"s2", "s3", "s4", "s0", "s1"}));
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(UnrolledIndex(i, 0, 5), i);
}

TEST_F(OsciServiceTest, WithoutDefaultsFileOneRecordingFromTheDriveModule) {
  std::filesystem::remove(Folder / "Configurations" / "VXC" / "Default.vxc2");
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(Names(*service), (std::vector<std::string>{"Default"}));
  // The motion module's "OsciInfo": 1000 samples, channels on its variables.
  const TOsciClient& recording = *service->GetClient(0);
  EXPECT_EQ(recording.FGeneralSettings->FNrOfSamples, 1000);
  EXPECT_EQ(recording.FGeneralSettings->GetChannelSettings(1).FVarUPID, 5634);
  EXPECT_TRUE(recording.FGeneralSettings->GetChannelSettings(1).FChannelOn);
  EXPECT_EQ(recording.FGeneralSettings->GetTriggerSettings(1).FVarCaption, "Following error");
  EXPECT_FALSE(OsciManager->FDefaultSettingsModifiedByUser);
}

}  // namespace

namespace {

class OsciFilesTest : public OsciServiceTest {
 protected:
  // The first default recording with channels 0 and 2 of 4 on, each holding Raw.
  TOsciClient& Recording(TOsciService& Service, const std::vector<std::int64_t>& Raw) {
    TOsciClient& client = *Service.GetClient(0);
    client.FGeneralSettings->GetChannelSettings(1).FChannelOn = false;
    client.FGeneralSettings->GetChannelSettings(2).FChannelOn = true;
    client.SaveActSetInfo();
    for (const auto& channel : client.ChannelLst) {
      channel->SetNumberOfValues(static_cast<std::int32_t>(Raw.size()));
      for (std::size_t i = 0; i < Raw.size(); ++i) channel->SetData(static_cast<std::int32_t>(i), Raw[i]);
    }
    client.FComment = "two channels";
    return client;
  }
  TRef<TSLStorageObject> Stored(const std::string& Name, const std::string& Text) {
    WriteFile(Name, Text);
    return TRef<TSLStorageObject>(StorageManager->GetObject(At(Name)));
  }
  // The active general settings and the display settings as SL text.
  std::string SettingsText(const TOsciClient& Client) {
    const TRef<TSLDictionary> general = MakeRef<TSLDictionary>(), display = MakeRef<TSLDictionary>();
    Client.FActGeneralSettings->SaveDataToDict(*general);
    Client.FDisplaySettings->SaveDataToDict(*display);
    return Text(general.get()) + Text(display.get());
  }
  static std::vector<std::int64_t> Raw(const TChanData& Channel) {
    std::vector<std::int64_t> raw;
    for (std::int32_t i = 0; i < Channel.GetNumberOfValues(); ++i) raw.push_back(Channel.DataArray.GetValue(i, 0));
    return raw;
  }
};

TEST_F(OsciFilesTest, RecordingFileRoundTrip) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& source = Recording(*service, {7, -3, 12});
  const std::string name = At("recording.vxo");
  {
    const TRef<TSLStorageObject> file(StorageManager->CreateObject(name));
    source.ExportDataToFile(file.get());
    file->Write();
  }
  const TRef<TSLStorageObject> file(StorageManager->GetObject(name));
  const auto& root = *CheckedCast<TSLDictionary>(file->GetData());
  EXPECT_EQ(Text(root.GetObjWithName(u"Info")), "[D /Version 1 /Type 'Oscilloscope data file' ] ");
  const auto* entries = CheckedCast<TSLArray>(root.GetObjWithName(u"ChanDataArray"));
  ASSERT_EQ(entries->GetCount(), 4);
  for (int k : {1, 3}) EXPECT_EQ(Text(entries->GetObjAtIndex(k)), "[D ] ");
  EXPECT_TRUE(CheckedCast<TSLDictionary>(entries->GetObjAtIndex(2))->NameExists(u"DataArray"));

  TOsciClient* read = service->AddClient("Read", nullptr, false);
  ASSERT_NE(read, nullptr);
  read->ImportDataFromFile(file.get());
  EXPECT_TRUE(read->FValidData);
  EXPECT_EQ(read->FComment, "two channels");
  EXPECT_TRUE(read->FActGeneralSettings->GetChannelSettings(2).FChannelOn);
  for (int k : {0, 2})
    EXPECT_EQ(Raw(*read->ChannelLst[static_cast<std::size_t>(k)]), (std::vector<std::int64_t>{7, -3, 12}));
  EXPECT_EQ(read->ChannelLst[1]->GetNumberOfValues(), 1);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// One channel of a round trip: its variable's type and scale, and the decoded samples.
struct TChannelExtremes {
  std::int32_t Type;
  double Scale, Offset;
  std::vector<double> Values;
};

// Round trip of recordings whose channels hold samples at their types' extremes: saved
// as a recording file and read into another recording, every sample and the settings come
// back exactly; the CSV table gives every sample to 15 significant digits, as spreadsheets
// read it. There the greatest double (written rounded up, beyond the range a reader takes)
// and 64-bit integers of more digits do not come back, so the doubles and UInt64 stop
// short of them.
TEST_F(OsciFilesTest, RecordingsRoundTripAtTheirExtremes) {
  constexpr double fmax = std::numeric_limits<float>::max();
  const std::vector<TChannelExtremes> sets[] = {
      {{ovtSInt16, 1, 0, {-32768, 32767, 0, -1}},
       {ovtUInt32, 1, 0, {0, 4294967295.0, 2147483648.0, 1}},
       {ovtFloat, 1, 0, {fmax, -fmax, std::numeric_limits<float>::denorm_min(), double(0.1f)}},
       {ovtDouble, 1, 0, {1.5e308, -1.5e308, std::numeric_limits<double>::denorm_min(), 0.1}}},
      {{ovtSInt48, 1, 0, {-140737488355328.0, 140737488355327.0, 0, -1}},
       {ovtUInt64, 1, 0, {0, 999999999999999.0, 562949953421312.0, 1}},
       {ovtSInt8, 0.001, 0, {-0.128, 0.127, 0, -0.001}},
       {ovtSInt32, 0.5, -10, {-1073741834, 1073741813.5, -10, -9.5}}},
  };
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  int n = 0;
  for (const auto& channels : sets) {
    SCOPED_TRACE("set " + std::to_string(++n));
    TOsciClient& source = *service->GetClient(0);
    source.FGeneralSettings->FNrOfSamples = 4;
    for (std::size_t k = 0; k < channels.size(); ++k) {
      TChannelSettings& setting = source.FGeneralSettings->GetChannelSettings(static_cast<int>(k));
      setting.FChannelOn = true;
      setting.FVarType = channels[k].Type;
      setting.FVarScale = channels[k].Scale;
      setting.FVarOffset = channels[k].Offset;
    }
    source.SaveActSetInfo();
    for (std::size_t k = 0; k < channels.size(); ++k) {
      TChanData& channel = *source.ChannelLst[k];
      channel.SetNumberOfValues(4);
      for (std::int32_t i = 0; i < 4; ++i) channel.SetData(i, channel.EncodeValue(channels[k].Values[i]));
      for (std::int32_t i = 0; i < 4; ++i) ASSERT_EQ(channel.GetData(i), channels[k].Values[i]) << k << "/" << i;
    }
    source.FComment = "extremes " + std::to_string(n);
    const std::string name = At("extremes" + std::to_string(n) + ".vxo");
    {
      const TRef<TSLStorageObject> file(StorageManager->CreateObject(name));
      source.ExportDataToFile(file.get());
      file->Write();
    }
    TOsciClient* read = service->AddClient("Read" + std::to_string(n), nullptr, false);
    ASSERT_NE(read, nullptr);
    read->ImportDataFromFile(TRef<TSLStorageObject>(StorageManager->GetObject(name)).get());
    EXPECT_TRUE(read->FValidData);
    EXPECT_EQ(read->FComment, source.FComment);
    EXPECT_EQ(SettingsText(*read), SettingsText(source));
    for (std::size_t k = 0; k < channels.size(); ++k)
      for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(read->ChannelLst[k]->GetData(i), channels[k].Values[i]) << "channel " << k << ", sample " << i;

    const std::filesystem::path csv = Folder / ("extremes" + std::to_string(n) + ".csv");
    source.ExportDataToCSVFile(csv);
    std::istringstream table(FileText(csv));
    std::string line;
    std::getline(table, line);
    for (std::int32_t i = 0; i < 4; ++i) {
      ASSERT_TRUE(std::getline(table, line));
      std::istringstream fields(line);
      std::string field;
      std::getline(fields, field, ',');  // the time
      for (std::size_t k = 0; k < channels.size(); ++k) {
        ASSERT_TRUE(std::getline(fields, field, ','));
        const double value = std::strtod(field.c_str(), nullptr), expected = channels[k].Values[i];
        EXPECT_TRUE(std::isfinite(value)) << field;
        EXPECT_LE(std::abs(value - expected), std::abs(expected) * 5e-15) << "channel " << k << ", sample " << i
                                                                           << ": " << field;
      }
    }
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  }
}

// The damage sweep of a recording file as the program writes it: each variant is refused
// (the file not read, or the import's message) with the recording as it was, or gives the
// recording the valid file gives. The SL text is written as one line, so the variants are
// few; it carries no check: "Info" is not examined, and a digit changed to another is read
// as another value (the first digit of the line is the version's, which the variants change).
TEST_F(OsciFilesTest, DamageSweepOfARecordingFile) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& source = Recording(*service, {7, -3, 12});
  const auto save = [&](const std::string& Name) {
    const TRef<TSLStorageObject> file(StorageManager->CreateObject(At(Name)));
    source.ExportDataToFile(file.get());
    file->Write();
  };
  save("valid.vxo");
  source.FComment = "other";
  for (const auto& channel : source.ChannelLst) channel->SetData(1, 5);
  save("other.vxo");
  TOsciClient& target = *service->AddClient("Target", nullptr, false);
  const auto state = [&] {
    std::string text = target.FSamplingDate + "|" + target.FComment + "|" + SettingsText(target) +
                       (target.FValidData ? "valid" : "");
    for (const auto& channel : target.ChannelLst)
      for (std::int32_t i = 0; i < channel->GetNumberOfValues(); ++i) text += "|" + FloatToStr(channel->GetData(i));
    return text;
  };
  // Read Name into the target; false when refused.
  const auto import = [&](const std::string& Name) {
    Boxes.clear();
    try {
      target.ImportDataFromFile(TRef<TSLStorageObject>(StorageManager->GetObject(At(Name))).get());
    } catch (const std::exception&) {
      return false;
    }
    return Boxes.empty();
  };
  ASSERT_TRUE(import("valid.vxo"));
  const std::string fromValid = state();
  test::TDamageTally tally("recording file");
  for (const test::TDamage& damage : test::DamagedVariants(ReadFile("valid.vxo"))) {
    SCOPED_TRACE(damage.What);
    ASSERT_TRUE(import("other.vxo"));
    const std::string before = state();
    ASSERT_NE(before, fromValid);
    WriteFile("damaged.vxo", damage.Text);
    const bool refused = !import("damaged.vxo");
    test::ExpectRefusedOrSame(refused, before, fromValid, state());
    tally.Add(refused);
  }
}

TEST_F(OsciFilesTest, ReadingFilesOfOtherShapes) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& client = Recording(*service, {1, 2});
  std::string eight = "[D /ChanDataArray [A";
  for (int k = 0; k < 8; ++k) eight += " [D /DataArray [A " + std::to_string(k) + ".0 ] ]";
  client.ImportDataFromFile(Stored("eight.vxo", eight + " ] ]").get());
  EXPECT_TRUE(client.FValidData);
  EXPECT_EQ(client.GetChanCount(), 4);
  EXPECT_EQ(client.ChannelLst[3]->GetData(0), 3.0);
  // Without samples: the texts and settings, marked valid, the samples untouched.
  client.FValidData = false;
  client.ImportDataFromFile(Stored("none.vxo", "[D /Comment 'only text' /GeneralSettings [D /NrOfSamples 7 ] ]").get());
  EXPECT_TRUE(client.FValidData);
  EXPECT_EQ(client.FComment, "only text");
  EXPECT_EQ(client.FActGeneralSettings->FNrOfSamples, 7);
  EXPECT_EQ(client.ChannelLst[3]->GetData(0), 3.0);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST_F(OsciFilesTest, AFileThatCannotBeReadWholeLeavesTheRecordingAsItWas) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& client = Recording(*service, {1, 2});
  client.FSamplingDate = "before";
  client.FValidData = true;
  const auto state = [&] {
    std::ostringstream text;
    const TGeneralSettings& active = *client.FActGeneralSettings;
    text << client.FSamplingDate << "|" << client.FComment << "|" << client.FGeneralSettings->FNrOfSamples << "|"
         << active.FNrOfSamples << "|" << active.GetChannelSettings(2).FChannelOn << "|"
         << client.FDisplaySettings->GetAxisDisInfoAt(0).FDivWidth << "|" << client.FValidData;
    for (const auto& channel : client.ChannelLst)
      for (const std::int64_t raw : Raw(*channel)) text << "|" << raw;
    return text.str();
  };
  const std::string before = state();
  // Each fails after some of it was taken: the date, the settings, channel 0's samples.
  const std::string taken = "[D /SamplingDate 'new' /Comment 'new' /DisplaySettings [D /DisplayInfoArr [A [D "
                            "/DivWidth 9.0 ] ] ] /GeneralSettings [D /NrOfSamples 5 ";
  const std::string samples = " ] /ChanDataArray [A [D /DataArray [A 5.0 6.0 ] ] [D ] [D /DataArray [A ";
  int n = 0;
  for (const std::string& bad : {
           std::string("[A 1 2 ]"),
           std::string("[D /SamplingDate 'new' /Comment 5 ]"),
           taken + "/Pretrigger 3 ] ]",           // a value of another class inside the settings
           taken + "/PretValue 4294967296 ] ]",   // an integer beyond its field
           taken + samples + "1.0E300 ] ] ] ]",   // a sample beyond the variable's range
           taken + samples + "'x' ] ] ] ]",       // a sample that is no number
           taken + samples + "1.0 ] ] 7 ] ]",     // an entry that is no dictionary
       }) {
    Boxes.clear();
    client.ImportDataFromFile(Stored("bad" + std::to_string(++n) + ".vxo", bad).get());
    EXPECT_EQ(state(), before) << bad;
    EXPECT_EQ(Boxes, std::vector<std::string>{"Error code 4F534349"}) << bad;
  }
  // The same file with a good sample is taken whole.
  Boxes.clear();
  client.ImportDataFromFile(Stored("good.vxo", taken + samples + "1.0 ] ] ] ]").get());
  EXPECT_EQ(client.FSamplingDate, "new");
  EXPECT_EQ(client.FActGeneralSettings->FNrOfSamples, 5);
  EXPECT_EQ(client.FDisplaySettings->GetAxisDisInfoAt(0).FDivWidth, 9.0);
  EXPECT_EQ(client.ChannelLst[0]->GetData(1), 6.0);
  EXPECT_EQ(client.ChannelLst[2]->GetData(0), 1.0);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}


TEST_F(OsciFilesTest, CsvTable) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& client = *service->AddClient("Csv", nullptr, false);
  for (int i = 0; i < client.FActGeneralSettings->GetChanSetCount(); ++i)
    client.FActGeneralSettings->GetChannelSettings(i).FChannelOn = false;
  TChannelSettings& position = client.FActGeneralSettings->GetChannelSettings(0);
  position.FChannelOn = true;
  position.FDirCaption = "Motor";
  position.FVarCaption = "Position";
  position.FVarUnit = "mm";
  // A setting beyond the drive's four channels is no column.
  client.FActGeneralSettings->GetChannelSettings(6).FChannelOn = true;
  client.FActGeneralSettings->FNrOfSamples = 3;
  TChanData& channel = *client.ChannelLst[0];
  channel.FVarType = ovtUInt16;
  channel.FVarScale = 0.5;
  channel.FVarOffset = 0;
  channel.FTimePerIndex = 0.001;
  channel.FStartTime = -0.001;
  channel.SetNumberOfValues(3);
  for (std::int32_t i = 0; i < 3; ++i) channel.SetData(i, 3 + i);
  const std::string file = (Folder / "table.csv").string();
  client.ExportDataToCSVFile(file);
  EXPECT_EQ(FileText(file), "Time(s),Motor - Position(mm),\r\n-0.001,1.5,\r\n0,2,\r\n0.001,2.5,\r\n");

  // A channel without a unit, a short channel's empty field, the exponent form.
  TChannelSettings& temperature = client.FActGeneralSettings->GetChannelSettings(2);
  temperature.FChannelOn = true;
  temperature.FDirCaption = "Mot\xF6r";
  temperature.FVarCaption = "T";
  temperature.FVarUnit.clear();
  TChanData& small = *client.ChannelLst[2];
  small.FVarType = ovtDouble;
  small.FVarScale = 1;
  small.FVarOffset = 0;
  small.SetData(0, std::bit_cast<std::int64_t>(1e-7));
  client.FActGeneralSettings->FNrOfSamples = 4;
  client.ExportDataToCSVFile(file);
  // Python's csv module reads it as a spreadsheet would: Windows-1252, a last empty field.
  const std::string script = "import csv,sys\nfor row in csv.reader(open(sys.argv[1], encoding='cp1252', newline='')): "
                             "print('|'.join(row))\n";
  WriteFile("read.py", script);
  FILE* python = popen(("python3 " + (Folder / "read.py").string() + " " + file).c_str(), "r");
  ASSERT_NE(python, nullptr);
  std::string rows;
  for (char buffer[256]; fgets(buffer, sizeof buffer, python);) rows += buffer;
  EXPECT_EQ(pclose(python), 0);
  EXPECT_EQ(rows, "Time(s)|Motor - Position(mm)|Mot\xC3\xB6r - T|\n-0.001|1.5|1E-7|\n0|2||\n0.001|2.5||\n0.002|||\n");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// The table replaces an older file whole: a kill at any moment leaves the one or the
// other, and a disk without room shows the message and keeps the old file.
TEST_F(OsciFilesTest, CsvExportIsWholeOrNothing) {
  TOsciService* service = OpenOfflineService();
  ASSERT_NE(service, nullptr);
  TOsciClient& client = *service->AddClient("Csv", nullptr, false);
  client.FActGeneralSettings->FNrOfSamples = 20000;
  TChanData& channel = *client.ChannelLst[0];
  channel.SetNumberOfValues(20000);
  for (std::int32_t i = 0; i < 20000; ++i) channel.SetData(i, i);
  const std::filesystem::path file = Folder / "table.csv";
  const std::string old = "Time(s),\r\n0,\r\n";
  client.ExportDataToCSVFile(Folder / "new.csv");
  test::ExpectWholeAfterKills(file, old, FileText(Folder / "new.csv"), [&] { client.ExportDataToCSVFile(file); });

  // What the killed writers left beside it goes; the failed write leaves nothing there.
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    if (entry.path().extension() == ".tmp") std::filesystem::remove(entry.path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << old;
  const std::string shown = test::RunOnFullDisk(4096, [&] {
    client.ExportDataToCSVFile(file);
    return Boxes.empty() ? std::string("<no message>") : Boxes.back();
  });
  EXPECT_EQ(shown, "Error code 4F534349");
  EXPECT_EQ(FileText(file), old);
  for (const auto& entry : std::filesystem::directory_iterator(Folder))
    EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path();
}

}  // namespace
