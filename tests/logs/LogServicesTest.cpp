// The message and error services on devices of the bundled profiles against drivesim:
// the start-up reads, the bundled reader script, entries written while the script reads,
// the error list replaced per read, the counter poll, failed and short replies; their
// lists saved into a configuration and opened offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "FileText.h"
#include "LogDriveFixture.h"
#include "logs/ErrorReference.h"
#include "logs/ErrorsService.h"
#include "logs/LogLimits.h"
#include "logs/MessagesService.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/Scalars.h"
#include "variables/VariableItem.h"
#include "variables/VariableManager.h"
#include "variables/VariableService.h"

namespace {

using namespace vt;

// A test that switches list reads has them back as they were, even when it stops early.
class LogServicesTest : public LogDriveFixture {
 protected:
  void TearDown() override {
    vt::ApplicationState().MultiReadActive = FMultiReadActive;
    LogDriveFixture::TearDown();
  }

 private:
  const bool FMultiReadActive = vt::ApplicationState().MultiReadActive;
};

TEST_F(LogServicesTest, MessagesAreReadThroughTheScript) {
  // Given on drivesim's command line: they are there from its start.
  drivesim::TDriveSim sim(
      {"--udp4", "--msg=0x1001,2,12:184005,65536,0,7:300", "--msg=0x1001,1,12:184006", "--msg=0x0201,0x10,3:0"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TMessagesService* service = Messages(drive);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->ServiceStatus(), dsStarted);
  EXPECT_EQ(service->ServiceVersion(), 3);
  EXPECT_EQ(service->SourceCount(), 2);
  ASSERT_TRUE(Read(*service));
  // Sorted by time: the oldest first, whatever the buffer's order.
  EXPECT_EQ(Captions(*service),
            (std::vector<std::string>{"000003:00:00.000 Homing done", "000012:03:04.005 Axis 7 limit $012C",
                                      "000012:03:04.006 Drive started"}));
  const TMessage& axis = *service->MsgAtIndex(1);
  EXPECT_EQ(axis.FSourceCaption, "Operating System");
  EXPECT_FALSE(axis.FMsgRealTime.empty());
  EXPECT_EQ(axis.FPropList.GetInfoStr("English"), "An axis reached its limit; see 0514h (OS tree).");
  // A second read adds nothing; a new entry joins.
  sim.Set("msg=0x1001,1,12:184007");
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->MsgCount(), 4);
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->MsgCount(), 4);
}

// Two events of one millisecond are both kept, the newer entry first; a second entry of
// the same time, source and text is left out, in one read as across reads.
TEST_F(LogServicesTest, MessagesOfOneMillisecond) {
  drivesim::TDriveSim sim({"--udp4", "--msg=0x1001,1,4:0", "--msg=0x0201,0x10,4:0", "--msg=0x0201,0x10,4:0",
                           "--msg=0x1001,1,2:0"});
  TMessagesService* service = Messages(LoginDevice(Udp4Link(sim)));
  ASSERT_TRUE(Read(*service));
  const std::vector<std::string> expected{"000002:00:00.000 Drive started", "000004:00:00.000 Homing done",
                                          "000004:00:00.000 Drive started"};
  EXPECT_EQ(Captions(*service), expected);
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(Captions(*service), expected);
}

// Entries the drive writes while the script reads may overwrite the oldest ones read:
// those are left out.
TEST_F(LogServicesTest, EntriesOverwrittenDuringTheReadAreSkipped) {
  drivesim::TDriveSim sim({"--udp4"});
  // Full, an hour before the drive's clock: the next entries overwrite the oldest.
  std::string fill;
  for (int i = 0; i < 64; ++i) fill += " msg=0x1001,1,1:" + std::to_string(i);
  sim.Set(fill);
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TMessagesService* service = Messages(drive);
  sim.Set("msg-during-read=3");
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->MsgCount(), 61);
  // The next read finds the three new ones besides.
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->MsgCount(), 64);
}

