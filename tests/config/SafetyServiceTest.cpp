// The safety service against drivesim's safety module over UDP and a pseudo-terminal:
// the start-up read (a system init answered 217, or late, still leads to the system state
// after the pause, sent once), drives without the module and devices not online, the
// whole validation with a three-segment report, the validate's checksum and date bytes,
// logout and reset, the password change, and the failures: a refused verify, a wrong
// check byte, a short answer, cancelled dialogs, a talk status that fails the service and
// an image too long for one frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "FaultSweep.h"
#include "ParameterDriveFixture.h"
#include "StandInService.h"
#include "TransferFaults.h"
#include "comm/SharedLinkState.h"
#include "config/SafetyDialogs.h"
#include "config/SafetyService.h"
#include "devices/ModelTree.h"
#include "runtime/coding/Checksums.h"
#include "runtime/coding/Conversions.h"

using namespace vt;

namespace {

class SafetyServiceTest : public ParameterDriveFixture {
 protected:
  void SetUp() override {
    ParameterDriveFixture::SetUp();
    DeviceManager()->RegisterServiceClass("SafetyService", DeviceServiceClassOf<TSafetyService>());
    SetShowMessageHandler([this](const std::u16string& Text) { Messages.push_back(WideToUtf8(Text)); });
    SetMessageDlgHandler([this](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
      Questions.push_back(WideToUtf8(Text));
      return QuestionAnswer;
    });
    SetSafetyLoginHandler([this](TSafetyLoginDialog& Dialog) {
      Logins.push_back(Dialog);
      if (!LoginAnswer) return false;
      Dialog.User = u"admin";
      Dialog.Password = u"safety";
      Dialog.Checksum = ChecksumText;
      return true;
    });
    SetSafetyPasswordHandler([this](TSafetyPasswordDialog& Dialog) {
      ++PasswordDialogs;
      Dialog.CurrentPassword = CurrentPassword;
      Dialog.NewPassword = NewPassword;
      return PasswordAnswer;
    });
  }
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetSafetyLoginHandler(nullptr);
    SetSafetyPasswordHandler(nullptr);
    ParameterDriveFixture::TearDown();
  }

