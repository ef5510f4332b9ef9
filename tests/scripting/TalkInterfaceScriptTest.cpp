// "TalkInterface" against drivesim: the request each method puts on the wire with the
// drive's field sizes (A 4/D 2 on a pseudo-terminal, A 3/D 4 over UDP), the answers the
// getters give, a drive that stays silent, bytes 0x00 to 0xFF both ways, the refusals
// that never wait, and an object freed while its request is on the wire.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "WireScriptFixture.h"
#include "comm/SharedLinkState.h"

namespace vt::test {
namespace {

using ::testing::HasSubstr;

class TalkInterfaceScriptTest : public WireScriptTest {
 protected:
  // T: the talk interface of the logged-in device (in the System name space with Kept);
  // b appends a byte to a string.
  std::string Prelude(bool Kept = false) const {
    return std::string(Kept ? "/System:T '" : "/T '") + Talk->Device()->Name() +
           "' Create:TalkInterface def /b [B chr add] def ";
  }
};

TEST_F(TalkInterfaceScriptTest, EveryRequestOnTheWire) {
  const struct {
    const char* call;
    const char* a4d2;  // the frame with address size 4 and data size 2
    const char* a3d4;
  } cases[] = {
      {"$12345 T.ReadMemory", "10 45 23 01 00", "10 45 23 01"},
      {"$12345 $1234 T.WriteMemory", "11 45 23 01 00 34 12", "11 45 23 01 34 12 00 00"},
      {"$12345 $1234 T.WriteFlash", "12 45 23 01 00 34 12", "12 45 23 01 34 12 00 00"},
      {"T.StartProgram", "20", "20"},
      {"T.StopProgram", "21", "21"},
      {"$12345 T.EraseFlash", "23 45 23 01 00", "23 45 23 01"},
      {"T.ResetDevice", "22", "22"},
      {"T.DeviceLogout", "02", "02"},
      {"'pw' T.DeviceLogin", "01 70 77", "01 70 77"},
      {"1 T.ClearInstancePar", "89 06 01", "89 06 01"},
      {"1 T.ClearInstanceAll", "89 09 01", "89 09 01"},
      {"1 T.SetInstanceDefPar", "89 08 01", "89 08 01"},
      {"1 2 3 T.CopyRamToFlash", "33 01 00 00 00 02 00 00 00 03 00", "33 01 00 00 02 00 00 03 00"},
      {"T.UpdateUPIDList", "89 07 00", "89 07 00"},
      {"'' 3 b 0 b $10 b T.SetParWithUPID", "89 03 00 10", "89 03 00 10"},
      {"'' 0 b 0 b $10 b T.GetParWithUPID", "88 00 00 10", "88 00 00 10"},
      {"2 T.GetInstanceTreeName", "88 10 02", "88 10 02"},
      {"$12345 T.OldStartProgram", "20 45 23 01 00", "20 45 23 01"},
      {"$100 $200 T.GetFirstEmptyAddr", "26 00 01 00 00 00 02 00 00", "26 00 01 00 00 02 00"},
      {"T.EraseMemory", "89 0A", "89 0A"},
      {"T.EraseEntireFlash", "27", "27"},
      {"T.CurveSaveRamToFlash", "90 0D", "90 0D"},
      {"T.CTSaveRamToFlash", "94 08", "94 08"},
      {"1 T.RebootDevice", "22 01", "22 01"},
      {"'' 1 b T.BlinkDevice", "05 01", "05 01"},
      // The string is the whole request: no command byte of the method's own.
      {"'' $89 b $0A b 3 b T.GenericCmd", "89 0A 03", "89 0A 03"},
      {"3 T.EraseSWInstance", "89 0A 03", "89 0A 03"},
  };
  const struct {
    std::vector<std::string> options;
    bool wide;
  } drives[] = {{{"--addr-size=4", "--data-size=2"}, false}, {{"--udp4", "--addr-size=3", "--data-size=4"}, true}};
  for (const auto& d : drives) {
    LogIn(d.options);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.call);
      EXPECT_EQ(Run(Prelude() + c.call + " T.GetResult"), "0");
      EXPECT_EQ(NewFrames(), std::vector<std::string>{d.wide ? c.a3d4 : c.a4d2});
    }
    ShutDown(Talk, {dsStopping, dsStopped});
    Sim.reset();
  }
}