TEST_F(LogServicesTest, ErrorsAreReplacedPerRead) {
  drivesim::TDriveSim sim({"--udp4"});
  sim.Set("err=0x1001,0xA8,1:0,65536,1");
  sim.Set("err=0x0013,0x0100,1:1");
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TErrorsService* service = Errors(drive);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(service->ServiceStatus(), dsStarted);
  ASSERT_TRUE(Read(*service));
  // Newest first; an unknown source and code show in hexadecimal.
  EXPECT_EQ(Codes(*service), (std::vector<std::string>{"0013h/0100h", "Operating System/Following error"}));
  EXPECT_EQ(service->ErrAtIndex(1)->FErrTime.substr(0, 17), "000001:00:00.000 ");
  EXPECT_EQ(service->ErrAtIndex(0)->FErrTime, "000001:00:00.001");
  EXPECT_EQ(service->ErrAtIndex(1)->FPropList.GetInfoStr("English"),
            "The position deviation exceeded the limit of 0514h (OS tree).\rCheck the load.");
  EXPECT_EQ(service->ErrAtIndex(0)->FPropList.GetNoOfInfoStr(), 0);
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->ErrCount(), 2);
}

TEST_F(LogServicesTest, InitFallsBackToHexadecimalTexts) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TErrorsService* service = Errors(drive);
  TError error;
  service->Init(error, 0x20, 0x201, "");
  EXPECT_EQ(error.FSourceCaption, "Motion Control");
  EXPECT_EQ(error.FErrCaption, "Position error");
  EXPECT_EQ(error.FPropList.GetItemWithName("Error Code")->GetValue(nullptr), "0020h");
  // The control panel reuses its error: a known source whose codes do not hold this one.
  service->Init(error, 42, 0x201, "");
  EXPECT_EQ(error.FSourceCaption, "Motion Control");
  EXPECT_EQ(error.FErrCaption, "002Ah");
  EXPECT_EQ(error.FPropList.GetNoOfInfoStr(), 0);
  service->Init(error, 0x100, 0x13, "");
  EXPECT_EQ(error.FSourceCaption, "0013h");
  // A variable named in a help text: 27 is no parameter.
  service->Init(error, 0x1B0, 0x1001, "");
  EXPECT_EQ(error.FPropList.GetInfoStr("English"), "The brake did not open within 001Bh (Operating hours).");
}

// A failed 02h leaves the service in error, and the device goes on without it.
TEST_F(LogServicesTest, AFailedStartUpReadEndsInError) {
  drivesim::TDriveSim sim({"--udp4"});
  sim.Set("log-fail=2");
  TDevice* drive = LoginDevice(Udp4Link(sim));
  EXPECT_EQ(drive->State(), dstStarted);
  const bool messagesFailed = Messages(drive)->ServiceStatus() == dsError;
  const bool errorsFailed = Errors(drive)->ServiceStatus() == dsError;
  EXPECT_NE(messagesFailed, errorsFailed);  // the one that asked first
}

// A reply shorter than its layout is a failed telegram: the read ends, nothing decoded.
// The error log's fields end the 03h reply.
TEST_F(LogServicesTest, AShortReplyEndsTheRead) {
  drivesim::TDriveSim sim({"--udp4"});
  sim.Set("err=0x1001,0xA8,1:0");
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TErrorsService* service = Errors(drive);
  sim.Set("log-short-next=1");
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->ErrCount(), 0);
  EXPECT_TRUE(Logged("ErrorsService: event log: reply of 7 bytes too short for 2 bytes at 7"));
  ASSERT_TRUE(Read(*service));
  EXPECT_EQ(service->ErrCount(), 1);
}

// The first read of the counters drivesim received from line First on: the get-parameter
// frames that ask for them, up to the first that asks for the milliseconds.
std::vector<std::string> FirstCounterRead(const drivesim::TDriveSim& Sim, std::size_t First) {
  const std::vector<std::string> lines = Sim.LogLines();
  std::vector<std::string> frames;
  for (std::size_t i = First; i < lines.size(); ++i) {
    const std::size_t at = lines[i].find(" in: 88 ");
    if (at == std::string::npos) continue;
    const std::string frame = lines[i].substr(at + 5);
    const bool milliseconds = frame.find(" 1C 00") != std::string::npos;
    if (milliseconds || frame.find(" 1B 00") != std::string::npos) frames.push_back(frame);
    if (milliseconds) break;
  }
  return frames;
}

