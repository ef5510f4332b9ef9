// The loader service against drivesim over UDP: its start (five plug-ins online, none
// offline), the client's protocol (a table of callbacks and what the dialog's log says of
// each job, the service serving the next job every time), a Finish's last block answered
// before the job ends, the order of the clients, the plug-in names without regard to
// case, the talk commands written back, the memory reader filling each piece's own
// buffer, and the refusals of calls outside the protocol.
#include "update/LoaderService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "TestUtil.h"
#include "devices/DeviceManager.h"

using namespace vt;

namespace {

using TStep = std::function<void(TLoaderClient*)>;

class LoaderServiceTest : public LoaderFixture {
 protected:
  void SetUp() override {
    LoaderFixture::SetUp();
    StartSim({"--udp4"});
    Loader = StartLoader(Udp4Link(*Sim));
  }
  void TearDown() override {
    Client.reset();
    LoaderFixture::TearDown();
  }

  TLoaderClient& Connected() {
    Client = std::make_unique<TLoaderClient>();
    Client->Connect(Loader);
    return *Client;
  }
  // Runs a job whose callback does Steps in turn (the last one again and again), with
  // Continue whenever the client waits, until the client is ready again; the dialog's
  // log of the job.
  std::vector<std::string> Job(std::vector<TStep> Steps) {
    if (!Client) Connected();
    std::size_t next = 0;
    Calls = 0;
    Client->FCaption = "Test Job";
    Client->Execute([&](TLoaderClient* Sender) {
      ++Calls;
      Steps[std::min(next++, Steps.size() - 1)](Sender);
    });
    EXPECT_TRUE(StepUntil([&] {
      if (Client->ClientState() == lcsCurWait && Loader->WorkState() == TLoaderService::wsCurWait) Client->Continue();
      return Client->ClientState() == lcsReady && Loader->WorkState() == TLoaderService::wsReady &&
             !Loader->CurrentClient();
    }));
    return Dialog()->Log;
  }
  TLoaderDialogRecord* Dialog() const { return dynamic_cast<TLoaderDialogRecord*>(Loader->LoaderDialog()); }