  TSafetyService* Login(const TLink& Link) {
    Device = LoginDevice(Link);
    EXPECT_EQ(Device->State(), dstStarted);
    Safety = Device->Sibling<TSafetyService>("SafetyService");
    EXPECT_NE(Safety, nullptr);
    return Safety;
  }
  TParameter* Find(std::int32_t UPID) const {
    return Device->Sibling<TParameterService>("ParameterService")->FindParameter(UPID);
  }
  bool Idle() {
    return StepUntil([&] { return Safety->WorkState() == TSafetyService::wsReady; });
  }
  // The safety telegrams the drive received since the last call (99 and 9A).
  std::vector<std::string> NewSafetyFrames(const drivesim::TDriveSim& Sim, const std::string& Drive) {
    return NewFramesOf(Sim, Drive, {"99", "9A"}, SafetySeen);
  }
  // The moment (seconds of the drive's log) a frame reached the drive, the last such.
  static double ReceivedAt(const drivesim::TDriveSim& Sim, const std::string& Frame) {
    double at = -1;
    for (const std::string& line : Sim.LogLines())
      if (line.ends_with(" in: " + Frame)) at = std::stod(line);
    return at;
  }
  // The command bytes of request frames, in order (9A frames by their system byte).
  static std::vector<std::string> Commands(const std::vector<std::string>& Frames) {
    std::vector<std::string> commands;
    for (const std::string& f : Frames) commands.push_back(f.starts_with("9A") ? f : f.substr(12, 2));
    return commands;
  }
  // Runs a validation up to the parameters read back.
  void ReadyForVerification() {
    Safety->StartValidation();
    ASSERT_TRUE(
        StepUntil([&] { return Safety->ReadyForVerification() && Safety->WorkState() == TSafetyService::wsReady; }));
  }
  // What the module holds, as its dump writes it: the rest of the last line that begins
  // with What ("safety image:", "safety state "), up to its colon.
  static std::string ModuleHolds(drivesim::TDriveSim& Sim, const std::string& What) {
    Sim.Set("safety=1");
    std::string held;
    for (const std::string& line : Sim.LogLines())
      if (const auto at = line.find(" " + What); at != std::string::npos) held = line.substr(at + What.size() + 1);
    return held.ends_with(':') ? held.substr(0, held.size() - 1) : held;
  }
  // A validation as the user drives it, each step (0 the start, 1 and 2 the verify of each
  // group, 3 the report, 4 the validate with the report's checksum) once the one before
  // it went well, Before run ahead of each; whether the validate was said to succeed.
  bool Validation(const std::function<void(int Step)>& Before = {}) {
    const std::function<void()> steps[] = {
        [&] { Safety->StartValidation(); },
        [&] { Safety->VerifyParameters(0); },
        [&] { Safety->VerifyParameters(1); },
        [&] { Safety->RequestASCIIReport(); },
        [&] {
          const std::string report = WideToUtf8(Safety->ASCIIReport());
          ChecksumText = Utf8ToWide(report.substr(report.find("0x"), 10));
          Safety->ValidateParameters();
        }};
    const std::function<bool()> went[] = {[&] { return Safety->ReadyForVerification(); },
                                          [&] { return Safety->IsGroupVerified(0); },
                                          [&] { return Safety->IsGroupVerified(1); },
                                          [&] { return Safety->ReadyForValidation(); }};
    // A report segment's wrong check byte only warns.
    const auto quiet = [&] {
      return std::all_of(Messages.begin(), Messages.end(),
                         [](const std::string& M) { return M == "Wrong check sum!"; });
    };
    for (int step = 0; step < 5; ++step) {
      if (Before) Before(step);
      steps[step]();
      EXPECT_TRUE(Idle());
      if (step < 4 && !(quiet() && went[step]())) return false;
    }
    return !Messages.empty() && Messages.back() == "Safety Parameters Validation successfully.";
  }
  // A fault sweep over a pseudo-terminal and UDP: each fault but a Cancel (no procedure
  // of the module has one) at each request of Run (done or not); Held is what the module
  // holds, Sent what a run that is done leaves it holding.
  void Sweep(const std::string& Name, const std::function<bool(drivesim::TDriveSim&)>& Run,
             const std::function<test::THeld(drivesim::TDriveSim&)>& Held, const std::function<test::THeld()>& Sent,
             const test::TFailureWords& Words) {
    const std::vector<test::TFault> faults(test::EveryFault.begin(), test::EveryFault.end() - 1);
    for (const bool pty : {true, false}) {
      SCOPED_TRACE(pty ? "pty" : "udp");
      drivesim::TDriveSim sim({pty ? "--pty" : "--udp4", "--protocol=0x90", "--running=0"});
      Login(pty ? PtyLink(sim) : Udp4Link(sim));
      test::UseSoakTimeOuts();
      const auto said = [&] {
        Messages.clear();
        const bool done = Run(sim);
        return test::TOutcome{done, Said()};
      };
      const int requests = test::RequestsOf(sim, said);
      test::TSweepTally tally(Name + (pty ? " over pty" : " over udp"));
      for (const test::TFaultPoint& point : test::FaultPoints(faults, requests)) {
        SCOPED_TRACE(test::Describe(point));
        const test::THeld old = Held(sim);
        test::TOutcome outcome;
        {
          test::TArmedFault fault(sim, point);
          outcome = said();
          tally.Add(outcome, fault.Reached());
        }
        ASSERT_TRUE(StepUntil([&] { return Device->DeviceType() == dtOnline; }));
        test::ExpectHolds(outcome, old, Sent(), Held(sim), Words);
        if (HasFailure()) return;
      }
      StopDevice(Device);
    }
  }
  // The messages shown, one after the other.
  std::string Said() const {
    std::string said;
    for (const std::string& m : Messages) said += (said.empty() ? "" : " | ") + m;
    return said;
  }
  bool ModelShows(int Image) { return StepUntil([&] { return Safety->Model()->ImageIndex() == Image; }); }