// While a client is connected the counter is read about once a second: both counters in
// one list read where the drive reads lists, else one after the other.
TEST_F(LogServicesTest, TheCounterIsShownWhileAViewIsConnected) {
  const struct {
    bool Lists;
    std::vector<std::string> Frames;
  } cases[] = {{true, {"88 12 1B 00 1C 00"}}, {false, {"88 01 1B 00", "88 01 1C 00"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lists);
    ApplicationState().MultiReadActive = c.Lists;
    drivesim::TDriveSim sim({"--udp4"});
    TDevice* drive = LoginDevice(Udp4Link(sim));
    TMessagesService* service = Messages(drive);
    const std::size_t loggedIn = sim.LogLines().size();
    TServiceClient client;
    int updates = 0;
    client.OnUpdate = [&](TServiceClient*) { ++updates; };
    client.Connect(&service->Provider());
    // drivesim's clock starts at two hours.
    EXPECT_TRUE(StepUntil([&] { return service->OperatingHourCounterStr().starts_with("000002:00:") && updates > 0; }));
    client.Disconnect();
    EXPECT_EQ(FirstCounterRead(sim, loggedIn), c.Frames);
  }
}

// A read of the counters the drive refuses clears the text, by list read as singly; the
// counter shows again once the drive answers.
TEST_F(LogServicesTest, AFailedCounterReadClearsTheText) {
  for (const bool lists : {true, false}) {
    SCOPED_TRACE(lists);
    ApplicationState().MultiReadActive = lists;
    drivesim::TDriveSim sim({"--udp4"});
    TMessagesService* service = Messages(LoginDevice(Udp4Link(sim)));
    TServiceClient client;
    client.Connect(&service->Provider());
    const auto shown = [&] { return service->OperatingHourCounterStr().starts_with("000002:00:"); };
    ASSERT_TRUE(StepUntil(shown));
    sim.Set("fail-reads=0x1B:1000");
    EXPECT_TRUE(StepUntil([&] { return service->OperatingHourCounterStr().empty(); }));
    sim.Set("fail-reads=0x1B:0");
    EXPECT_TRUE(StepUntil(shown));
    client.Disconnect();
  }
}

// The counter's texts as the views hear of them: a client told only of a new one.
struct TCounterUpdates {
  explicit TCounterUpdates(TEventLogService& AService) : Service(AService) {
    Client.OnUpdate = [this](TServiceClient*) {
      if (Service.UpdateRequest() & urOperatingHourCounter) Texts.push_back(Service.OperatingHourCounterStr());
    };
    Client.Connect(&Service.Provider());
  }
  bool EachNew() const { return std::adjacent_find(Texts.begin(), Texts.end()) == Texts.end(); }
  TEventLogService& Service;
  TServiceClient Client;
  std::vector<AnsiString> Texts;
};

// The counter ticks while a view is connected, and a read of the log asked meanwhile
// still brings the drive's new entry; the counter goes on ticking after it.
TEST_F(LogServicesTest, TheCounterTicksAroundAReadOfANewEntry) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TMessagesService* service = Messages(drive);
  TCounterUpdates updates(*service);
  ASSERT_TRUE(StepUntil([&] { return updates.Texts.size() >= 2; }));
  sim.Set("msg=0x1001,1,12:184007");
  service->ReadLog();
  ASSERT_TRUE(StepUntil([&] { return service->MsgCount() == 1; }));
  const std::size_t read = updates.Texts.size();
  EXPECT_TRUE(StepUntil([&] { return updates.Texts.size() > read + 1; }));
  EXPECT_TRUE(updates.Texts.front().starts_with("000002:00:"));
  EXPECT_TRUE(updates.EachNew());
}

