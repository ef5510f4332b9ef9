// The talk server and its request executors end to end: links opened by command over a
// pseudo-terminal and loopback UDP, actors of the main scheduler, drivesim on the far
// side playing the faults, a fixed list of network cards.
#include "comm/server/TalkServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "CommTestUtil.h"
#include "RawFramePattern.h"
#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "comm/CommLimits.h"
#include "comm/SharedLinkState.h"
#include "comm/client/TalkActor.h"
#include "comm/ports/CardList.h"
#include "comm/ports/SerialDriver.h"
#include "comm/ports/UdpDriver.h"
#include "comm/server/TalkMessages.h"
#include "runtime/coding/Conversions.h"
#include "runtime/objects/ProcessGlobal.h"

using namespace vt;

namespace {

constexpr std::uint8_t OpenInfo = 1, CloseInfo = 2;
// A read of the word at 0 and its answer from a drive whose RAM is clear.
const std::string ReadWord = Bytes({0x10, 0x00, 0x00, 0x00, 0x00});
const std::string WordZero = Bytes({0x10, 0x00, 0x00, 0x00, 0x00, 0x00});

class TalkServerTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    TestApp();
    Server = std::make_unique<TTalkServer>();  // its queues first
    Server->AddPortDriver("ETH", std::make_unique<TETHDriver>());
    Server->AddPortDriver("ETH_v6", std::make_unique<TETHDriver_v6>());
    Replies = std::make_unique<TMxQueue>();
    Replies->LogOn(0);
    Client = std::make_unique<TTalkClient>();
    Client->RegisterTalkPattern(&Raw);
    SetFixedCardList(TNetworkCardList{{"127.0.0.1", "::1"}});
    SetMaxNumberOfTries(5);
    SetRepeatChecksum(false);
    GlobalBaudrate = 0;
  }
  void TearDown() override {
    Client.reset();
    Server.reset();
    Replies.reset();
    SetFixedCardList(std::nullopt);
    ResetTimeouts();
    RuntimeTest::TearDown();
  }

  // Sends a command to the talk server; its reply: command, then parameters.
  std::vector<std::string> Command(const std::vector<std::string>& Items, std::uint8_t Info) {
    TMessageWriter writer;
    writer.CreateMessage();
    writer.PutCommand(Items[0]);
    for (std::size_t i = 1; i < Items.size(); ++i) writer.PutParameter(Items[i]);
    writer.GetItem()->SetReceiver(TalkServerIdent + 1, TalkServerDomain, Info);
    Replies->SendMessage(writer.GetItem());
    for (;;) {
      if (!WaitUntil([&] { return Replies->MessageCount() > 0; })) return {"no reply"};
      TMxMessage* reply = Replies->GetMessage();
      TMessageReader reader;
      reader.SetItem(reply);
      std::vector<std::string> items{reader.GetCommand()};
      for (std::string p; !(p = reader.GetParameter()).empty();) items.push_back(p);
      const std::uint8_t info = reply->Info;
      reader.DestroyMessage();
      if (info == UnsolicitedInfo) {
        Unsolicited.push_back(items[0]);
        continue;
      }
      EXPECT_EQ(info, Info);
      return items;
    }
  }
  std::vector<std::string> Open(const std::string& Name, int Version, const std::string& Address,
                                std::uint16_t Port) {
    return Command({"OpenDevice", Name, "0", IntToHexText(Version), Address, IntToHexText(Port),
                    IntToHexText(UnsolicitedInfo)},
                   OpenInfo);
  }
  std::vector<std::string> Close(std::int32_t Handle, int Version = 4) {
    return Command({"CloseDevice", IntToHexText(Handle), IntToHexText(Version)}, CloseInfo);
  }
  // A link's talk service; none when the open failed.
  TTestTalkService* Link(const std::vector<std::string>& Reply) {
    if (Reply.size() != 3 || Reply[1] != "OK") {
      ADD_FAILURE() << "open failed: " << (Reply.size() > 2 ? Reply[2] : Reply[0]);
      return nullptr;
    }
    return &Services.emplace_back(std::stoi(Reply[2]));
  }
  TTestTalkService* OpenPty(const std::string& Path) {
    Server->AddSerialPortDriver(Path, 38400);
    return Link(Open(Path, 4, "0", 0));
  }
  static std::string Ipv4(const drivesim::TDriveSim& Sim, int Index) {
    return IntToHexText(static_cast<std::int32_t>(IPStrToInt(Sim.Udp4Addresses()[Index])));
  }
  TTalkServiceInterface* OpenUdp4(const drivesim::TDriveSim& Sim, int Index = 0) {
    return Link(Open("ETH", 4, Ipv4(Sim, Index), Sim.Udp4Ports()[Index]));
  }
  TTalkServiceInterface* OpenUdp6(const drivesim::TDriveSim& Sim, int Index = 0) {
    return Link(Open("ETH_v6", 6, "::1", Sim.Udp6Ports()[Index]));
  }

  struct TEntry {
    TTalkServiceInterface* Service;
    std::string Request;
    std::string Response = "";  // what the record holds before the reply
  };
  // An actor with one raw record per entry, executed; the records once OnResponse ran.
  std::vector<TRawFrameRecord> Exchange(const std::vector<TEntry>& Entries) {
    std::unique_ptr<TTalkActor> actor = Client->GetActor();
    int responses = 0;
    actor->OnResponse = [&](TTalkActor*) { ++responses; };
    for (const TEntry& e : Entries) Raw.Put(*actor, e.Service, e.Request, 0, RawFrameTalkId, e.Response);
    actor->Execute();
    EXPECT_TRUE(StepUntil([&] { return responses > 0; }));
    const std::vector<TRawFrameRecord> records = Records(*actor);
    Client->PutActor(actor);
    return records;
  }
  TRawFrameRecord Exchange(TTalkServiceInterface* Service, const std::string& Request) {
    return Exchange({{Service, Request}}).at(0);
  }
  static std::vector<TRawFrameRecord> Records(TTalkActor& Actor) {
    std::vector<TRawFrameRecord> records;
    Actor.Reset();
    for (int i = 0; i < Actor.Count(); ++i) {
      records.push_back(TRawFramePattern::Get(Actor));
      if (i + 1 < Actor.Count()) Actor.Next();
    }
    return records;
  }
  // Frames beginning with Prefix that drive Drive ("udp4-0") received so far.
  static int Sends(const drivesim::TDriveSim& Sim, const std::string& Drive, const std::string& Prefix) {
    std::string hex = Hex(Prefix);
    hex.pop_back();  // the log ends the line after the last byte
    const std::string part = " " + Drive + " in: " + hex;
    const auto log = Sim.LogLines();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
  }

  TMessageCatcher Shown;  // a serial port's read error, had it one
  std::unique_ptr<TTalkServer> Server;
  std::unique_ptr<TMxQueue> Replies;  // the talk services' queue: replies, and frames nobody waits for
  std::unique_ptr<TTalkClient> Client;
  TRawFramePattern Raw;
  std::deque<TTestTalkService> Services;
  std::vector<std::string> Unsolicited;  // the first item of each such message
};