  TDevice* Device = nullptr;
  TSafetyService* Safety = nullptr;
  std::size_t SafetySeen = 0;
  std::vector<std::string> Messages, Questions;
  std::vector<TSafetyLoginDialog> Logins;
  TModalResult QuestionAnswer = mrYes;
  bool LoginAnswer = true;
  bool PasswordAnswer = true;
  WideString CurrentPassword = u"safety";
  WideString NewPassword = u"secret";
  WideString ChecksumText;
  int PasswordDialogs = 0;
};

// The module answers the system init, then its state, then the image: the parameters
// take the module's values as their actual and required values, the node the image of
// the module's state. A system init answered 217, or after the pause, still leads to one
// system state, sent after the pause.
TEST_F(SafetyServiceTest, StartUpReadsTheModule) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90"});
  Login(Udp4Link(sim));
  EXPECT_EQ(Safety->ServiceStatus(), dsStarted);
  EXPECT_EQ(NewSafetyFrames(sim, "udp4-0"), (std::vector<std::string>{"9A 02", "9A 00", "99 A4 00 01 04 A1"}));
  ASSERT_EQ(Safety->SafetyClassList().size(), 2u);
  EXPECT_EQ(Safety->SafetyClassList()[0].first, "Monitoring");
  EXPECT_EQ(Safety->SafetyClassList()[1].first, "Brake");
  EXPECT_EQ(Find(16406)->GetIntValue(), 250000);
  EXPECT_EQ(Find(16406)->GetNewIntValue(), 250000);
  EXPECT_EQ(Find(16407)->GetStrValue(), "Zone A");
  EXPECT_FALSE(Safety->IsGroupChanged(0) || Safety->IsGroupChanged(1) || Safety->IsGroupChanged(2));
  EXPECT_TRUE(Safety->Model()->GetVisible());
  EXPECT_TRUE(ModelShows(192));  // not validated
  EXPECT_FALSE(Safety->ParametersValidated());

  sim.Set("safety-init-status=217");
  Safety->RequestData();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Safety->ServiceStatus(), dsStarted);
  EXPECT_EQ(NewSafetyFrames(sim, "udp4-0"), (std::vector<std::string>{"9A 02", "9A 00", "99 A4 00 01 04 A1"}));
  EXPECT_GE(ReceivedAt(sim, "9A 00") - ReceivedAt(sim, "9A 02"), 1.9);

  // Answered after the pause, but within the link's time-out: the step waits for it.
  shortTimeout = 6000;
  sim.Set("safety-init-status=0 safety-init-delay=3000");
  Safety->RequestData();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Safety->ServiceStatus(), dsStarted);
  EXPECT_EQ(NewSafetyFrames(sim, "udp4-0"), (std::vector<std::string>{"9A 02", "9A 00", "99 A4 00 01 04 A1"}));
  EXPECT_TRUE(Messages.empty()) << Messages.front();

  // Another talk status fails the service: its node shows the error.
  sim.Set("safety-init-delay=0 safety-init-status=133");
  Safety->RequestData();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Safety->ServiceStatus(), dsError);
  EXPECT_EQ(Safety->Model()->ImageIndex(), 107);
  EXPECT_EQ(Safety->Model()->Caption(), "Safety Service (Error)");
  EXPECT_TRUE(Logged("Actor Result = 133"));
}