// Without the counter's variables the text stays empty, and the views hear nothing of it.
TEST_F(LogServicesTest, AnUnchangedCounterTellsTheViewsNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  auto* variables = drive->Sibling<TVariableService>("VariableService");
  for (const char* name : {"27", "28"}) variables->FindVariable(name)->Delete();
  ASSERT_TRUE(StepUntil([&] { return !variables->FindVariable("27") && !variables->FindVariable("28"); }));
  TErrorsService* service = Errors(drive);
  TCounterUpdates updates(*service);
  // Three rounds of the counter's poll.
  const auto later = std::chrono::steady_clock::now() + 3 * std::chrono::milliseconds(CounterPollInterval);
  ASSERT_TRUE(StepUntil([&] { return std::chrono::steady_clock::now() > later; }));
  EXPECT_TRUE(service->OperatingHourCounterStr().empty());
  EXPECT_TRUE(updates.Texts.empty());
}

// A dictionary of integer and text fields.
TRef<TSLDictionary> Dict(const std::vector<std::pair<const char16_t*, TRef<TSLObject>>>& Fields) {
  auto dict = MakeRef<TSLDictionary>();
  for (const auto& [key, value] : Fields) dict->AddObject(key, value.get());
  return dict;
}
TRef<TSLObject> Int(std::int64_t Value) { return MakeRef<TSLLongint>(Value); }
TRef<TSLObject> Str(const char16_t* Value) { return MakeRef<TSLString>(Value); }

// Objects of an array, a good one before an empty one, which fails: read from the last,
// the drive's entries take the good one first; an import the other way round.
TRef<TSLArray> GoodThenFailing(const TRef<TSLDictionary>& Good, bool FromLast) {
  auto array = MakeRef<TSLArray>();
  auto failing = MakeRef<TSLDictionary>();
  array->AddObject(FromLast ? failing.get() : Good.get());
  array->AddObject(FromLast ? Good.get() : failing.get());
  return array;
}

// The item of a saved configuration that holds List under Key.
TRef<TSLDictionary> SavedItem(const char16_t* Key, const TRef<TSLArray>& List) {
  return Dict({{u"Data", Dict({{Key, List}})}});
}

// An entry that fails, from the drive or from a saved configuration, raises and changes
// neither list: each read or import is whole or nothing.
TEST_F(LogServicesTest, AFailingEntryChangesNoList) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TMessagesService* messages = Messages(drive);
  TErrorsService* errors = Errors(drive);
  const auto list = [](const TRef<TSLDictionary>& Entry) {
    auto array = MakeRef<TSLArray>();
    array->AddObject(Entry.get());
    return array;
  };
  const auto message = [](const char16_t* Time) {
    return Dict({{u"Time", Str(Time)}, {u"Source", Str(u"Operating System")}, {u"Caption", Str(u"Drive started")}});
  };
  const auto error = [](const char16_t* Time, int Code, int Source) {
    return Dict({{u"Time", Str(Time)}, {u"ErrorCode", Int(Code)}, {u"SourceID", Int(Source)}});
  };
  const auto driveEntry = [](int ID, int Value) {
    return Dict({{u"ID", Int(ID)}, {u"MsgValue", Int(Value)}, {u"TimeLow", Int(0)}, {u"TimeMidLow", Int(0)},
                 {u"TimeMidHigh", Int(20)}, {u"TimeHigh", Int(0)}});
  };
  const auto errorTexts = [&] {
    std::vector<std::string> texts = Codes(*errors);
    for (int i = 0; i < errors->ErrCount(); ++i) texts.push_back(errors->ErrAtIndex(i)->FErrTime);
    return texts;
  };
  const std::pair<const char*, std::function<void()>> loads[] = {
      {"messages read", [&] { messages->ConvertMsg(*GoodThenFailing(driveEntry(0x1001, 1), true), 0); }},
      {"errors read", [&] { errors->ConvertErr(*GoodThenFailing(driveEntry(0x0013, 0x0100), true), 0); }},
      {"messages import",
       [&] {
         messages->ImportFromDict(*SavedItem(u"MsgArray", GoodThenFailing(message(u"000020:00:00.000"), false)));
       }},
      {"errors import",
       [&] {
         errors->ImportFromDict(
             *SavedItem(u"ErrArray", GoodThenFailing(error(u"000020:00:00.000", 0x0100, 0x0013), false)));
       }},
  };
  for (const auto& [what, load] : loads) {
    SCOPED_TRACE(what);
    // Each case from the same lists, one entry each.
    messages->ImportFromDict(*SavedItem(u"MsgArray", list(message(u"000012:00:00.000"))));
    errors->ImportFromDict(*SavedItem(u"ErrArray", list(error(u"000001:00:00.000", 0xA8, 0x1001))));
    const std::vector<std::string> captions = Captions(*messages);
    const std::vector<std::string> codes = errorTexts();
    ASSERT_EQ(captions.size(), 1U);
    ASSERT_EQ(codes.size(), 2U);
    EXPECT_THROW(load(), Exception);
    EXPECT_EQ(Captions(*messages), captions);
    EXPECT_EQ(errorTexts(), codes);
  }
  // The good entries alone load.
  messages->ConvertMsg(*GoodThenFailing(driveEntry(0x1001, 1), true), 1);
  EXPECT_EQ(Captions(*messages),
            (std::vector<std::string>{"000012:00:00.000 Drive started", "000020:00:00.000 Drive started"}));
  errors->ImportFromDict(*SavedItem(u"ErrArray", list(error(u"000020:00:00.000", 0x0100, 0x0013))));
  EXPECT_EQ(errorTexts(), (std::vector<std::string>{"0013h/0100h", "000020:00:00.000"}));
}