TEST_F(TalkServerTest, OpenAndCloseByCommand) {
  drivesim::TDriveSim sim({"--pty", "--udp4", "--udp6"});
  const std::string pty = sim.Ptys()[0];
  const std::string udp4 = Ipv4(sim, 0), udp6Port = IntToHexText(sim.Udp6Ports()[0]);
  const std::string udp4Key = "127.0.0.1:" + std::to_string(sim.Udp4Ports()[0]);
  Server->AddSerialPortDriver(pty, 38400);
  Server->AddSerialPortDriver("/dev/no-such-tty", 38400);
  EXPECT_EQ(Server->AddSerialPortDriver(pty, 9600), 0);  // names are unique
  EXPECT_EQ(Server->GetPortType("ETH_v6"), "ETH_v6");
  EXPECT_EQ(Server->GetPortType(pty), "RS");
  EXPECT_EQ(Server->GetPortName(2), pty);
  using TReply = std::vector<std::string>;
  const struct {
    TReply command;
    std::uint8_t info;
    TReply reply;
  } cases[] = {
      {{"OpenDevice", pty, "0", "4", "0", "0", "5"}, OpenInfo, {"OpenDevice", "OK", "0"}},
      {{"OpenDevice", "ETH", "0", "4", udp4, IntToHexText(sim.Udp4Ports()[0]), "5"}, OpenInfo,
       {"OpenDevice", "OK", "1"}},
      {{"OpenDevice", "ETH_v6", "0", "6", "::1", udp6Port, "5"}, OpenInfo, {"OpenDevice", "OK", "2"}},
      {{"OpenDevice", pty, "0", "4", "0", "0", "5"}, OpenInfo,
       {"OpenDevice", "ERROR", "TalkServer: port " + pty + " is occupied"}},
      {{"OpenDevice", "ETH", "0", "4", udp4, IntToHexText(sim.Udp4Ports()[0]), "5"}, OpenInfo,
       {"OpenDevice", "ERROR", "TalkServer: port " + udp4Key + " is occupied"}},
      {{"OpenDevice", "ETH_v6", "0", "6", "0:0:0:0:0:0:0:1", udp6Port, "5"}, OpenInfo,
       {"OpenDevice", "ERROR", "TalkServer: port 0:0:0:0:0:0:0:1 is occupied"}},
      {{"OpenDevice", "COM9", "0", "4", "0", "0", "5"}, OpenInfo,
       {"OpenDevice", "ERROR", "TalkServer: port COM9 is unknown"}},
      {{"OpenDevice", "/dev/no-such-tty", "0", "4", "0", "0", "5"}, OpenInfo,
       {"OpenDevice", "ERROR", "Port /dev/no-such-tty could not be opened!"}},
      {{"Reboot", "1"}, 9, {"Reboot", "ERROR", "unknown command"}},
      {{"CloseDevice", "7", "4"}, CloseInfo, {"CloseDevice", "OK"}},
      // The IPv6 form on a serial link fails there; the link stays open.
      {{"CloseDevice", "0", "6"}, CloseInfo, {"CloseDevice", "ERROR", "Abstract Error"}},
      {{"CloseDevice", "0", "4"}, CloseInfo, {"CloseDevice", "OK"}},
      // A handle is never used twice.
      {{"OpenDevice", pty, "0", "4", "0", "0", "5"}, OpenInfo, {"OpenDevice", "OK", "3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Command(c.command, c.info), c.reply) << c.command[0] << " " << c.command[1];
  EXPECT_EQ(Server->GetTalkDevice(pty)->DeviceHandle(), 3);
  TTestTalkService reopened(3);
  EXPECT_EQ(Hex(Exchange(&reopened, ReadWord).ResponseBytes()), Hex(WordZero));
  TTestTalkService closed(0);
  EXPECT_EQ(Exchange(&closed, ReadWord).Header.TalkRes, StatusNoLink);
}

// Requests and commands are addressed to idents 0 and 1: a server whose queues would
// get others refuses to start.
TEST_F(TalkServerTest, ItsQueuesMustBeTheFirst) {
  Server.reset();
  TMxQueue squatter;
  squatter.LogOn(0);  // takes ident 0, which the server left
  EXPECT_THROW_MSG(TTalkServer(), "TTalkServer.Create: message queues were logged on before the talk server");
}

// The way every request takes: one actor with records for three links gets one
// OnResponse with the three answers, in record order. A raw record's bytes are the
// whole frame.
TEST_F(TalkServerTest, OneActorThreeLinks) {
  drivesim::TDriveSim sim({"--pty", "--udp4", "--udp6"});
  TTalkServiceInterface* links[] = {OpenPty(sim.Ptys()[0]), OpenUdp4(sim), OpenUdp6(sim)};
  const auto records = Exchange({
      {links[0], Bytes({0x11, 0x04, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00})},
      {links[1], ReadWord},
      {links[2], Bytes({0x7E, 0x01, 0x02}), "kept"},
  });
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Hex(records[0].ResponseBytes()), Hex(Bytes({0x11, 0x00})));
  EXPECT_EQ(Hex(records[1].ResponseBytes()), Hex(WordZero));
  // The drive knows no command 7E: status 80, an error without frame.
  EXPECT_EQ(records[2].Header.TalkRes, 0x80);
  EXPECT_EQ(records[2].ResponseBytes(), "kept");
  EXPECT_EQ(Sends(sim, "udp6-2", Bytes({0x7E, 0x01, 0x02})), 1);
  EXPECT_EQ(Hex(Exchange(links[0], Bytes({0x10, 0x04, 0x00, 0x00, 0x00})).ResponseBytes()),
            Hex(Bytes({0x10, 0x00, 0x2A, 0x00, 0x00, 0x00})));
  // Every link's frames are traced.
  const auto lines = LogLines();
  for (const std::string& part : std::vector<std::string>{" - " + sim.Ptys()[0] + " OUT: 11 04 ",
                                                         ") - ETH (127.0.0.1) - IN: 10 00 ",
                                                         ") - ETHv6 (::1) - OUT: 7E 01 02 "})
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }))
        << part;
}