// A module whose state byte is 0 is not ready: the start-up read ends in error, silently.
TEST_F(SafetyServiceTest, ModuleNotReadyFailsTheStart) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--safety-short-next=1"});
  Login(Udp4Link(sim));
  EXPECT_EQ(Safety->ServiceStatus(), dsError);
  EXPECT_EQ(NewSafetyFrames(sim, "udp4-0"), (std::vector<std::string>{"9A 02", "9A 00"}));
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// Protocol 80h has no module: the service is disabled, its node hidden, nothing sent. A
// device that is not online starts without a telegram and takes no request.
TEST_F(SafetyServiceTest, DrivesWithoutModuleAndDevicesNotOnline) {
  drivesim::TDriveSim plain({"--udp4"});
  Login(Udp4Link(plain));
  EXPECT_EQ(Safety->ServiceStatus(), dsDisabled);
  EXPECT_FALSE(Safety->Model()->GetVisible());
  EXPECT_TRUE(NewSafetyFrames(plain, "udp4-0").empty());
  StopDevice(Device);

  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90"});
  Login(Udp4Link(sim));
  NewSafetyFrames(sim, "udp4-0");
  Device->SetDeviceType(dtOffline);
  TSafetyService offline(Device, test::NamedSettings(u"SafetyService").get());
  for (bool wait = false; offline.ServiceStatus() != dsStarted && offline.ServiceStatus() != dsDisabled;) {
    offline.StartUp(wait);
    EXPECT_FALSE(wait);
  }
  EXPECT_EQ(offline.ServiceStatus(), dsStarted);
  offline.RequestData();
  offline.StartValidation();
  offline.VerifyParameters(0);
  offline.RequestASCIIReport();
  offline.ValidateParameters();
  offline.ChangePassword();
  Steps(20);
  EXPECT_EQ(offline.WorkState(), TSafetyService::wsReady);
  EXPECT_TRUE(NewSafetyFrames(sim, "udp4-0").empty());
  EXPECT_TRUE(Questions.empty() && Logins.empty() && PasswordDialogs == 0);
  Device->SetDeviceType(dtOnline);
}