TEST_F(LogServicesTest, ListsGoThroughASavedConfiguration) {
  const std::string file = (Folder / "logs.vxc2").string();
  {
    drivesim::TDriveSim sim({"--udp4"});
    sim.Set("msg=0x1001,2,12:184005,none,0,7:300");
    sim.Set("err=0x1001,0xA8,1:0");
    sim.Set("err=0x0013,0x0100,1:1");
    TDevice* drive = LoginDevice(Udp4Link(sim));
    ASSERT_TRUE(Run([&](TConfigFeedback Done) {
      drive->Sibling<TModuleService>("ModuleService")->SaveAllWithFeedback(file, Done);
    }));
    StopDevice(drive);
  }
  TDevice* offline = OpenOffline(file);
  // The configuration's items loaded into the offline device.
  ASSERT_TRUE(Run([&](TConfigFeedback Done) {
    offline->Sibling<TModuleService>("ModuleService")->LoadAllWithFeedback(file, Done);
  }));
  TMessagesService* messages = Messages(offline);
  ASSERT_EQ(messages->MsgCount(), 1);
  EXPECT_EQ(messages->MsgAtIndex(0)->FMsgCaption, "Axis 7 limit $012C");
  EXPECT_EQ(messages->MsgAtIndex(0)->FMsgTime, "000012:03:04.005");
  TErrorsService* errors = Errors(offline);
  EXPECT_EQ(Codes(*errors), (std::vector<std::string>{"0013h/0100h", "Operating System/Following error"}));
  EXPECT_EQ(errors->ErrAtIndex(1)->FPropList.GetInfoStr("German").substr(0, 20), "Die Lageabweichung h");
  // An offline device sends nothing: a read is ignored.
  EXPECT_FALSE(errors->ReadLog());
}

}  // namespace