  TLoaderService* Loader = nullptr;
  std::unique_ptr<TLoaderClient> Client;
  int Calls = 0;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(LoaderServiceTest, OnlineDeviceHasTheFivePluginsOfflineNone) {
  EXPECT_EQ(Loader->PluginNames(),
            (std::vector<std::string>{"ReadMemory", "TalkCommand", "WriteFlash", "WriteFlashEnc", "WriteMemory"}));
  TLoaderService* offline = StartLoader(Udp4Link(*Sim), true);
  EXPECT_TRUE(offline->PluginNames().empty());
  TLoaderClient client;
  client.Connect(offline);
  std::string error;
  client.FCaption = "Offline";
  client.Execute([&](TLoaderClient* Sender) {
    try {
      Sender->SetPlugin("WriteFlash");
    } catch (const Exception& e) {
      error = e.Message();
    }
    Sender->Abort();
  });
  ASSERT_TRUE(StepUntil([&] { return !error.empty(); }));
  EXPECT_EQ(error, "TLoaderService.SetCurrentPlugin: plugin WriteFlash not found");
}

// Every failure ends its job with one line in the log, and the next job is served.
TEST_F(LoaderServiceTest, TheProtocolOfAJob) {
  char bytes[16] = "fifteen bytes..";
  const auto data = [&](TLoaderClient* C) { C->PluginData(0x2000, bytes, 16, true); };
  const auto finish = [](TLoaderClient* C) { C->Finish(); };
  const struct {
    const char* name;
    std::vector<TStep> steps;
    Log log;
  } cases[] = {
      {"data without a plug-in", {data}, {"*** ERROR: no plugin selected ***"}},
      {"no request", {[](TLoaderClient*) {}}, {"*** ERROR: missing client action ***"}},
      {"two requests",
       {[](TLoaderClient* C) { C->Skip(), C->Finish(); }},
       {"TLoaderClient.Finish: only one command allowed in callback method"}},
      {"a request after Wait",
       {[](TLoaderClient* C) { C->Wait(), C->Abort(); }},
       {"TLoaderClient.Abort: command is only allowed in callback method"}},
      {"Finish and Wait", {[](TLoaderClient* C) { C->Finish(), C->Wait(); }}, {"Don't use Wait and Finish together!"}},
      {"Abort and Wait", {[](TLoaderClient* C) { C->Abort(), C->Wait(); }}, {"Don't use Wait and Abort together!"}},
      {"Skip and Wait",
       {[](TLoaderClient* C) { C->Skip(), C->Wait(); }},
       {"*** ERROR: skip not allowed in this state ***"}},
      {"an unknown plug-in",
       {[](TLoaderClient* C) { C->SetPlugin("Nope"); }},
       {"TLoaderService.SetCurrentPlugin: plugin Nope not found"}},
      {"Skip, then Finish", {[](TLoaderClient* C) { C->Skip(); }, finish}, {}},
      {"data and Wait",
       {[&](TLoaderClient* C) { C->SetPlugin("WriteMemory"), C->AddLogText("writing"), data(C), C->Wait(); },
        [](TLoaderClient* C) { C->AddLogText("done"), C->Finish(); }},
       {"writing", "done"}},
      {"another plug-in while data is open",
       {[&](TLoaderClient* C) { C->SetPlugin("WriteMemory"), C->PluginData(0x3000, bytes, 8, false); },
        [](TLoaderClient* C) { C->SetPlugin("ReadMemory"); }},
       {"TLoaderService.SetCurrentPlugin: plugin TMemoryWriterPlugin contains unprocessed data"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Job(c.steps), c.log);
    EXPECT_EQ(Dialog()->ButtonText, "Close");
    EXPECT_EQ(Dialog()->Caption, "Test Job");
  }
  EXPECT_EQ(Calls, 2) << "the last job ended at its second call";
}

// Finish sends what the plug-in still holds: the job ends only with the drive's answer to
// that last block, and a refusal fails it.
TEST_F(LoaderServiceTest, FinishWaitsForTheLastBlockAndARefusalFailsTheJob) {
  char bytes[16] = "fifteen bytes..";
  const std::vector<TStep> steps{
      [&](TLoaderClient* C) { C->SetPlugin("WriteFlash"), C->PluginData(0x100000, bytes, 16, false); },
      [](TLoaderClient* C) { C->Finish(); }};
  Sim->Set("fail-blocks=0x100000:1");
  EXPECT_EQ(Job(steps), (Log{"*** ERROR: plugin error ***", "the drive holds part of the data sent: load it again"}));
  EXPECT_EQ(Job(steps), Log{});
  EXPECT_EQ(Flash("udp4-0", 0x100000, 16), SpacedHex(std::string(bytes, 16)));
}

TEST_F(LoaderServiceTest, PluginNamesIgnoreLetterCase) {
  Job({[](TLoaderClient* C) { C->SetPlugin("writeflash"), C->Abort(); }});
  EXPECT_EQ(Loader->CurrentPlugin(), Loader->Plugin("WriteFlash"));
  EXPECT_NE(Loader->CurrentPlugin(), nullptr);
}

TEST_F(LoaderServiceTest, ClientsAreServedInConnectionOrder) {
  TLoaderClient first, second;
  first.Connect(Loader);
  second.Connect(Loader);
  std::vector<std::string> served;
  const auto job = [&](const char* Name) {
    return [&served, Name](TLoaderClient* C) {
      served.push_back(Name);
      C->Finish();
    };
  };
  second.Execute(job("second"));
  first.Execute(job("first"));
  EXPECT_THROW_MSG(second.Disconnect(), "TLoaderService: client state error");
  ASSERT_TRUE(StepUntil([&] { return served.size() == 2 && Loader->WorkState() == TLoaderService::wsReady; }));
  EXPECT_EQ(served, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LoaderServiceTest, CallsOutsideTheProtocolAreRefused) {
  TLoaderClient client;
  EXPECT_THROW_MSG(client.Execute(nullptr), "TLoaderClient.Execute: not connected to loader service");
  EXPECT_THROW_MSG(client.Disconnect(), "TLoaderClient.Disconnect: not connected to loader service");
  client.Connect(Loader);
  EXPECT_THROW_MSG(client.Connect(Loader), "TLoaderClient.Connect: already connected");
  EXPECT_THROW_MSG(client.SetPlugin("WriteFlash"), "TLoaderClient.SetPlugin: not current client");
  EXPECT_THROW_MSG(client.AddLogText("x"), "TLoaderClient.AddLogText: not current client");
  EXPECT_THROW_MSG(client.Finish(), "TLoaderClient.Finish: command is only allowed in callback method");
  EXPECT_THROW_MSG(client.Continue(), "TLoaderService: client state error");
  client.Disconnect();
  EXPECT_EQ(client.ClientState(), lcsIdle);
  EXPECT_TRUE(Loader->ClientList().empty());
}

// Commands 0 to 7 write their result back, and the words and strings read; 8 is an
// error of the plug-in.
TEST_F(LoaderServiceTest, TalkCommandsWriteBackTheirAnswers) {
  std::vector<TTalkCommandRecord> commands(8);
  commands[0].Command = tacStopProgram;
  commands[1].Command = tacStartProgram;
  commands[2] = {tacEraseFlash, 0x100000, 0, "", 0};
  commands[3] = {tacSetMemoryWord, 0x4000, 0x12345678, "", 0};
  commands[4] = {tacGetMemoryWord, 0x4000, 0, "", 0};
  commands[5] = {tacSetFlashWord, 0x100000, 0x0A0B0C0D, "", 0};
  commands[6] = {tacSetString, 0x5000, 0, "loader text", 20};
  commands[7] = {tacGetString, 0x5000, 0, "", 20};
  for (auto& c : commands) c.Result = 0xFF;
  std::size_t next = 0;
  const Log log = Job({[&](TLoaderClient* C) {
    if (next == 0) C->SetPlugin("TalkCommand");
    if (next == commands.size()) return C->Finish();
    C->PluginData(0, &commands[next++], 0, false);
  }});
  EXPECT_EQ(log, Log{});
  for (const auto& c : commands) EXPECT_EQ(c.Result, 0) << int(c.Command);
  EXPECT_EQ(commands[4].Data, 0x12345678);
  EXPECT_EQ(commands[7].Text, "loader text");
  EXPECT_EQ(Flash("udp4-0", 0x100000, 4), "0D 0C 0B 0A");

  TTalkCommandRecord unknown{8, 0, 0, "", 0};
  EXPECT_EQ(Job({[&](TLoaderClient* C) { C->PluginData(0, &unknown, 0, false); }}), Log{"*** ERROR: plugin error ***"});
  EXPECT_EQ(Loader->CurrentPlugin()->ErrorMsg(), "unknown command");
  EXPECT_FALSE(Loader->CurrentPlugin()->OpenFlag());
}

// Pieces of one block are read in one request, each into its own buffer.
TEST_F(LoaderServiceTest, TheMemoryReaderFillsEachPiecesBuffer) {
  std::string image = ImageBytes(64, 9);
  Job({[&](TLoaderClient* C) { C->SetPlugin("WriteMemory"), C->PluginData(0x6000, image.data(), 64, true); },
       [](TLoaderClient* C) { C->Finish(); }});
  std::vector<std::string> pieces(4, std::string(16, '\0'));
  std::size_t next = 0;
  // Four words of four bytes a piece: the drive's addresses count words.
  EXPECT_EQ(Job({[&](TLoaderClient* C) {
              if (next == 0) C->SetPlugin("ReadMemory");
              if (next == pieces.size()) return C->Finish();
              C->PluginData(0x6000 + 4 * next, pieces[next].data(), 16, next == pieces.size() - 1);
              ++next;
            }}),
            Log{});
  std::string read;
  for (const auto& p : pieces) read += p;
  EXPECT_EQ(read, image);
}