// The validation as the user drives it, over the serial link: stop, system init, login
// dialog, logout, login, send, read back; each group verified; the report in three
// segments with the checksum line; the validate with that checksum and today's date;
// logout and the reset of the running firmware. The drive's dump shows the validated
// image, and the node the validated state.
TEST_F(SafetyServiceTest, WholeValidation) {
  drivesim::TDriveSim sim({"--pty", "--protocol=0x90"});
  Login(PtyLink(sim));
  const std::string drive = "pty0";
  NewSafetyFrames(sim, drive);
  Find(16406)->SetNewIntValue(usSI, 300000);
  Find(16407)->SetStrNewValue("Zone B");
  EXPECT_TRUE(Safety->IsGroupChanged(0));
  EXPECT_FALSE(Safety->IsGroupChanged(1));

  ReadyForVerification();
  EXPECT_EQ(Questions, std::vector<std::string>{
                           "Before the validation starts the Firmware will be stopped! Do you want to continue?"});
  EXPECT_FALSE(Safety->StatusService()->GetRunning());
  ASSERT_EQ(Logins.size(), 1u);
  EXPECT_EQ(Logins[0].Caption, u"Login");
  EXPECT_EQ(Logins[0].Info, u"Please give user name and password to log in");
  EXPECT_FALSE(Logins[0].WithChecksum);
  EXPECT_EQ(Safety->LoginUserName(), u"admin");
  const std::vector<std::string> frames = NewSafetyFrames(sim, drive);
  EXPECT_EQ(Commands(frames), (std::vector<std::string>{"9A 02", "0C", "01", "02", "04"}));
  EXPECT_EQ(frames[1], "99 A4 00 01 0C A9");
  // The read-back values are the actual ones now: nothing differs.
  EXPECT_FALSE(Safety->IsGroupChanged(0));
  EXPECT_EQ(Find(16406)->GetIntValue(), 300000);

  for (int group : {0, 1}) {
    Safety->VerifyParameters(group);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Safety->LastResult());
    EXPECT_TRUE(Safety->IsGroupVerified(group));
  }
  EXPECT_EQ(Commands(NewSafetyFrames(sim, drive)), (std::vector<std::string>{"05", "05"}));

  Safety->RequestASCIIReport();
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Safety->ReadyForValidation());
  EXPECT_EQ(NewSafetyFrames(sim, drive),
            (std::vector<std::string>{"99 A4 00 01 06 A3", "99 A4 01 01 16 B2", "99 A4 02 01 16 B1"}));
  const std::string report = WideToUtf8(Safety->ASCIIReport());
  const std::string firstLine = report.substr(0, report.find("\r\n"));
  const std::string text = report.substr(firstLine.size() + 2);
  char expected[48];
  std::snprintf(expected, sizeof expected, "Generated Report: Checksum: 0x%08X", CalculateCRC32_QD02(text));
  EXPECT_EQ(firstLine, expected);
  EXPECT_TRUE(text.starts_with("SAFETY PARAMETER REPORT\r\n")) << text;

  sim.Set("running=1");
  ASSERT_TRUE(StepUntil([&] { return Safety->StatusService()->GetRunning(); }));
  Safety->SetChecksum(Utf8ToWide(firstLine.substr(firstLine.find("0x"))));
  ChecksumText = Safety->Checksum();
  Safety->ValidateParameters();
  ASSERT_TRUE(StepUntil([&] { return Safety->WorkState() == TSafetyService::wsReady && !Messages.empty(); }));
  EXPECT_EQ(Messages, std::vector<std::string>{
                          "Safety Parameters Validation successfully. The drive is going to be reset!"});
  ASSERT_EQ(Logins.size(), 2u);
  EXPECT_EQ(Logins[1].Caption, u"Validate Safety Parameters");
  EXPECT_EQ(Logins[1].Info,
            u"Please give user name, password and the Checksum \rat the top of the ASCII Report to validate the "
            u"parameters.");
  EXPECT_TRUE(Logins[1].WithChecksum && Logins[1].FocusPassword);
  EXPECT_EQ(Logins[1].Checksum, ChecksumText);
  EXPECT_EQ(Logins[1].User, u"admin");
  EXPECT_FALSE(Safety->IsGroupVerified(0) || Safety->IsGroupVerified(1));
  EXPECT_FALSE(Safety->ReadyForVerification() || Safety->ReadyForValidation());

  const std::vector<std::string> after = NewSafetyFrames(sim, drive);
  ASSERT_EQ(Commands(after), (std::vector<std::string>{"07", "0C"}));
  // Checksum (most significant first), year (least significant first), month, day.
  EXPECT_EQ(after[0].substr(15, 11), firstLine.substr(firstLine.size() - 8, 2) + " " +
                                         firstLine.substr(firstLine.size() - 6, 2) + " " +
                                         firstLine.substr(firstLine.size() - 4, 2) + " " +
                                         firstLine.substr(firstLine.size() - 2, 2));
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char date[16];
  std::snprintf(date, sizeof date, "%02X %02X %02X %02X", (today.tm_year + 1900) & 0xFF, (today.tm_year + 1900) >> 8,
                today.tm_mon + 1, today.tm_mday);
  EXPECT_EQ(after[0].substr(27, 11), date);
  // The firmware ran: it is reset, and the next status update ends the procedure.
  ASSERT_TRUE(StepUntil([&] {
    const auto all = FramesIn(sim, drive);
    return std::count(all.begin(), all.end(), "22") == 1;
  }));
  EXPECT_EQ(Safety->WorkState(), TSafetyService::wsReady);

  sim.Set("safety=1");
  const auto lines = sim.LogLines();
  const auto logged = [&](const std::string& Text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& L) { return L.find(Text) != std::string::npos; });
  };
  EXPECT_TRUE(logged("safety state 3:"));
  EXPECT_TRUE(logged("safety image: 00 04 93 E0 01 F4"));  // 300000 first
  EXPECT_TRUE(logged(" 5A 6F 6E 65 20 42 00"));            // "Zone B"
  EXPECT_TRUE(ModelShows(191));
  EXPECT_TRUE(Safety->ParametersValidated());

  // The password: changed with the current one, refused with a wrong one, which the
  // check (the new one as the current one) finds unchanged.
  Messages.clear();
  Safety->ChangePassword();
  ASSERT_TRUE(StepUntil([&] { return Messages.size() == 1; }));
  CurrentPassword = u"wrong";
  NewPassword = u"other";
  Safety->ChangePassword();
  ASSERT_TRUE(StepUntil([&] { return Messages.size() == 2; }));
  EXPECT_EQ(Messages, (std::vector<std::string>{
                          "Password successfull changed!",
                          "Password change failed: Incorrect login data. The password is unchanged."}));
  // The password telegram's 49 bytes: "secret", then "safety", each filled to 24.
  const std::vector<std::string> changes = NewSafetyFrames(sim, drive);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_TRUE(changes[0].starts_with("99 A4 00 31 0A 73 65 63 72 65 74 00"));
  const std::string other = "6F 74 68 65 72 00";  // in both fields of the check
  EXPECT_EQ(changes[2].substr(15, other.size()), other);
  EXPECT_EQ(changes[2].substr(15 + 24 * 3, other.size()), other);
  EXPECT_EQ(Safety->WorkState(), TSafetyService::wsReady);
  EXPECT_EQ(ModuleHolds(sim, "safety password "), "secret");
}