namespace {

using namespace vt;

// The codes listed in one layer's table, in order.
std::vector<std::string> ListedCodes(const std::vector<std::string>& Lines) {
  std::vector<std::string> codes;
  for (const std::string& line : Lines)
    if (line.starts_with("<td VALIGN=\"TOP\">") && line.ends_with("h</td>")) codes.push_back(line.substr(17, 5));
  return codes;
}

TEST_F(LogServicesTest, TheHtmlErrorReference) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = LoginDevice(Udp4Link(sim));
  TErrorsService* service = Errors(drive);
  TParameterService* parameters = drive->Sibling<TParameterService>("ParameterService");
  const std::vector<std::string> frame{
      "<html>",
      "<head>",
      "<meta HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; AnsiCharset=windows-1252\">",
      "<title>Error Object Reference Documentation</title>",
      "</head>",
      "<body>",
      "",
      "",
      "<p><h1>Error Object Reference Documentation</h1></p>",
      ""};
  std::vector<std::string> empty = frame;
  empty.insert(empty.end(), {"</body>", "</html>"});
  EXPECT_EQ(HtmlErrorListLines(*service, parameters, 0), empty);
  EXPECT_EQ(HtmlErrorListLines(*service, nullptr, 31), empty);

  const std::vector<std::string> heading{
      "</table>",
      "",
      "<table BORDER CELLSPACING=0 CELLPADDING=5 WIDTH=600>",
      "<tr>",
      "<td WIDTH=\"10%\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">Error Code</font></b></td>",
      "<td WIDTH=\"30%\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">Error Message</font></b></td>",
      "<td WIDTH=\"60%\" VALIGN=\"TOP\" BGCOLOR=\"#000000\"><b><font COLOR=\"#ffffff\">Description</font></b></td>",
      "</tr>",
      ""};
  std::vector<std::string> golden = frame;
  golden.insert(golden.end(), {"", "<p><h2>Errors of VXOS_VX2_V4S1_0:</h2></p>", ""});
  golden.insert(golden.end(), heading.begin(), heading.end());
  golden.insert(
      golden.end(),
      {"<tr>", "<td VALIGN=\"TOP\">00A8h</td>", "<td VALIGN=\"TOP\">Following error</td>",
       "<td VALIGN=\"TOP\">The position deviation exceeded the limit of 0514h (OS tree).<p>Check the load.</td>",
       "</tr>", "<tr>", "<td VALIGN=\"TOP\">01B0h</td>", "<td VALIGN=\"TOP\">Brake fault &lt;check&gt;</td>",
       "<td VALIGN=\"TOP\">The brake did not open within 001Bh (Operating hours).</td>", "</tr>", "", "</table>", ""});
  golden.insert(golden.end(), {"", "<p><h2>Errors of VXIFETH_VX2_V2S0_0:</h2></p>", ""});
  golden.insert(golden.end(), heading.begin(), heading.end());
  golden.insert(golden.end(), {"<tr>", "<td VALIGN=\"TOP\">00C0h</td>", "<td VALIGN=\"TOP\">Supply voltage low</td>",
                               "<td VALIGN=\"TOP\">The supply fell below its minimum &amp; the drive stopped.</td>",
                               "</tr>", "", "</table>", "", "</body>", "</html>"});
  EXPECT_EQ(HtmlErrorListLines(*service, parameters, 5), golden);

  // Layer 4 by the low byte only from 255 on; layer 1 shows the drive's own sources to
  // users below DEVELOPER, every source to a DEVELOPER; warnings never.
  EXPECT_EQ(ListedCodes(HtmlErrorListLines(*service, parameters, 16)), std::vector<std::string>{"01A6h"});
  EXPECT_EQ(ListedCodes(HtmlErrorListLines(*service, parameters, 2)), std::vector<std::string>{"0001h"});
  drive->SetStrVar(u"UserName", u"DEVELOPER");
  EXPECT_EQ(ListedCodes(HtmlErrorListLines(*service, parameters, 2)),
            (std::vector<std::string>{"0001h", "0010h", "0020h"}));

  // The file: CR LF lines; a folder that does not exist raises.
  const std::u16string file = AnsiToWide((Folder / "errors.html").string());
  service->CreateHtmlErrorListDoc(file, parameters, 5);
  const std::string bytes = FileText((Folder / "errors.html").string());
  std::string expected;
  for (const std::string& line : golden) expected += line + "\r\n";
  EXPECT_EQ(bytes, expected);
  EXPECT_THROW(service->CreateHtmlErrorListDoc(AnsiToWide((Folder / "none" / "e.html").string()), parameters, 5),
               Exception);
}

}  // namespace