// Eight drives, their links spread over the talk threads, each drive holding a number of
// its own: one request with an entry for every drive, then two requests per drive in
// flight at once for many rounds. Every answer comes from the entry's own drive; links
// opened and closed meanwhile (which renumber the other links' slots on the port) take
// nothing from the others.
TEST_F(TalkServerTest, DrivesOnEveryTalkThreadAnswerOnlyTheirOwnRequests) {
  constexpr int Drives = 8, ActorsPerDrive = 2, Rounds = 100;
  drivesim::TDriveSim sim({"--udp4", "--udp4", "--udp4", "--udp4", "--udp4", "--udp4", "--udp4", "--udp4"});
  const auto read = Bytes({0x10, 0x08, 0x00, 0x00, 0x00});
  const auto answer = [](int Drive) { return Hex(Bytes({0x10, 0x00, static_cast<std::uint8_t>(Drive + 1), 0, 0, 0})); };
  // Opened first: closing it moves every later link down a slot.
  TTalkServiceInterface* churn = OpenUdp4(sim, Drives - 1);
  std::vector<TTalkServiceInterface*> links;
  std::vector<TEntry> writes, reads;
  for (int d = 0; d < Drives - 1; ++d) {
    links.push_back(OpenUdp4(sim, d));
    writes.push_back({links[d], Bytes({0x11, 0x08, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(d + 1), 0, 0, 0})});
    reads.push_back({links[d], read});
  }
  for (const TRawFrameRecord& r : Exchange(writes)) EXPECT_EQ(r.Header.TalkRes, 0);
  const auto records = Exchange(reads);
  ASSERT_EQ(records.size(), links.size());
  for (std::size_t d = 0; d < records.size(); ++d) EXPECT_EQ(Hex(records[d].ResponseBytes()), answer(d)) << d;

  std::vector<std::unique_ptr<TTalkActor>> actors;
  const int all = static_cast<int>(links.size()) * ActorsPerDrive * Rounds;
  int wrong = 0, total = 0, churns = 0;
  for (std::size_t d = 0; d < links.size(); ++d)
    for (int i = 0; i < ActorsPerDrive; ++i) {
      actors.push_back(Client->GetActor());
      Raw.Put(*actors.back(), links[d], read);
      actors.back()->OnResponse = [&, d, rounds = 0](TTalkActor* Actor) mutable {
        if (Hex(TRawFramePattern::Get(*Actor).ResponseBytes()) != answer(d)) ++wrong;
        ++total;
        if (++rounds < Rounds) Actor->Execute();
      };
      actors.back()->Execute();
    }
  // Each close and open while the other drives' requests are on their way.
  ASSERT_TRUE(StepUntil([&] {
    if (churns < 4 && total >= (churns + 1) * 200) {
      EXPECT_EQ(Close(churn->PortHandle()), (std::vector<std::string>{"CloseDevice", "OK"}));
      churn = OpenUdp4(sim, Drives - 1);
      ++churns;
    }
    return total == all;
  }));
  EXPECT_EQ(churns, 4);
  EXPECT_EQ(wrong, 0);
  for (auto& a : actors) Client->PutActor(a);
  EXPECT_EQ(Hex(Exchange(churn, ReadWord).ResponseBytes()), Hex(WordZero));
}