// A refused verify clears both flags; a wrong check byte of a report segment warns and
// the segment counts; a short answer is a failure; a validate sends the checksum the
// dialog names, or nothing for a text that is no number; cancelled dialogs and a
// cancelled stop send nothing and say nothing.
TEST_F(SafetyServiceTest, FailuresKeepTheData) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--running=0"});
  Login(Udp4Link(sim));
  const std::string drive = "udp4-0";
  ReadyForVerification();
  EXPECT_TRUE(Questions.empty());  // the firmware stood: no stop question
  NewSafetyFrames(sim, drive);

  sim.Set("safety-fail=18");
  Safety->VerifyParameters(0);
  ASSERT_TRUE(Idle());
  EXPECT_FALSE(Safety->LastResult());
  EXPECT_FALSE(Safety->IsGroupVerified(0));
  EXPECT_FALSE(Safety->ReadyForVerification() || Safety->ReadyForValidation());
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Verify parameter group failed: BCC calculation failed. The module keeps "
                                     "its parameters: nothing was validated."});

  ReadyForVerification();
  sim.Set("safety-short-next=1");
  Safety->VerifyParameters(1);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Messages.back(),
            "Verify parameter group failed: the answer was lost (Response length mismatch). The module keeps its "
            "parameters: nothing was validated.");

  ReadyForVerification();
  Safety->VerifyParameters(1);
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(Safety->IsGroupVerified(1));
  Messages.clear();
  sim.Set("safety-bad-check-next=1");
  Safety->RequestASCIIReport();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Messages, std::vector<std::string>{"Wrong check sum!"});
  EXPECT_TRUE(Safety->ReadyForValidation());
  EXPECT_TRUE(WideToUtf8(Safety->ASCIIReport()).starts_with("Generated Report: Checksum: 0x"));
  NewSafetyFrames(sim, drive);

  // The checksum texts: both forms send their number; the module refuses another one,
  // and its state and validated parameters, asked once logged out, are those it held.
  Messages.clear();
  const struct {
    const char16_t* text;
    const char* bytes;
  } checksums[] = {{u"0x1A2B3C4D", "1A 2B 3C 4D"}, {u"12345678", "12 34 56 78"}};
  for (const auto& c : checksums) {
    ChecksumText = c.text;
    Safety->ValidateParameters();
    ASSERT_TRUE(Idle());
    const std::vector<std::string> frames = NewSafetyFrames(sim, drive);
    ASSERT_EQ(Commands(frames), (std::vector<std::string>{"07", "0C", "9A 00", "04"}));
    EXPECT_EQ(frames[0].substr(15, 11), c.bytes);
  }
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0],
            "Safety Parameters Validation failed: BCC calculation failed. The module keeps its parameters: nothing was "
            "validated.");
  EXPECT_EQ(Messages[1],
            "Safety Parameters Validation failed: Device is in the wrong state. The module keeps its parameters: "
            "nothing was validated.");
  Messages.clear();
  ChecksumText = u"0xZZ";
  Safety->ValidateParameters();
  ASSERT_TRUE(Idle());
  LoginAnswer = false;
  Safety->ValidateParameters();
  ASSERT_TRUE(Idle());
  PasswordAnswer = false;
  Safety->ChangePassword();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(PasswordDialogs, 1);
  // The login dialog of a validation, cancelled: only the system init went out.
  Safety->StartValidation();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(NewSafetyFrames(sim, drive), std::vector<std::string>{"9A 02"});
  EXPECT_TRUE(Messages.empty()) << Messages.front();

  // A running firmware and a cancelled stop: the marks and the report go, nothing is sent.
  sim.Set("running=1");
  ASSERT_TRUE(StepUntil([&] { return Safety->StatusService()->GetRunning(); }));
  QuestionAnswer = mrCancel;
  Safety->StartValidation();
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Safety->WorkState(), TSafetyService::wsReady);
  EXPECT_TRUE(Safety->ASCIIReport().empty());
  EXPECT_FALSE(Safety->IsGroupVerified(1));
  Steps(20);
  EXPECT_TRUE(NewSafetyFrames(sim, drive).empty());
  const auto all = FramesIn(sim, drive);
  EXPECT_EQ(std::count(all.begin(), all.end(), "21"), 0);
}