// The getters read what the last requests answered; a request that answers nothing of
// its own keeps the earlier values; a failed request makes GetData an error.
TEST_F(TalkInterfaceScriptTest, GettersReadTheAnswers) {
  LogIn({"--udp4"});
  EXPECT_EQ(Run(Prelude() + "T.GetData T.GetAddress"), "0 0");
  EXPECT_EQ(Run(Prelude() + "$10 7 T.WriteMemory $10 T.ReadMemory T.GetData T.GetAddress "
                          "$40 T.OldStartProgram T.StartProgram T.GetData T.GetAddress T.GetResult"),
            "7 16 7 16 0");
  EXPECT_EQ(Run(Prelude() + "2 T.GetInstanceTreeName T.GetDataStr"), "'Tree2'");
  EXPECT_EQ(Run(Prelude() + "$100 $200 T.GetFirstEmptyAddr T.GetData"), "256");
  // A drive error: its status, and GetData refuses.
  EXPECT_THAT(Run(Prelude() + "'' 0 b $99 b $99 b T.GetParWithUPID T.GetResult "
                            "[B T.GetData] [B] tryexcept"),
              HasSubstr("192 [D /Msg 'TTalkScriptClass.GetData: Talk error: 192 occurs!' ]"));
}

// Silence ends the wait by the link's time-out, which the script sets without a lower
// bound, and the status says so (B2 = 178).
TEST_F(TalkInterfaceScriptTest, ASilentDriveTimesOut) {
  LogIn({"--udp4"});
  SetMaxNumberOfTries(1);
  EXPECT_EQ(Run(Prelude() + "T.GetTimeout 50 T.SetTimeout T.GetTimeout"), "2000 50");
  EXPECT_EQ(shortTimeout.load(), 50);
  Sim->Set("silent=1");
  EXPECT_THAT(Run(Prelude() + "$10 T.ReadMemory T.GetResult T.GetData"),
              HasSubstr("TTalkScriptClass.GetData: Talk error: 178 occurs!"));
  Sim->Set("silent=0");
  EXPECT_EQ(Run(Prelude() + "$10 T.ReadMemory T.GetResult"), "0");
}

// Every byte reaches the drive and comes back: a RAM block written and read with
// generic requests, the bytes 0x00 to 0xF7 and then 0xF8 to 0xFF with their frame.
TEST_F(TalkInterfaceScriptTest, EveryByteSurvivesTheRoundTrip) {
  LogIn({"--addr-size=4", "--data-size=2", "--max-buffer=255"});
  EXPECT_EQ(Run(Prelude() +
                "/Bytes [B /To exch def /From exch def '' From 1 To [B b] for] def "
                "/Frame [B /Cmd exch def '' Cmd b 0 b $20 b 0 b 0 b] def "
                "/RoundTrip [B /Data exch def "
                "  $31 Frame Data add T.GenericCmd T.GetResult "
                "  $30 Frame Data length b T.GenericCmd T.GetResult T.GetDataStr Data eq] def "
                "0 $F7 Bytes RoundTrip  $F8 $FF Bytes 0 b 0 b RoundTrip"),
            "0 0 #1 0 0 #1");
  const std::vector<std::string> frames = NewFrames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_THAT(frames[0], HasSubstr("31 00 20 00 00 00 01 02"));
  EXPECT_THAT(frames[2], HasSubstr("F8 F9 FA FB FC FD FE FF 00 00"));
}

// Requests no pattern serves end with an error at once: the script does not wait.
TEST_F(TalkInterfaceScriptTest, UnservedRequestsFailWithoutWaiting) {
  LogIn({"--udp4"});
  EXPECT_THAT(Run(Prelude() + "'' 1 b T.SetBlockUPID"), HasSubstr("TalkInterface.SetBlockUPID: not supported"));
  EXPECT_THAT(Run(Prelude() + "'' 1 b T.GetBlockUPID"), HasSubstr("TalkInterface.GetBlockUPID: not supported"));
  Talk->Init(0x60);  // a protocol without the standard set
  EXPECT_THAT(Run(Prelude() + "$10 T.ReadMemory"), HasSubstr("TalkInterface.ReadMemory: not supported"));
  EXPECT_TRUE(NewFrames().empty());
  // Ids past the table's end do nothing: the object has no such entry.
  EXPECT_THAT(Run(Prelude() + "T /EraseSWInstance known T /Unknown known"), "#1 #0");
}

TEST_F(TalkInterfaceScriptTest, AnUnknownDeviceGivesNoObject) {
  LogIn({"--udp4"});
  EXPECT_THAT(Run("'NOPE' Create:TalkInterface"), HasSubstr("NOPE"));
}

// A script ended while its request waits for the drive: the answer that comes later
// (the link's time-out) reaches nothing, also when the object lives on in the System
// name space, and the device serves the next script.
TEST_F(TalkInterfaceScriptTest, AnswerAfterTheObjectWentTouchesNothing) {
  LogIn({"--udp4"});
  SetMaxNumberOfTries(1);
  shortTimeout = 300;
  for (const bool kept : {false, true}) {
    Sim->Set("silent-next=1");
    Abandon(Prelude(kept) + "$10 T.ReadMemory");
    EXPECT_EQ(Run(Prelude() + "$10 T.ReadMemory T.GetResult"), "0") << kept;
  }
}

}  // namespace
}  // namespace vt::test