// N sends through each card from the starting one; the card that got the last answer
// starts the link's next request, a request without answer starts at card 0 again. While
// the silent drive owes answers to the reads, a read sends logins until one is answered.
TEST_F(TalkServerTest, TriesTimesCards) {
  shortTimeout = 100;  // an answer (through card 1) must come within it, even under a sanitizer
  drivesim::TDriveSim sim({"--udp4"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  int total = 0;
  const auto sendsSince = [&] {
    const int before = std::exchange(total, Sends(sim, "udp4-0", ReadWord) + Sends(sim, "udp4-0", Bytes({0x01})));
    return total - before;
  };
  sim.Set("silent-next=1000");
  TRawFrameRecord r = Exchange(link, ReadWord);
  EXPECT_EQ(r.Header.TalkRes, StatusNoAnswer);
  EXPECT_EQ(r.ResponseSize, 0);
  EXPECT_EQ(sendsSince(), 5);
  SetFixedCardList(TNetworkCardList{{"127.0.0.1", "::1"}, {"127.0.0.2", "::1"}});
  EXPECT_EQ(Exchange(link, ReadWord).Header.TalkRes, StatusNoAnswer);
  EXPECT_EQ(sendsSince(), 10);
  sim.Set("silent-next=5");  // the sixth send, the first through card 1, is answered: then the read
  EXPECT_EQ(Hex(Exchange(link, ReadWord).ResponseBytes()), Hex(WordZero));
  EXPECT_EQ(sendsSince(), 7);
  sim.Set("silent-next=1000");
  EXPECT_EQ(Exchange(link, ReadWord).Header.TalkRes, StatusNoAnswer);
  EXPECT_EQ(sendsSince(), 5);  // card 1 only
  EXPECT_EQ(Exchange(link, ReadWord).Header.TalkRes, StatusNoAnswer);
  EXPECT_EQ(sendsSince(), 10);  // from card 0 again
}

TEST_F(TalkServerTest, LoginTimeoutRule) {
  const struct {
    std::int32_t setting, login, short_, extended;
  } cases[] = {{3000, 3000, 3000, 25000}, {10000, 10000, 10000, 30000}, {100, 100, 2000, 30000}};
  for (const auto& c : cases) {
    ApplyLoginTimeout(c.setting);
    EXPECT_EQ(loginTimeout.load(), c.login);
    EXPECT_EQ(shortTimeout.load(), c.short_);
    EXPECT_EQ(extendedTimeout.load(), c.extended) << c.setting;  // it never shrinks
  }
  ResetTimeouts();
  // A login frame waits loginTimeout (250 ms), any other shortTimeout (2000 ms).
  SetMaxNumberOfTries(1);
  drivesim::TDriveSim sim({"--udp4", "--delay=600"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  EXPECT_EQ(Exchange(link, Bytes({0x01})).Header.TalkRes, StatusNoAnswer);
  EXPECT_EQ(Hex(Exchange(link, ReadWord).ResponseBytes()), Hex(WordZero));
  ApplyLoginTimeout(1000);
  EXPECT_EQ(Exchange(link, Bytes({0x01})).Header.TalkRes, 0);
}

// A busy answer keeps the link for the drive's final answer: the seconds it names (but
// never less than shortTimeout), or extendedTimeout without them; one send either way.
TEST_F(TalkServerTest, BusyAnswersWaitForTheFinalOne) {
  shortTimeout = 200;
  drivesim::TDriveSim sim({"--udp4"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  const struct {
    const char* busy;
    std::int32_t extended;
  } cases[] = {
      {"busy-next=1 busy-seconds=1 busy-for=700", 200},   // 10 01 01: one second
      {"busy-next=1 busy-seconds=-1 busy-for=500", 1500},  // 10 01: extendedTimeout
      {"busy-next=1 busy-seconds=0 busy-for=100", 200},    // 10 01 00: shortTimeout at least
  };
  int sends = 0;
  for (const auto& c : cases) {
    extendedTimeout = c.extended;
    sim.Set(c.busy);
    const TRawFrameRecord r = Exchange(link, ReadWord);
    EXPECT_EQ(Hex(r.ResponseBytes()), Hex(WordZero)) << c.busy;
    EXPECT_EQ(Sends(sim, "udp4-0", ReadWord), ++sends) << c.busy;
  }
}

// A drive that saw a wrong sum (0xEE) is asked again only with the setting on, and
// within the number of tries.
TEST_F(TalkServerTest, ChecksumErrorsAreRepeatedOnlyWhenWanted) {
  drivesim::TDriveSim sim({"--udp4"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  const struct {
    bool repeat;
    int errors, sends;
    std::uint8_t status;
  } cases[] = {{false, 1, 1, 0xEE}, {true, 1, 2, 0x00}, {true, 1000, 5, 0xEE}};
  int total = 0;
  for (const auto& c : cases) {
    SetRepeatChecksum(c.repeat);
    sim.Set("ee-next=" + std::to_string(c.errors));
    const TRawFrameRecord r = Exchange(link, ReadWord);
    EXPECT_EQ(r.Header.TalkRes, c.status);
    EXPECT_EQ(Hex(r.ResponseBytes()), c.status == 0 ? Hex(WordZero) : "");
    const int sends = Sends(sim, "udp4-0", ReadWord);
    EXPECT_EQ(sends - std::exchange(total, sends), c.sends) << c.repeat << " " << c.errors;
    sim.Set("ee-next=0");
  }
}

// Answers with another command byte go to the link's default receiver; the request
// itself ends as one without answer.
TEST_F(TalkServerTest, AnotherCommandByteIsNoAnswer) {
  shortTimeout = 40;
  drivesim::TDriveSim sim({"--udp4", "--wrong-command-next=1000"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  const TRawFrameRecord r = Exchange(link, ReadWord);
  EXPECT_EQ(r.Header.TalkRes, StatusNoAnswer);
  EXPECT_EQ(r.ResponseSize, 0);
  EXPECT_EQ(Sends(sim, "udp4-0", ReadWord), 5);
  ASSERT_TRUE(WaitUntil([&] { return Replies->MessageCount() >= 5; }));
  EXPECT_EQ(Close(0), (std::vector<std::string>{"CloseDevice", "OK"}));  // reads them on the way
  EXPECT_EQ(Unsolicited, std::vector<std::string>(5, Bytes({0x11, 0x00, 0x00, 0x00, 0x00, 0x00})));
}

// A drive that answers later than the time-out: its late answers never pass for the
// answers to later requests of the same command. With one try every read fails; with
// two the first send's answer comes during the second's wait and the second's is
// dropped when it comes. Once the drive is quick again every read gets its own value.
TEST_F(TalkServerTest, LateAnswersNeverAnswerLaterRequests) {
  shortTimeout = 250;
  drivesim::TDriveSim sim({"--pty", "--udp4"});
  TTalkServiceInterface* pty = OpenPty(sim.Ptys()[0]);
  TTalkServiceInterface* udp = OpenUdp4(sim);
  for (TTalkServiceInterface* link : {pty, udp})
    for (int address : {0x08, 0x0C}) Exchange(link, Bytes({0x11, address, 0, 0, 0, address, 0, 0, 0}));
  const std::vector<std::string> words{Bytes({0x10, 0x08, 0, 0, 0}), Bytes({0x10, 0x0C, 0, 0, 0})};
  // 1000 in two bytes and 100000 in four.
  const std::vector<std::string> parameters{Bytes({0x88, 0x00, 0x00, 0x10}), Bytes({0x88, 0x00, 0x01, 0x10})};
  const struct {
    const char* what;
    TTalkServiceInterface* link;
    const std::vector<std::string>& reads;
    int tries;
  } cases[] = {
      {"serial words, one try", pty, words, 1},
      {"UDP parameters, one try", udp, parameters, 1},
      {"serial parameters, two tries", pty, parameters, 2},
      {"UDP words, two tries", udp, words, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetMaxNumberOfTries(c.tries);
    std::map<std::string, std::string> own;
    for (const std::string& r : c.reads) own[r] = Hex(Exchange(c.link, r).ResponseBytes());
    sim.Set("delay=400");  // between one and two time-outs
    int answered = 0;
    for (int i = 0; i < 4; ++i) {
      const std::string& read = c.reads[i % 2];
      const TRawFrameRecord r = Exchange(c.link, read);
      if (r.Header.TalkRes != 0) {
        EXPECT_EQ(r.Header.TalkRes, StatusNoAnswer) << i;
        continue;
      }
      ++answered;
      EXPECT_EQ(Hex(r.ResponseBytes()), own[read]) << i;
    }
    if (c.tries == 2) {
      EXPECT_GT(answered, 0);
    }
    sim.Set("delay=0");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Hex(Exchange(c.link, c.reads[i % 2]).ResponseBytes()), own[c.reads[i % 2]]);
  }
}

// An answer later than any time-out, or sent twice behind a late one, never passes for
// the answer to the next request of its command, and reaches no one: the read that gave
// up on it fails, the next read gets its own value.
TEST_F(TalkServerTest, AnswersOwedHoweverLateNeverAnswerLaterRequests) {
  // Margins of half a time-out either way: an instrumented build on a loaded machine may
  // start a time-out a good part of that late.
  shortTimeout = 400;
  drivesim::TDriveSim sim({"--pty", "--udp4"});
  TTalkServiceInterface* pty = OpenPty(sim.Ptys()[0]);
  TTalkServiceInterface* udp = OpenUdp4(sim);
  const std::string first = Bytes({0x10, 0x08, 0, 0, 0}), second = Bytes({0x10, 0x0C, 0, 0, 0});
  for (TTalkServiceInterface* link : {pty, udp})
    for (int address : {0x08, 0x0C}) Exchange(link, Bytes({0x11, address, 0, 0, 0, address, 0, 0, 0}));
  const struct {
    const char* what;
    TTalkServiceInterface* link;
    const char* drive;
    int tries;
    const char* faults;
  } cases[] = {
      // Its three sends' answers come after the third time-out of the next read's first send.
      {"serial, five and a half time-outs late", pty, "0", 3, "late-next=1 late-ms=2200"},
      {"UDP, five and a half time-outs late", udp, "1", 3, "late-next=1 late-ms=2200"},
      // The copy comes right behind the answer the link waited for.
      {"serial, late and twice", pty, "0", 1, "late-next=1 late-ms=600 duplicate-next=1"},
      {"UDP, late and twice", udp, "1", 1, "late-next=1 late-ms=600 duplicate-next=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetMaxNumberOfTries(c.tries);
    for (int round = 0; round < 3; ++round) {
      sim.Set(std::string(c.drive) + " " + c.faults);
      EXPECT_EQ(Exchange(c.link, first).Header.TalkRes, StatusNoAnswer) << round;
      const TRawFrameRecord r = Exchange(c.link, second);
      EXPECT_EQ(r.Header.TalkRes, 0) << round;
      EXPECT_EQ(Hex(r.ResponseBytes()), Hex(Bytes({0x10, 0x00, 0x0C, 0, 0, 0}))) << round;
    }
  }
  EXPECT_EQ(Close(0), (std::vector<std::string>{"CloseDevice", "OK"}));  // reads what reached the receiver
  EXPECT_EQ(Unsolicited, std::vector<std::string>{});
}

// A drive on a serial line that sends each answer twice, the copy right behind it: the
// copy never answers the next request of its command, which waits for it, and reaches
// no one.
TEST_F(TalkServerTest, AnAnswerSentTwiceOnTheLineNeverAnswersTheNextRequest) {
  drivesim::TDriveSim sim({"--pty"});
  TTalkServiceInterface* link = OpenPty(sim.Ptys()[0]);
  const std::string first = Bytes({0x10, 0x08, 0, 0, 0}), second = Bytes({0x10, 0x0C, 0, 0, 0});
  for (int address : {0x08, 0x0C}) Exchange(link, Bytes({0x11, address, 0, 0, 0, address, 0, 0, 0}));
  const std::vector<std::string> values{Hex(Bytes({0x10, 0x00, 0x08, 0, 0, 0})),
                                        Hex(Bytes({0x10, 0x00, 0x0C, 0, 0, 0}))};
  for (int round = 0; round < 20; ++round) {
    sim.Set("duplicate-next=4");
    const auto records = Exchange({{link, first}, {link, second}, {link, first}, {link, second}});
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].Header.TalkRes, 0) << round << " " << i;
      EXPECT_EQ(Hex(records[i].ResponseBytes()), values[i % 2]) << round << " " << i;
    }
    if (HasFailure()) break;
  }
  EXPECT_EQ(Close(0), (std::vector<std::string>{"CloseDevice", "OK"}));
  EXPECT_EQ(Unsolicited, std::vector<std::string>{});
}

// One send without an answer and an answered resend: the link owes the drive's answer to
// the first, which may never come. The next requests, of that command and another, go
// out within a time-out all the same.
TEST_F(TalkServerTest, AnUnansweredSendHoldsTheLinkAtMostATimeOut) {
  shortTimeout = 500;
  drivesim::TDriveSim sim({"--udp4", "--silent-next=1"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  EXPECT_EQ(Hex(Exchange(link, ReadWord).ResponseBytes()), Hex(WordZero));
  const std::string read = Bytes({0x10, 0x04, 0, 0, 0}), write = Bytes({0x11, 0x04, 0, 0, 0, 0x2A, 0, 0, 0});
  for (const TRawFrameRecord& r : Exchange({{link, read}, {link, write}})) EXPECT_EQ(r.Header.TalkRes, 0);
  const auto log = sim.LogLines();
  const auto time = [&](const std::string& Frame) {
    std::string hex = Hex(Frame);
    hex.pop_back();
    const auto line = std::find_if(log.rbegin(), log.rend(), [&](const std::string& l) {
      return l.find(" udp4-0 in: " + hex) != l.npos;
    });
    return line == log.rend() ? 1e9 : std::stod(*line);
  };
  const double resend = time(ReadWord);
  EXPECT_LT(time(read) - resend, 0.5) << "the next read";
  EXPECT_LT(time(write) - resend, 0.5) << "the write after it";
}

// A request that never gets an answer (a system init the drive leaves unanswered) while
// logins that resynchronised the link before are lost: each login answer is taken for
// the oldest login's, so a request may need a login more for each lost one, but it goes
// out, however often it repeats.
TEST_F(TalkServerTest, ResynchronisingEndsWhileLoginsAreOwed) {
  shortTimeout = 100;
  SetMaxNumberOfTries(2);
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x70", "--safety-init-delay=-1"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  const std::string init = Bytes({0x9A, 0x02}), login = Bytes({0x01});
  EXPECT_EQ(Exchange(link, init).Header.TalkRes, StatusNoAnswer);
  sim.Set("silent=1");  // the logins of the next two are lost
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Exchange(link, init).Header.TalkRes, StatusNoAnswer);
  sim.Set("silent=0");
  const int lost = Sends(sim, "udp4-0", login);
  for (int i = 0; i < 3; ++i) {
    const int logins = Sends(sim, "udp4-0", login), inits = Sends(sim, "udp4-0", init);
    EXPECT_EQ(Exchange(link, init).Header.TalkRes, StatusNoAnswer) << i;
    EXPECT_LE(Sends(sim, "udp4-0", login) - logins, lost + 1) << i;
    EXPECT_EQ(Sends(sim, "udp4-0", init) - inits, 2) << i;
  }
}

// A drive answers twice; the executor's next entry, for another drive, still gets its
// own drive's answer.
TEST_F(TalkServerTest, ALateDuplicateNeverAnswersTheNextEntry) {
  drivesim::TDriveSim sim({"--udp4", "--udp4"});
  TTalkServiceInterface* a = OpenUdp4(sim, 0);
  TTalkServiceInterface* b = OpenUdp4(sim, 1);
  Exchange(b, Bytes({0x11, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00}));
  for (int i = 0; i < 20; ++i) {
    sim.Set("0 duplicate-next=1");
    const auto records = Exchange({{a, ReadWord}, {b, ReadWord}});
    EXPECT_EQ(Hex(records[0].ResponseBytes()), Hex(WordZero));
    EXPECT_EQ(Hex(records[1].ResponseBytes()), Hex(Bytes({0x10, 0x00, 0x2A, 0x00, 0x00, 0x00}))) << i;
  }
}

// Two silent IPv6 drives walk the cards (the second no local address, so their sends
// through it fail at once) while a healthy one answers: none of its answers is lost to
// the walk, and its number of tries stays its own.
TEST_F(TalkServerTest, SilentIpv6DrivesWalkingTheCardsCostTheOthersNothing) {
  shortTimeout = 300;
  SetFixedCardList(TNetworkCardList{{"127.0.0.1", "::1"}, {"127.0.0.2", "2001:db8::1"}});
  drivesim::TDriveSim sim({"--udp6", "--udp6", "--udp6"});
  TTalkServiceInterface* healthy = OpenUdp6(sim, 0);
  sim.Set("0 delay=150");  // the answer is on its way while the others change cards
  sim.Set("1 silent=1");
  sim.Set("2 silent=1");
  std::vector<std::unique_ptr<TTalkActor>> walkers;
  for (int drive : {1, 2}) {
    walkers.push_back(Client->GetActor());
    Raw.Put(*walkers.back(), OpenUdp6(sim, drive), ReadWord);
    walkers.back()->OnResponse = [](TTalkActor* Actor) { Actor->Execute(); };
    walkers.back()->Execute();
  }
  for (int i = 0; i < 12; ++i) {
    const TRawFrameRecord r = Exchange(healthy, ReadWord);
    EXPECT_EQ(r.Header.TalkRes, 0) << i;
    EXPECT_EQ(Hex(r.ResponseBytes()), Hex(WordZero)) << i;
  }
  // The healthy link's own tries: five through the first card, then the second fails.
  sim.Set("0 silent-next=1000");
  const int before = Sends(sim, "udp6-0", ReadWord);
  EXPECT_EQ(Exchange(healthy, ReadWord).Header.TalkRes, StatusUdpSendFailed);
  EXPECT_EQ(Sends(sim, "udp6-0", ReadWord) - before, 5);
  for (auto& w : walkers) w->OnResponse = nullptr;
  ASSERT_TRUE(StepUntil([&] { return !walkers[0]->IsBusy() && !walkers[1]->IsBusy(); }));
  for (auto& w : walkers) Client->PutActor(w);
}

TEST_F(TalkServerTest, WhichRepliesCarryTheFrame) {
  drivesim::TDriveSim sim({"--udp4", "--udp6"});
  TTalkServiceInterface* udp4 = OpenUdp4(sim);
  TTalkServiceInterface* udp6 = OpenUdp6(sim);
  TTestTalkService closed(99);
  const struct {
    const char* setting;
    bool noCards;
    TTalkServiceInterface* link;
    std::uint8_t status;
    std::string response;
  } cases[] = {
      {"error-status=0xA4", false, udp4, 0xA4, Bytes({0x10, 0xA4, 0x00, 0x00, 0x00, 0x00})},
      {"error-status=0x85", false, udp4, 0x85, "kept"},
      {"error-status=-1", false, &closed, StatusNoLink, "kept"},
      // Without cards an IPv6 link cannot send; an IPv4 link sends as with one card.
      {"error-status=-1", true, udp6, StatusUdpSendFailed, "kept"},
      {"error-status=-1", true, udp4, 0x00, WordZero},
  };
  for (const auto& c : cases) {
    sim.Set(c.setting);
    if (c.noCards) SetFixedCardList(TNetworkCardList{});
    const TRawFrameRecord r = Exchange({{c.link, ReadWord, "kept"}}).at(0);
    EXPECT_EQ(r.Header.TalkRes, c.status) << c.setting;
    EXPECT_EQ(Hex(r.ResponseBytes()), Hex(c.response)) << c.setting;
  }
  EXPECT_EQ(Sends(sim, "udp6-1", ReadWord), 0);
}

// Requests for one link are served one after the other, in the order they came, by
// different executors.
TEST_F(TalkServerTest, TwoMessagesForOneLinkInOrder) {
  drivesim::TDriveSim sim({"--udp4", "--delay=100"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  auto write = Client->GetActor();
  auto read = Client->GetActor();
  int responses = 0;
  write->OnResponse = read->OnResponse = [&](TTalkActor*) { ++responses; };
  Raw.Put(*write, link, Bytes({0x11, 0x08, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00}));
  Raw.Put(*read, link, Bytes({0x10, 0x08, 0x00, 0x00, 0x00}));
  write->Execute();
  read->Execute();
  ASSERT_TRUE(StepUntil([&] { return responses == 2; }));
  EXPECT_EQ(Hex(TRawFramePattern::Get(*read).ResponseBytes()), Hex(Bytes({0x10, 0x00, 0x2A, 0x00, 0x00, 0x00})));
  // The read went out only after the write's answer came back.
  const auto log = sim.LogLines();
  const auto at = [&](const std::string& part) {
    return std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != l.npos; });
  };
  EXPECT_LT(at(" out: 11 00"), at(" in: 10 08"));
}

// A link closed while one executor has it and another waits for it: both answer 0xB0,
// the link goes once both let it go, and the port opens again.
TEST_F(TalkServerTest, ClosingALinkInUse) {
  shortTimeout = 300;
  drivesim::TDriveSim sim({"--udp4", "--silent-next=1000"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  std::unique_ptr<TTalkActor> actors[] = {Client->GetActor(), Client->GetActor()};
  int responses = 0;
  for (auto& a : actors) {
    a->OnResponse = [&](TTalkActor*) { ++responses; };
    Raw.Put(*a, link, ReadWord);
    a->Execute();
  }
  ASSERT_TRUE(WaitUntil([&] { return Sends(sim, "udp4-0", ReadWord) > 0; }));
  EXPECT_EQ(Close(link->PortHandle()), (std::vector<std::string>{"CloseDevice", "OK"}));
  ASSERT_TRUE(StepUntil([&] { return responses == 2; }));
  for (auto& a : actors) EXPECT_EQ(a->GetResult(), StatusNoLink);
  EXPECT_EQ(Server->GetTalkDevice("ETH"), nullptr);
  sim.Set("silent-next=0");
  TTalkServiceInterface* again = OpenUdp4(sim);
  EXPECT_EQ(Hex(Exchange(again, ReadWord).ResponseBytes()), Hex(WordZero));
}

// Six silent drives with four requests each hold more requests than there are
// executors at first; a healthy drive's request is served meanwhile, not after the
// first of them has timed out.
TEST_F(TalkServerTest, SilentDrivesDoNotStallAHealthyOne) {
  shortTimeout = 5000;
  SetMaxNumberOfTries(1);
  drivesim::TDriveSim sim({"--udp4", "--udp4", "--udp4", "--udp4", "--udp4", "--udp4", "--udp4", "--silent=1"});
  sim.Set("0 silent=0");
  TTalkServiceInterface* healthy = OpenUdp4(sim, 0);
  std::vector<std::unique_ptr<TTalkActor>> waiting;
  for (int drive = 1; drive <= 6; ++drive) {
    TTalkServiceInterface* link = OpenUdp4(sim, drive);
    for (int i = 0; i < 4; ++i) {
      waiting.push_back(Client->GetActor());
      Raw.Put(*waiting.back(), link, ReadWord);
      waiting.back()->Execute();
    }
  }
  ASSERT_GT(waiting.size(), static_cast<std::size_t>(ServerActorCount));
  ASSERT_TRUE(WaitUntil([&] { return Sends(sim, "udp4-1", ReadWord) == 1; }));
  const TRawFrameRecord r = Exchange(healthy, ReadWord);
  EXPECT_EQ(Hex(r.ResponseBytes()), Hex(WordZero));
  EXPECT_TRUE(std::all_of(waiting.begin(), waiting.end(), [](const auto& a) { return a->IsBusy(); }));
  Server.reset();  // with the silent drives' requests in hand
}

// A server that ends while its executors wait for a silent drive gives their requests and
// unsent replies back to the pool.
TEST_F(TalkServerTest, EndingWithRequestsInHandLosesNoMessage) {
  drivesim::TDriveSim sim({"--udp4", "--silent-next=1000"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  std::unique_ptr<TTalkActor> actors[] = {Client->GetActor(), Client->GetActor()};
  for (auto& a : actors) {
    Raw.Put(*a, link, ReadWord);
    a->Execute();
  }
  ASSERT_TRUE(WaitUntil([&] { return Sends(sim, "udp4-0", ReadWord) == 2; }));
  Server.reset();
  EXPECT_EQ(MxMessagePool()->CountFreeMessages(), MxMessagePool()->CountTotalMessages());
}

// A requester that went away does not take an executor with it.
TEST_F(TalkServerTest, RepliesToAGoneRequesterAreDropped) {
  drivesim::TDriveSim sim({"--udp4", "--delay=20"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  auto actor = Client->GetActor();  // logged on first: it never takes the gone queue's ident
  {
    TMxQueue gone;
    gone.LogOn(0);
    for (int i = 0; i < ServerActorCount; ++i) {
      TMessageWriter writer;
      writer.CreateMessage();
      writer.PutCommand("1");
      MsgPutInt(link->PortHandle(), writer);
      MsgPutStr(ReadWord, writer);
      writer.GetItem()->SetReceiver(TalkServerIdent, TalkServerDomain, 0);
      gone.SendMessage(writer.GetItem());
    }
  }
  const auto dropped = [&] {
    const auto lines = LogLines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("Message receiver node doesn't exist - ServerActor.Create") != l.npos;
    });
  };
  ASSERT_TRUE(WaitUntil([&] { return dropped() == ServerActorCount; }));
  int responses = 0;
  actor->OnResponse = [&](TTalkActor*) { ++responses; };
  Raw.Put(*actor, link, ReadWord);
  actor->Execute();
  ASSERT_TRUE(StepUntil([&] { return responses == 1; }));
  EXPECT_EQ(actor->GetResult(), 0);
}

// A thread with a request in flight looks a while for its answer before it sleeps; once
// every request has its reply, however it ended, or its actor went, it sleeps at once,
// so an idle program never spins.
TEST_F(TalkServerTest, OnlyRequestsInFlightKeepTheirRequesterLookingBeforeItSleeps) {
  shortTimeout = 200;
  drivesim::TDriveSim answering({"--udp4", "--delay=50"}), silent({"--udp4", "--silent=1"});
  TTalkServiceInterface* links[] = {OpenUdp4(answering), OpenUdp4(silent)};
  std::vector<std::unique_ptr<TTalkActor>> actors;
  int responses = 0;
  for (TTalkServiceInterface* link : links) {
    actors.push_back(Client->GetActor());
    actors.back()->OnResponse = [&](TTalkActor*) { ++responses; };
    Raw.Put(*actors.back(), link, ReadWord);
  }
  EXPECT_FALSE(MxScheduler()->AwaitingSoon());
  for (auto& a : actors) a->Execute();
  EXPECT_TRUE(MxScheduler()->AwaitingSoon());
  ASSERT_TRUE(StepUntil([&] { return responses == 1; }));
  EXPECT_EQ(actors[0]->GetResult(), 0) << "the answered drive first";
  EXPECT_TRUE(MxScheduler()->AwaitingSoon()) << "the silent drive's request is still out";
  ASSERT_TRUE(StepUntil([&] { return responses == 2; }));
  EXPECT_EQ(actors[1]->GetResult(), StatusNoAnswer);
  EXPECT_FALSE(MxScheduler()->AwaitingSoon());
  // An actor dropped while busy (its owner went) waits no more.
  actors[1]->Execute();
  EXPECT_TRUE(MxScheduler()->AwaitingSoon());
  actors[1].reset();
  EXPECT_FALSE(MxScheduler()->AwaitingSoon());
  Client->PutActor(actors[0]);
}

// While the program ends the executors send nothing; they idle, and would go on.
TEST_F(TalkServerTest, NothingIsSentWhileTheProgramEnds) {
  drivesim::TDriveSim sim({"--udp4"});
  TTalkServiceInterface* link = OpenUdp4(sim);
  auto actor = Client->GetActor();
  int responses = 0;
  actor->OnResponse = [&](TTalkActor*) { ++responses; };
  Raw.Put(*actor, link, ReadWord);
  MainFormExitRequest = true;
  actor->Execute();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Sends(sim, "udp4-0", ReadWord), 0);
  MainFormExitRequest = false;
  ASSERT_TRUE(StepUntil([&] { return responses == 1; }));
  EXPECT_EQ(Hex(TRawFramePattern::Get(*actor).ResponseBytes()), Hex(WordZero));
}

// The pending baud rate goes to the first serial port opened while it is closed, once.
TEST_F(TalkServerTest, GlobalBaudrateIsUsedOnce) {
  drivesim::TDriveSim sim({"--pty"});
  const std::string pty = sim.Ptys()[0];
  Server->AddSerialPortDriver(pty, 38400);
  auto* port = dynamic_cast<TRsDriver*>(Server->GetPortDriver(pty));
  GlobalBaudrate = 19200;
  TTalkServiceInterface* link = Link(Open(pty, 4, "0", 0));
  EXPECT_EQ(port->BaudRate(), 19200u);
  EXPECT_EQ(GlobalBaudrate.load(), 0u);
  EXPECT_EQ(Hex(Exchange(link, ReadWord).ResponseBytes()), Hex(WordZero));
  EXPECT_EQ(Close(link->PortHandle()), (std::vector<std::string>{"CloseDevice", "OK"}));
  Link(Open(pty, 4, "0", 0));
  EXPECT_EQ(port->BaudRate(), 38400u);
  EXPECT_EQ(Server->SetPortBaudRate(pty, 57600), 1);
  EXPECT_EQ(Server->SetPortBaudRate("ETH", 57600), 0);
}

}  // namespace