// An image shorter or longer than the parameters lay out is a failed read, at the
// start-up read as in a validation: no parameter takes a shifted or cut piece of it.
TEST_F(SafetyServiceTest, AnImageOfAnotherLengthIsAFailedRead) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--running=0"});
  Login(Udp4Link(sim));
  const std::size_t size = Device->Sibling<TParameterService>("ParameterService")->SafetyImageSize();
  for (const std::size_t bytes : {std::size_t{3}, size - 1, size + 1}) {
    SCOPED_TRACE(bytes);
    Messages.clear();
    const std::string cut = "safety-image-bytes=" + std::to_string(bytes);
    sim.Set(cut);
    Safety->RequestData();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Safety->ServiceStatus(), dsError);
    sim.Set(cut);
    Safety->StartValidation();
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Safety->ReadyForVerification());
    EXPECT_EQ(Messages, (std::vector<std::string>{"Login failed: Response length mismatch",
                                                  "Read data failed: Response length mismatch. The module keeps its "
                                                  "parameters: nothing was validated."}));
    EXPECT_EQ(Find(16406)->GetIntValue(), 250000);
    EXPECT_EQ(Find(16407)->GetStrValue(), "Zone A");
  }
}

// An image longer than one frame holds is not sent: the user is told, the state is ready.
TEST_F(SafetyServiceTest, ImageTooLongForOneFrame) {
  CopyFirmware([](const std::string& Name, std::string& Contents) {
    if (!Name.starts_with("VXOS")) return;
    const std::string anchor = "  [R [D:UInt32 /UPID 18382 ";
    Contents.insert(Contents.find(anchor),
                    "  [R [D:String /UPID 16420 /Level 2 /Caption 'Long text' /Permission 60 /AddrUsage 0 /UseVFlag '' "
                    "/DefValue 'x' /MaxSize 240 /AppFlags 128 /SafetyParameterID 120 /SafetyParameterPosition 43]\r\n"
                    "     [A 16420 2 'Long text' 60 0 '' 'x' 240 128 120 43]]\r\n");
  });
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--running=0"});
  Login(Udp4Link(sim));
  Safety->StartValidation();
  ASSERT_TRUE(StepUntil([&] { return !Messages.empty(); }));
  ASSERT_TRUE(Idle());
  // The module knows nothing of the added text: its image is too short for the start-up read.
  EXPECT_EQ(Messages, (std::vector<std::string>{"Login failed: Response length mismatch",
                                                "Send data failed: parameter image too long. The module keeps its "
                                                "parameters: nothing was validated."}));
  EXPECT_EQ(Commands(NewSafetyFrames(sim, "udp4-0")),
            (std::vector<std::string>{"9A 02", "9A 00", "04", "9A 02", "0C", "01"}));
  EXPECT_FALSE(Safety->ReadyForVerification());
}

// Each fault at each request of a password change, over a pseudo-terminal and UDP:
// "changed" only when the module holds the new password, a failure says whether it may.
TEST_F(SafetyServiceTest, PasswordChangeSweep) {
  int run = 0;
  Sweep(
      "password change",
      [&](drivesim::TDriveSim& Sim) {
        CurrentPassword = Utf8ToWide(ModuleHolds(Sim, "safety password "));
        NewPassword = u"pw" + Utf8ToWide(std::to_string(++run));
        const int dialogs = PasswordDialogs;
        Safety->ChangePassword();
        EXPECT_TRUE(StepUntil(
            [&] { return PasswordDialogs > dialogs && Safety->WorkState() == TSafetyService::wsReady; }));
        return Messages == std::vector<std::string>{"Password successfull changed!"};
      },
      [&](drivesim::TDriveSim& Sim) { return test::THeld{"", ModuleHolds(Sim, "safety password ")}; },
      [&] { return test::THeld{"", WideToUtf8(NewPassword)}; },
      {"The password is unchanged", "password may be the new one"});
}

// Each fault at each request of a validation as the user drives it, over a
// pseudo-terminal and UDP: "validated" only when the module holds the new parameters,
// validated; a failure says whether it does.
TEST_F(SafetyServiceTest, ValidationSweep) {
  std::int32_t value = 250000;
  Sweep(
      "safety validation",
      [&](drivesim::TDriveSim&) {
        Find(16406)->SetNewIntValue(usSI, value += 1000);
        return Validation();
      },
      [&](drivesim::TDriveSim& Sim) {
        return test::THeld{"", "state " + ModuleHolds(Sim, "safety state ") + ModuleHolds(Sim, "safety image")};
      },
      [&] {
        const std::string sent =
            StrToBuf(Device->Sibling<TParameterService>("ParameterService")->GetSafetyParameters());
        return test::THeld{"", "state 3: " + sent.substr(0, sent.size() - 1)};
      },
      {"nothing was validated", "new parameters"});
}

// The module did what it was asked, but its answer did not come through: the drive's
// checksum status (EE) at a step of a validation, a validate answered late while the
// firmware stands, the answer of a password change damaged once (the check finds the
// new password) or twice. Each is said with what the module now holds, and the
// service is ready for the next request.
TEST_F(SafetyServiceTest, LostAnswersAreSaidWithWhatTheModuleHolds) {
  drivesim::TDriveSim sim({"--udp4", "--protocol=0x90", "--running=0"});
  Login(Udp4Link(sim));
  const char* const keeps = " The module keeps its parameters: nothing was validated.";
  const struct {
    int Step;  // of the validation: start, verify, verify, report, validate
    std::string Said;
  } steps[] = {
      {0, "Start Validation failed: the answer was lost (talk status 238)." + std::string(keeps)},
      {1, "Verify parameter group failed: the answer was lost (talk status 238)." + std::string(keeps)},
      {3, "Read ASCII Report failed: the answer was lost (talk status 238)." + std::string(keeps)},
      {4, "Safety Parameters Validation failed: the answer was lost (talk status 238). The module holds the new "
          "parameters, validated."},
  };
  std::int32_t value = 260000;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Step);
    Find(16406)->SetNewIntValue(usSI, value += 1000);
    Messages.clear();
    EXPECT_FALSE(Validation([&](int Step) {
      if (Step == s.Step) sim.Set("ee-next=1");
    }));
    EXPECT_EQ(Said(), s.Said);
    EXPECT_EQ(Safety->ServiceStatus(), dsStarted);
  }
  EXPECT_EQ(ModuleHolds(sim, "safety state "), "3");

  // The validate's answer comes after the first try's time-out, in time for the second,
  // whose answer (refused: validated already) comes after it. A status poll waited behind
  // it and saw the module's state before the logout, and the firmware stands: nothing is
  // reset, and no status change is waited for.
  Find(16406)->SetNewIntValue(usSI, value += 1000);
  Messages.clear();
  shortTimeout = 800;
  EXPECT_TRUE(Validation([&](int Step) {
    if (Step == 4) sim.Set("late-next=1 late-ms=1000");
  })) << Said();
  const int dialogs = PasswordDialogs;
  Safety->ChangePassword();
  EXPECT_EQ(PasswordDialogs, dialogs);
  EXPECT_TRUE(StepUntil([&] { return PasswordDialogs > dialogs; }));
  ASSERT_TRUE(Idle());
  CurrentPassword = NewPassword;

  for (const int damaged : {1, 2}) {
    SCOPED_TRACE(damaged);
    Messages.clear();
    NewPassword = u"pw" + Utf8ToWide(std::to_string(damaged));
    sim.Set("safety-bad-check-next=" + std::to_string(damaged));
    Safety->ChangePassword();
    ASSERT_TRUE(StepUntil([&] { return !Messages.empty(); }));
    EXPECT_EQ(Said(), damaged == 1 ? "Password successfull changed!"
                                   : "Password change failed: the answer was lost (Erroneous frame). The password may "
                                     "be the new one.");
    EXPECT_EQ(ModuleHolds(sim, "safety password "), WideToUtf8(NewPassword));
    CurrentPassword = NewPassword;
  }
}

}  // namespace
