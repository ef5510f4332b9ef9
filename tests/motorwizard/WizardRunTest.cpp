// A wizard run against drivesim: pages and navigation, priming from the drive and the
// file, the change rules, the display factor, the final write and the module file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>
#include <vector>

#include "FaultSweep.h"
#include "TransferFaults.h"
#include "WizardFixture.h"
#include "motorwizard/DefinitionFiles.h"
#include "parameters/service/ParameterService.h"

using namespace vt;
using namespace vt::test;

namespace {

class WizardRun : public WizardFixture {
 protected:
  // Loads Body as the drive's file "motor" and returns the result of Init.
  bool Load(TDevice* Device, const std::string& Body, bool ChangeActuator = false) {
    WriteDefinition("Motors_7\\motor.adf", Body, 33, 0, 5);
    View.OpenAnswer = WideToAnsi(Data("Motors_7/motor.adf"));
    return Init(Device, ChangeActuator);
  }
  // Runs Finish to its end, the messages of earlier steps forgotten; false when it did
  // not end.
  bool FinishAndWait() {
    Messages.Messages.clear();
    bool finished = false;
    Manager->OnFinished = [&] { finished = true; };
    Manager->Finish();
    return StepUntil([&] { return finished; });
  }
  template <class T>
  T* Par(const char* Name) {
    auto* par = dynamic_cast<T*>(Manager->GetWizParWithName(Name));
    EXPECT_NE(par, nullptr) << Name;
    return par;
  }
  // The little-endian bytes drivesim dumps for Value in Size bytes.
  static std::string Bytes(std::uint64_t Value, int Size) {
    std::string text;
    for (int i = 0; i < Size; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>((Value >> (8 * i)) & 0xFF));
      text += (i ? " " : "") + std::string(byte);
    }
    return text;
  }
};

TEST_F(WizardRun, PagesInFileOrderByUserLevelAndDriveParameters) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  const std::string pages =
      "/MCParameters [A [D /Name 'Missing' /TreeUPID 65110 /Type 'ENUM'] [D /Name 'Present' /TreeUPID 4140 /Type "
      "'ENUM']]"
      "/WizardPages [A [D /PageID 18 /PageInfo [A]] [D /PageID 4 /PageInfo [A]] [D /PageID 0 /PageInfo [A]]"
      "[D /PageID 25 /PageVL 1 /PageInfo [A]] [D /PageID 26 /PageVL 2 /PageInfo [A]] [D /PageID 27 /PageVL 3 /PageInfo "
      "[A]]"
      "[D /PageID 3 /VisibleIfParsExisting [A 'Present' 'Missing'] /PageInfo [A]]"
      "[D /PageID 5 /VisibleIfParsExisting [A 'Present' 'NoSuchName'] /PageInfo [A]]]";
  const struct {
    const char16_t* user;
    std::vector<int> ids;
  } cases[] = {{u"guest", {18, 4, 0, 5}}, {u"USER", {18, 4, 0, 5}}, {u"Service", {18, 4, 0, 25, 5}},
               {u"DEVELOPER", {18, 4, 0, 25, 26, 5}}};
  for (const auto& c : cases) {
    device->SetStrVar(u"UserName", c.user);
    ASSERT_TRUE(Load(device, pages)) << WideToAnsi(c.user);
    std::vector<int> ids;
    for (int i = 0; i < Manager->GetPageCount(); ++i) {
      ids.push_back(Manager->GetPageID(i));
      EXPECT_EQ(Manager->GetWizardPage(i)->FPagePos, i);
    }
    EXPECT_EQ(ids, c.ids) << WideToAnsi(c.user);
  }
  // A page shown without its "PageInfo" raises the dictionary's error out of Init.
  EXPECT_THROW(Load(device, "/WizardPages [A [D /PageID 2]]"), std::exception);
}

TEST_F(WizardRun, NavigationAndFinishEnable) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  const std::string file =
      "/WizardValues [A [D /Name 'V' /Type 'DOUBLE' /Value 1.0]]"
      "/WizardPages [A [D /PageID 18 /PageInfo [A]] [D /PageID 4 /PageInfo [A]] [D /PageID 0 /PageInfo [A]]]";
  ASSERT_TRUE(Load(device, file));
  bool pagePasses = true;
  Manager->GetCatalogPage(18)->FinishCheck = [&] { return pagePasses; };
  // The drive's own file: Finish at once, while the page's check passes and no value errs.
  EXPECT_TRUE(Manager->GetFinishEnable());
  EXPECT_TRUE(Manager->GetNextEnable());
  pagePasses = false;
  EXPECT_FALSE(Manager->GetNextEnable());
  EXPECT_FALSE(Manager->GetFinishEnable());
  pagePasses = true;
  Manager->GetWizValWithName("v")->FErrorFlag = true;
  EXPECT_FALSE(Manager->GetFinishEnable());
  Manager->GetWizValWithName("v")->FErrorFlag = false;
  // A new actuator: Finish only once the last page has been shown.
  ASSERT_TRUE(Load(device, file, true));
  EXPECT_FALSE(Manager->GetFinishEnable());
  Manager->SelectNextPage();
  Manager->SelectNextPage();
  Manager->SelectNextPage();
  EXPECT_EQ(Manager->FPageIndex, 2);
  EXPECT_FALSE(Manager->GetNextEnable());
  EXPECT_TRUE(Manager->GetFinishEnable());
  Manager->SelectPreviousPage();
  EXPECT_TRUE(Manager->GetFinishEnable());  // sticky
}

TEST_F(WizardRun, PrimingByStartRules) {
  // Each row: the firmware, the run flag 6253 (absent: -1), the entry's start keys, and
  // the tree and rule values primed; drive 4660 holds 258, the file's default is 7.
  const struct {
    int sub;
    int flag;
    const char* keys;
    bool changeActuator;
    std::int64_t tree, rule;
  } cases[] = {
      {1, 0, "", false, 258, 7},
      {1, 0, "/StartWithTreeValue #1", false, 258, 258},
      {1, 0, "/ReadOnlyPar #1", false, 258, 258},
      {1, 0, "/ReadOnlyPar #1", true, 258, 258},
      {1, 0, "/StartWithTreeValue #1", true, 7, 7},
      {5, 0, "/StartWithTreeValueIfWizExe #1", false, 258, 258},   // 6.5: as StartWithTreeValue
      {7, 1, "/StartWithTreeValueIfWizExe #1", false, 258, 258},   // run before: the drive's
      {7, 0, "/StartWithTreeValueIfWizExe #1", false, 7, 7},       // never run: the file's
      {7, -1, "/StartWithTreeValueIfWizExe #1", false, 258, 7},    // no flag: the drive keeps its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " 6." + std::to_string(c.sub) + " flag " + std::to_string(c.flag));
    std::vector<std::string> options = {"--parameter=0x055B,2,0x04," + std::to_string(c.sub)};
    if (c.sub != 1) options.push_back("--parameter=0x055A,2,0x04,6");
    if (c.flag < 0)
      DropFromFirmware(6253);
    else
      options.push_back("--parameter=0x186D,2,0x0F," + std::to_string(c.flag));
    drivesim::TDriveSim sim(DriveOptions("motor", options));
    TDevice* device = Login(sim);
    const std::string kinds = std::string("/MCParameters [A [D /Name 'E' /TreeUPID 4660 /Type 'ENUM' /DefValue 7 ") +
                              c.keys + "] [D /Name 'D' /TreeUPID 4660 /Type 'DOUBLE' /DefValue 0.0000007 " + c.keys +
                              "] [D /Name 'S' /TreeUPID 4352 /Type 'STRING' /DefValue 'File' " + c.keys +
                              "] [D /Name 'B' /TreeUPID 4131 /Type 'BOOLEAN' /DefValue #0 " + c.keys + "]]";
    ASSERT_TRUE(Load(device, kinds, c.changeActuator));
    const bool fromDrive = c.tree == c.rule && c.tree == 258;
    auto* e = Par<TWizParEnum>("E");
    EXPECT_EQ(e->FTreeValue, c.tree);
    EXPECT_EQ(e->FRuleValue, c.rule);
    // A new actuator's default replaces the rule value, which becomes the previous one.
    EXPECT_EQ(e->FOldRuleValue, c.changeActuator && fromDrive ? 258 : c.changeActuator ? 0 : c.rule);
    // The same rule on the other kinds: positions in metres, the drive's name and switch.
    auto* d = Par<TWizParDouble>("D");
    EXPECT_DOUBLE_EQ(d->FRuleValue, c.rule == 258 ? 0.0000258 : 0.0000007);
    EXPECT_DOUBLE_EQ(d->FTreeValue, c.tree == 258 ? 0.0000258 : 0.0000007);
    EXPECT_EQ(Par<TWizParString>("S")->FRuleValue, fromDrive ? "Axis" : "File");
    EXPECT_EQ(Par<TWizParBoolean>("B")->FRuleValue, fromDrive);  // the drive's 1, the file's 0
    CopyFirmware();
  }
}

TEST_F(WizardRun, EnumeratedItemsFromTheDrivesChoices) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  Manager->CompanyPrefix = "Vx ";
  // Homing mode (4140) is an 8-bit radio parameter offering 0, 1 and 2.
  ASSERT_TRUE(Load(device,
                   "/MCParameters [A [D /Name 'H8' /TreeUPID 4140 /Type 'ENUM' /DefValue 5 /DefValueIfNotInTree 1"
                   " /ENumDef [A [D /Value 0 /OnSelect [A]] [D /Value 1 /Caption 'Mine' /OnSelect [A]]"
                   " [D /Value 5 /OnSelect [A]] [D /Value 2 /ShowWithCompanyPrefix #1 /OnSelect [A]]]]"
                   " [D /Name 'H32' /TreeUPID 12310 /Type 'ENUM' /DefValue 5 /DefValueIfNotInTree 1"
                   " /ENumDef [A [D /Value 5 /OnSelect [A]]]]"
                   " [D /Name 'Gone' /TreeUPID 65110 /Type 'ENUM' /DefValueIfNotInTree 4 /ENumDef [A [D /Value 4]]]]"));
  auto* h8 = Par<TWizParEnum>("H8");
  EXPECT_EQ(h8->FDefaultValue, 1);
  EXPECT_EQ(h8->GetCaptionAt(0), "Current position");  // the drive's caption
  EXPECT_EQ(h8->GetCaptionAt(1), "Mine");
  EXPECT_TRUE(h8->GetHide(2));
  EXPECT_EQ(h8->GetItemIndex(5), 2);  // hidden items are found
  EXPECT_EQ(h8->GetIndexOf("Vx Index pulse"), 3);
  EXPECT_EQ(h8->GetIndexOf("Index pulse"), -1);
  EXPECT_EQ(h8->GetCaptionAt(9), "");
  auto* h32 = Par<TWizParEnum>("H32");
  EXPECT_EQ(h32->FDefaultValue, 5);  // only the narrow radio parameters fall back
  EXPECT_TRUE(h32->GetHide(0));
  auto* gone = Par<TWizParEnum>("Gone");
  EXPECT_EQ(gone->FDefaultValue, 4);
  EXPECT_EQ(gone->GetENumDefCount(), 0);
  EXPECT_FALSE(gone->FFoundInTree);
}

TEST_F(WizardRun, RulesCascadeInOrder) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  int calls = 0;
  Manager->SetProcedure("CalculateMotorProperty", [&] { ++calls; });
  const std::string file =
      "/WizardValues [A [D /Name 'Stroke' /Type 'DOUBLE' /Value 37.5] [D /Name 'Mass' /Type 'DOUBLE' /Value 1.0]"
      " [D /Name 'Label' /Type 'STRING' /Value 'a']]"
      "/MCParameters [A"
      " [D /Name 'Choice' /TreeUPID 4660 /Type 'ENUM' /DefValue 1 /OnChange [A [D /Name 'calculatemotorproperty']]"
      "  /ENumDef [A [D /Value 1"
      "   /OnSelect [A [D /Name 'Mass' /Value 2.0] [D /Name 'Follower' /Value 3] [D /Name 'Label' /Value 'b']]"
      "   /OnSelectCaseInt [A"
      "    [D /CaseVar 'Stroke' /CaseAND 15 /CaseArr [A [D /CaseValue 6 /Name 'Mass' /Value 4.0]"
      "      [D /CaseValue 6 /Name 'Target' /Value 8] [D /CaseValue 5 /Name 'Target' /Value 9]]]"
      "    [D /CaseVar 'Nothing' /CaseArr [A [D /CaseValue 2147483647 /Name 'Stroke' /Value 12.0]]]]]]]"
      " [D /Name 'Follower' /TreeUPID 4096 /Type 'ENUM' /DefValue 0 /ENumDef [A [D /Value 3 /OnSelect [A [D /Name "
      "'Target' /Value 5]]]]"
      "  /OnChange [A [D /Name 'NoSuchProcedure']]]"
      " [D /Name 'Target' /TreeUPID 4097 /Type 'ENUM' /DefValue 0]"
      " [D /Name 'Off' /TreeUPID 4128 /Type 'ENUM' /DefValue 9 /OnChange [A [D /Name 'CalculateMotorProperty']]"
      "  /ENumDef [A [D /Value 1 /OnSelect [A]]]]]";
  ASSERT_TRUE(Load(device, file));
  // Init ran each parameter's rules once: Choice (with its cascade into Follower), then
  // Follower again, Target, and Off, whose value is no item (nothing runs).
  EXPECT_EQ(calls, 1);
  auto* mass = dynamic_cast<TWizValDouble*>(Manager->GetWizValWithName("Mass"));
  EXPECT_DOUBLE_EQ(mass->FValue, 4.0);       // the case's assignment came last
  EXPECT_DOUBLE_EQ(mass->FStartValue, 2.0);  // only a selection's own rule moves it
  EXPECT_DOUBLE_EQ(dynamic_cast<TWizValDouble*>(Manager->GetWizValWithName("Stroke"))->FValue, 12.0);
  EXPECT_EQ(dynamic_cast<TWizValString*>(Manager->GetWizValWithName("Label"))->FValue, "b");
  // Target: 5 by Follower's rule in the cascade, 8 by the case, then 5 again when Init
  // ran Follower's own rules.
  auto* target = Par<TWizParEnum>("Target");
  EXPECT_EQ(target->FRuleValue, 5);
  EXPECT_EQ(target->FOldRuleValue, 8);
  EXPECT_EQ(target->FTreeValue, 100000);  // loading: the tree keeps the drive's value
  EXPECT_EQ(Messages.Messages, std::vector<std::string>(2, "Procedure named NoSuchProcedure does not exist!"));
  // Once the window shows, a change sets both values.
  Manager->FInitializing = false;
  Manager->ParameterChange("choice");
  EXPECT_EQ(target->FTreeValue, 5);  // Stroke is 12 now: no case matches
  EXPECT_EQ(calls, 2);
}

TEST_F(WizardRun, RuleCyclesAndMissingKeysNameTheParameter) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device,
                   "/MCParameters [A [D /Name 'A' /TreeUPID 4660 /Type 'ENUM' /DefValue 1"
                   " /ENumDef [A [D /Value 1 /OnSelect [A [D /Name 'A' /Value 1]]]]]"
                   " [D /Name 'B' /TreeUPID 4096 /Type 'ENUM' /DefValue 1 /ENumDef [A [D /Value 1]]]"
                   " [D /Name 'C' /TreeUPID 4097 /Type 'ENUM' /DefValue 1"
                   " /ENumDef [A [D /Value 1 /OnSelect [A] /OnSelectCaseInt [A [D /CaseAND 1 /CaseArr [A]]]]]]]"));
  ASSERT_EQ(Messages.Messages.size(), 3u);
  EXPECT_NE(Messages.Messages[0].find("'A'"), std::string::npos);
  EXPECT_NE(Messages.Messages[0].find("64 levels"), std::string::npos);
  EXPECT_NE(Messages.Messages[1].find("'B'"), std::string::npos);
  EXPECT_NE(Messages.Messages[1].find("OnSelect"), std::string::npos);
  EXPECT_NE(Messages.Messages[2].find("CaseVar"), std::string::npos);
  // Entries without a name, or of an unknown type.
  EXPECT_THROW(Load(device, "/MCParameters [A [D /TreeUPID 4140 /Type 'ENUM']]"), std::exception);
  EXPECT_THROW(Load(device, "/MCParameters [A [D /Name 'X' /Type 'ENUM']]"), std::exception);
  EXPECT_TRUE(Load(device, "/MCParameters [A [D /Name 'X' /TreeUPID 4140 /Type 'Decimal']]"));
  EXPECT_EQ(Manager->GetWizParCount(), 0);
}

TEST_F(WizardRun, DisplayFactorFromTheFactorHalvesAndRotaryFactor) {
  drivesim::TDriveSim sim(DriveOptions("motor", {"--parameter=0x0800,2,0x0F,1"}));  // metric: factor UPID 2049
  TDevice* device = Login(sim);
  const auto bits = std::bit_cast<std::uint64_t>(1e-4);
  const struct {
    std::uint64_t low, high;
    const char* rotary;
    double factor;
  } cases[] = {{0, 0x3FF00000, "", 1.0},
               {bits & 0xFFFFFFFF, bits >> 32, "", 1e-4},  // the low half's top bit is set
               {0, 0x3FF00000, "[D /Name 'RF' /TreeUPID 4505 /Type 'FloatIEEE754' /DefValue 2.0]"
                               "[D /Name 'RO' /TreeUPID 4506 /Type 'FloatIEEE754']", 2.0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(Load(device, "/MCParameters [A [D /Name 'P' /TreeUPID 4660 /Type 'DOUBLE']"
                             "[D /Name 'L' /TreeUPID 2049 /Type 'ENUM' /DefValue " + std::to_string(c.low) + "]"
                             "[D /Name 'H' /TreeUPID 2053 /Type 'ENUM' /DefValue " + std::to_string(c.high) + "]" +
                             c.rotary + "]", true));
    EXPECT_EQ(Manager->GetWizParWithName("P")->GetUPIDFactor(), c.factor);
  }
}

TEST_F(WizardRun, FinishWritesTreeValuesInOneTransactionExtendedLast) {
  for (const bool pty : {false, true}) {
    SCOPED_TRACE(pty ? "pty" : "udp");
    drivesim::TDriveSim sim({pty ? "--pty" : "--udp4", "--text-parameter=6220,32,0x0F,motor"});
    TDevice* device = pty ? LoginDevice(PtyLink(sim), u"SERVICE", u"service") : Login(sim);
    auto* status = device->Sibling<TStatusService>("StatusService");
    ASSERT_TRUE(StepUntil([&] { return status->GetRunning(); }));
    ASSERT_TRUE(Load(device,
                     "/MCParameters [A [D /Name 'Run' /TreeUPID 6253 /Type 'ENUM' /DefValue 1]"
                     " [D /Name 'Window' /TreeUPID 4660 /Type 'DOUBLE' /DefValue 0.00005]"
                     " [D /Name 'Name' /TreeUPID 4352 /Type 'STRING' /DefValue 'Lift']"
                     " [D /Name 'Jog' /TreeUPID 4131 /Type 'BOOLEAN' /DefValue #1]"
                     " [D /Name 'Home' /TreeUPID 4140 /Type 'ENUM' /DefValue 2]"
                     " [D /Name 'Brake' /TreeUPID 4143 /Type 'ENUM' /DefValue 70000]"
                     " [D /Name 'Factor' /TreeUPID 4505 /Type 'FloatIEEE754' /DefValue 2.5]"
                     " [D /Name 'Fixed' /TreeUPID 4096 /Type 'DOUBLE' /ReadOnlyPar #1 /DefValue 0.5]"
                     " [D /Name 'Absent' /TreeUPID 65110 /Type 'ENUM']]",
                     true));
    Manager->AddExtWizPar(4132);
    Manager->GetExtWizParAtIndex(0)->AssignRuleValue(*TRef<TSLObject>(new TSLDouble(false, 15.0)), false);
    Manager->BuildChangesList();
    EXPECT_EQ(Manager->GetChangedWizParCount(), 0);  // a new actuator: tree values are the file's
    bool finished = false;
    Manager->OnFinished = [&] { finished = true; };
    Manager->Finish();
    std::vector<int> progress;  // at each step while the write runs
    ASSERT_TRUE(StepUntil([&] {
      if (Manager->FFinishFlag) progress.push_back(Manager->FinishPercent());
      return finished;
    }));
    EXPECT_FALSE(Manager->FFinishFlag);
    EXPECT_TRUE(Manager->FinishFailures.empty());
    EXPECT_FALSE(status->GetRunning());
    // The progress never falls back, and is whole once the transaction has ended.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    const auto values = DriveValues(sim);
    const auto stored = [&](std::uint16_t UPID) { return values.at(UPID).first; };
    EXPECT_EQ(stored(6253), Bytes(1, 2));
    EXPECT_EQ(stored(4660), Bytes(500, 2));
    EXPECT_EQ(stored(4352).substr(0, 11), "4C 69 66 74");
    EXPECT_EQ(stored(4131), Bytes(1, 2).substr(0, stored(4131).size()));
    EXPECT_EQ(stored(4140), Bytes(2, 1));
    EXPECT_EQ(stored(4143), Bytes(70000, 4));
    EXPECT_EQ(stored(4505), Bytes(std::bit_cast<std::uint32_t>(2.5f), 4));
    EXPECT_EQ(stored(4096), Bytes(1000, 2));  // read-only: not sent
    EXPECT_EQ(stored(4132), Bytes(15, 2));
    // The stop (21) before the first write, and the extended parameter last.
    std::vector<std::string> writes;
    bool stoppedFirst = false;
    for (const std::string& frame : FramesIn(sim, pty ? "pty0" : "udp4-0")) {
      if (frame.starts_with("21")) stoppedFirst = writes.empty();
      if (frame.starts_with("89 02 ")) writes.push_back(frame.substr(6, 5));
    }
    EXPECT_TRUE(stoppedFirst);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), "24 10");  // 4132
    StopDevice(device);
  }
}

// Finish over a line and UDP with one fault at each of its requests, the wizard's values
// and the drive's old ones changing places every run: said done (no failure kept, no
// message), the drive holds every value; else each value the drive does not hold is named,
// or the message says that nothing was written.
TEST_F(WizardRun, FinishUnderFaults) {
  for (const char* line : {"--pty", "--udp4"}) {
    SCOPED_TRACE(line);
    drivesim::TDriveSim sim({line, "--text-parameter=6220,32,0x0F,motor", "--running=0", "--fault-silent-ms=300",
                             "--reboot-for=300"});
    TDevice* device = std::string(line) == "--pty" ? LoginDevice(PtyLink(sim), u"SERVICE", u"service") : Login(sim);
    UseSoakTimeOuts();
    // Position window (tenths of a micrometre), homing mode, jog enable: two sets.
    const struct {
      const char* window;
      const char* home;
      const char* jog;
      std::string held[3];
    } sets[] = {{"0.00005", "2", "#1", {Bytes(500, 2), Bytes(2, 1), Bytes(1, 2)}},
                {"0.00007", "1", "#0", {Bytes(700, 2), Bytes(1, 1), Bytes(0, 2)}}};
    const std::uint16_t upids[] = {4660, 4140, 4131};
    int run = 0;
    const auto finish = [&] {
      const auto& set = sets[run++ % 2];
      EXPECT_TRUE(Load(device,
                       std::string("/MCParameters [A [D /Name 'Window' /TreeUPID 4660 /Type 'DOUBLE' /DefValue ") +
                           set.window + "] [D /Name 'Home' /TreeUPID 4140 /Type 'ENUM' /DefValue " + set.home +
                           "] [D /Name 'Jog' /TreeUPID 4131 /Type 'BOOLEAN' /DefValue " + set.jog + "]]",
                       true));
      EXPECT_TRUE(FinishAndWait());
      return &set;
    };
    finish();
    const int requests = RequestsOf(sim, [&] { finish(); });
    TSweepTally tally(std::string("motor wizard finish (") + line + ")");
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests)) {
      SCOPED_TRACE(Describe(point));
      ASSERT_TRUE(StepUntil([&] { return device->DeviceType() == dtOnline; }));
      bool reached = false;
      const auto* sent = [&] {
        TArmedFault fault(sim, point);
        const auto* set = finish();
        reached = fault.Reached();
        return set;
      }();
      TOutcome said{Manager->FinishFailures.empty() && Messages.Messages.empty(), ""};
      for (const std::string& message : Messages.Messages) said.Message += message + "\n";
      const auto values = DriveValues(sim);
      for (int i = 0; i < 3; ++i) {
        const std::string held = values.at(upids[i]).first;
        if (held == sent->held[i]) continue;
        char hex[16];
        std::snprintf(hex, sizeof hex, "(UPID %04Xh)", upids[i]);
        EXPECT_TRUE(!said.Done && (Says(said.Message, hex) || Says(said.Message, "has not written its parameters")))
            << "UPID " << upids[i] << " holds " << held << ", said: " << said.Message;
      }
      tally.Add(said, reached);
      if (HasFailure()) break;
    }
    StopDevice(device);
    DeviceManager()->DestroyDevice(device);
  }
}

TEST_F(WizardRun, FinishLeavesOutOnlyAParameterThatCannotTakeItsValue) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  // 1 m is beyond the position window's 16 bits of tenths of a micrometre.
  ASSERT_TRUE(Load(device,
                   "/MCParameters [A [D /Name 'Window' /TreeUPID 4660 /Type 'DOUBLE' /DefValue 1.0]"
                   " [D /Name 'Name' /TreeUPID 4352 /Type 'STRING' /DefValue 'Lift']]",
                   true));
  bool finished = false;
  Manager->OnFinished = [&] { finished = true; };
  Manager->Finish();
  ASSERT_TRUE(StepUntil([&] { return finished; }));
  ASSERT_EQ(Manager->FinishFailures.size(), 1u);
  EXPECT_EQ(Manager->FinishFailures[0].rfind("Wizard parameter 'Window' (UPID 4660) was not written: ", 0), 0u)
      << Manager->FinishFailures[0];
  EXPECT_EQ(DriveValue(sim, 4352).substr(0, 11), "4C 69 66 74");
  EXPECT_EQ(DriveValue(sim, 4660), "02 01");  // 258 as it was
  ASSERT_FALSE(Messages.Messages.empty());
  EXPECT_EQ(
      Messages.Messages.back().rfind("The motor wizard could not write every parameter:\nWizard parameter 'Window'", 0),
      0u);
}

// Nothing is sent to a parameter the drive holds read-only: Finish names it instead of
// counting it written, unless the drive holds the wizard's value already.
TEST_F(WizardRun, FinishNamesAValueThatTheDriveHoldsReadOnly) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  for (const auto& [value, told] : {std::pair{"7.0", true}, std::pair{"12.0", false}}) {
    SCOPED_TRACE(value);
    // The trigger count, 12 in the drive's stored memory, can only be read.
    ASSERT_TRUE(Load(device,
                     std::string("/MCParameters [A [D /Name 'Count' /TreeUPID 4114 /Type 'DOUBLE' /DefValue ") + value +
                         "] [D /Name 'Name' /TreeUPID 4352 /Type 'STRING' /DefValue 'Lift']]",
                     true));
    ASSERT_TRUE(FinishAndWait());
    EXPECT_EQ(DriveValue(sim, 4352).substr(0, 11), "4C 69 66 74");
    if (!told) {
      EXPECT_TRUE(Manager->FinishFailures.empty()) << ::testing::PrintToString(Manager->FinishFailures);
      continue;
    }
    const AnsiString refused = "Wizard parameter 'Count' (UPID 4114) was not written: the drive holds it read-only";
    EXPECT_EQ(Manager->FinishFailures, std::vector<AnsiString>{refused});
    ASSERT_FALSE(Messages.Messages.empty());
    EXPECT_EQ(Messages.Messages.back(), "The motor wizard could not write every parameter:\n" + refused);
  }
}

TEST_F(WizardRun, FinishGivesUpOnADriveThatDoesNotStop) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device, "/MCParameters [A [D /Name 'Name' /TreeUPID 4352 /Type 'STRING' /DefValue 'Lift']]", true));
  Manager->StopTimeout = std::chrono::milliseconds(300);
  bool finished = false;
  Manager->OnFinished = [&] { finished = true; };
  sim.Set("silent=1");  // the stop is never answered
  Manager->Finish();
  ASSERT_TRUE(StepUntil([&] { return finished; }));
  EXPECT_FALSE(Manager->FFinishFlag);
  EXPECT_EQ(Manager->FinishFailures,
            std::vector<AnsiString>{"The drive did not stop: the motor wizard has not written its parameters."});
  sim.Set("silent=0");
  EXPECT_EQ(DriveValue(sim, 4352).substr(0, 11), "41 78 69 73");  // "Axis": nothing written
}

// The drive gone while the final write waits for it to stop (destroyed with its services,
// as a script or the program's end does): the write ends as failed, its message left to
// the window's loop, and the engine, which let go of the drive and its services, goes on
// without them and refuses the next write.
TEST_F(WizardRun, ADriveGoneDuringTheFinishEndsItAsFailedAndTheEngineLetsGo) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  auto* status = device->Sibling<TStatusService>("StatusService");
  ASSERT_TRUE(StepUntil([&] { return status->GetRunning(); }));
  ASSERT_TRUE(Load(device, "/MCParameters [A [D /Name 'Window' /TreeUPID 4660 /Type 'DOUBLE' /DefValue 0.00005]]",
                   true));
  Manager->StopTimeout = std::chrono::minutes(1);
  bool finished = false;
  Manager->OnFinished = [&] { finished = true; };
  sim.Set("silent=1");  // the stop is never answered
  Manager->Finish();
  ASSERT_TRUE(Manager->FFinishFlag);
  DeviceManager()->DestroyDevice(device);
  EXPECT_TRUE(finished);
  const AnsiString gone = "The drive was logged out: the motor wizard has not written its parameters.";
  EXPECT_FALSE(Manager->FFinishFlag);
  EXPECT_EQ(Manager->FinishFailures, std::vector<AnsiString>{gone});
  EXPECT_EQ(View.Calls.back(), "ShowLater " + gone);
  EXPECT_EQ(Manager->WorkState, TMotWizManager::wsReady);

  EXPECT_EQ(Manager->Device(), nullptr);
  EXPECT_EQ(Manager->ParameterService(), nullptr);
  EXPECT_EQ(Manager->StatusService(), nullptr);
  EXPECT_EQ(Manager->UnitService(), nullptr);
  EXPECT_EQ(Manager->DriveUnavailable(), "The drive of the motor wizard was logged out.");
  // What reached the drive's parameters finds none now.
  EXPECT_EQ(Manager->GetWizParWithName("Window")->GetUPIDFactor(), 1.0);
  Manager->BuildChangesList();
  EXPECT_FALSE(Manager->IsMDFEnabled());
  Manager->ReadVar(1700, 1702);
  Messages.Messages.clear();
  finished = false;
  Manager->Finish();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(Manager->FFinishFlag);
  EXPECT_EQ(Manager->FinishFailures, std::vector<AnsiString>{"The drive of the motor wizard was logged out. The motor "
                                                             "wizard has not written its parameters."});
  EXPECT_EQ(Messages.Messages.size(), 1u);
}

// A drive gone offline since the run began is neither stopped nor written.
TEST_F(WizardRun, FinishRefusesADriveGoneOffline) {
  drivesim::TDriveSim sim(DriveOptions("motor"));
  TDevice* device = Login(sim);
  auto* status = device->Sibling<TStatusService>("StatusService");
  ASSERT_TRUE(StepUntil([&] { return status->GetRunning(); }));
  ASSERT_TRUE(Load(device, "/MCParameters [A [D /Name 'Name' /TreeUPID 4352 /Type 'STRING' /DefValue 'Lift']]", true));
  device->SetDeviceType(dtOffline);
  bool finished = false;
  Manager->OnFinished = [&] { finished = true; };
  Manager->Finish();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(Manager->FFinishFlag);
  EXPECT_EQ(Manager->FinishFailures, std::vector<AnsiString>{"The drive of the motor wizard is not online any more. "
                                                             "The motor wizard has not written its parameters."});
  Steps(20);
  for (const std::string& frame : FramesIn(sim, "udp4-0")) EXPECT_FALSE(frame.starts_with("21")) << "stopped";
  EXPECT_EQ(DriveValue(sim, 4352).substr(0, 11), "41 78 69 73");  // "Axis": nothing written
}

TEST_F(WizardRun, LookUps) {
  drivesim::TDriveSim sim(DriveOptions("motor", {"--text-parameter=6255,16,0x0F,"}));
  TDevice* device = Login(sim);
  ASSERT_TRUE(Load(device,
                   "/WizardValues [A [D /Name 'AB_Regular' /Type 'INTEGER' /Value 2]]"
                   "/MCParameters [A [D /Name 'First' /TreeUPID 4140 /Type 'ENUM'] [D /Name 'Second' /TreeUPID 4140"
                   " /Type 'ENUM'] [D /Name 'first' /TreeUPID 4141 /Type 'ENUM']]"));
  EXPECT_EQ(Manager->GetWizParWithUPID(4140)->FName, "Second");
  EXPECT_EQ(Manager->GetWizParWithName("FIRST")->FTreeUPID, 4140);
  EXPECT_FALSE(Manager->ABRegular());
  EXPECT_TRUE(Manager->IsMDFEnabled());  // SERVICE, "mdf", 6255
  device->SetStrVar(u"UserName", u"USER");
  EXPECT_FALSE(Manager->IsMDFEnabled());
  ASSERT_TRUE(Load(device, ""));
  EXPECT_TRUE(Manager->ABRegular());
}

TEST_F(WizardRun, ModuleFileSavedAndLoadedAgain) {
  drivesim::TDriveSim sim(DriveOptions("motor", {"--text-parameter=6255,16,0x0F,"}));
  TDevice* device = Login(sim);
  ASSERT_TRUE(
      Load(device,
           "/WizardValues [A [D /Name 'Mass' /Type 'DOUBLE' /Value 1.0] [D /Name 'Label' /Type 'STRING' /Value 'a']]"
           "/MCParameters [A [D /Name 'MDF_Name' /TreeUPID 6255 /Type 'STRING']"
           " [D /Name 'Home' /TreeUPID 4140 /Type 'ENUM' /DefValue 1"
           "  /ENumDef [A [D /Value 1 /OnSelect [A]]"
           "   [D /Value 2 /OnSelect [A [D /Name 'Window' /Value 0.0001]]] [D /Value 7 /OnSelect [A]]]]"
           " [D /Name 'Window' /TreeUPID 4660 /Type 'DOUBLE' /DefValue 0.0003]"
           " [D /Name 'Mode' /TreeUPID 4096 /Type 'ENUM' /DefValue 0"
           "  /ENumDef [A [D /Value 0 /OnSelect [A]]"
           "   [D /Value 3 /OnSelect [A [D /Name 'Window' /Value 0.0002]]]]]]"
           "/ExtendedMCParameters [A [D /Name 'Ignored' /TreeUPID 4132 /Type 'DOUBLE']]"));
  EXPECT_EQ(Manager->GetExtWizParCount(), 0);  // an actuator file's extended parameters are ignored
  Manager->FInitializing = false;
  dynamic_cast<TWizValDouble*>(Manager->GetWizValWithName("Mass"))->FValue = 2.5;
  const TRef<TSLObject> two(new TSLLongint(false, 2));
  Manager->GetWizParWithName("Home")->AssignRuleValue(*two, false);
  Manager->ParameterChange("Home");
  const TRef<TSLObject> three(new TSLLongint(false, 3));
  Manager->GetWizParWithName("Mode")->AssignRuleValue(*three, false);
  Manager->ParameterChange("Mode");
  const TRef<TSLObject> window(new TSLDouble(false, 0.0007));
  Manager->GetWizParWithName("Window")->AssignRuleValue(*window, false);
  Manager->AddExtWizPar(4132);
  Manager->AddExtWizPar(2059);
  Manager->AddExtWizPar(4505);   // floating-point: not offered
  Manager->AddExtWizPar(65110);  // not in the drive
  Manager->RemoveExtWizPar(-1);
  Manager->RemoveExtWizPar(2);
  ASSERT_EQ(Manager->GetExtWizParCount(), 2);
  Manager->SaveADFChangesTo(Data("Motors/saved.mdf"));
  EXPECT_EQ(Manager->ModifiedWizValList.size(), 1u);
  const auto saved = ReadDefinitionFile(Data("Motors/saved.mdf"));
  const auto& pars = *CheckedCast<TSLArray>(saved->GetObjWithName(u"MCParameters"));
  const auto entry = [&](int i) { return CheckedCast<TSLDictionary>(pars.GetObjAtIndex(i)); };
  EXPECT_EQ(entry(0)->GetStrWithName(u"DefValue"), u"saved");
  EXPECT_EQ(entry(1)->GetIntWithName(u"DefValue"), 2);
  const auto* item =
      CheckedCast<TSLDictionary>(CheckedCast<TSLArray>(entry(1)->GetObjWithName(u"ENumDef"))->GetObjAtIndex(1));
  const auto* assignment =
      CheckedCast<TSLDictionary>(CheckedCast<TSLArray>(item->GetObjWithName(u"OnSelect"))->GetObjAtIndex(0));
  EXPECT_DOUBLE_EQ(assignment->GetFloatWithName(u"Value"), 0.0007);
  // The drive's captions and hidden choices stay the wizard's; the wizard's choices keep
  // the file's assignments, though the file was saved with the user's.
  const auto* items = CheckedCast<TSLArray>(entry(1)->GetObjWithName(u"ENumDef"));
  for (int i = 0; i < items->Count(); ++i) {
    EXPECT_FALSE(CheckedCast<TSLDictionary>(items->GetObjAtIndex(i))->NameExists(u"Caption")) << i;
    EXPECT_FALSE(CheckedCast<TSLDictionary>(items->GetObjAtIndex(i))->NameExists(u"Hide")) << i;
  }
  auto* home = Par<TWizParEnum>("Home");
  EXPECT_EQ(home->GetCaptionAt(1), "Index pulse");
  EXPECT_TRUE(home->GetHide(2));
  for (const auto& [name, index, value] : {std::tuple{"Home", 1, 0.0001}, std::tuple{"Mode", 1, 0.0002}}) {
    const TSLArray* own = Par<TWizParEnum>(name)->GetOnSelectArrayAt(index);
    EXPECT_DOUBLE_EQ(CheckedCast<TSLDictionary>(own->GetObjAtIndex(0))->GetFloatWithName(u"Value"), value) << name;
  }
  // Loaded again as the drive's module file: the same values, the extended ones in order.
  std::vector<std::pair<std::string, std::string>> before;
  for (int i = 0; i < Manager->GetExtWizParCount(); ++i)
    before.emplace_back(Manager->GetExtWizParAtIndex(i)->FName, Manager->GetExtWizParAtIndex(i)->DefaultText());
  drivesim::TDriveSim again(DriveOptions("motor", {"--text-parameter=6255,16,0x0F,saved"}));
  TDevice* second = Login(again);
  ASSERT_TRUE(Init(second));
  EXPECT_TRUE(Manager->FModuleWizard);
  EXPECT_DOUBLE_EQ(dynamic_cast<TWizValDouble*>(Manager->GetWizValWithName("Mass"))->FValue, 2.5);
  EXPECT_EQ(Par<TWizParEnum>("Home")->FRuleValue, 2);
  EXPECT_EQ(Par<TWizParEnum>("Mode")->FRuleValue, 3);
  EXPECT_DOUBLE_EQ(Par<TWizParDouble>("Window")->FRuleValue, 0.0007);
  std::vector<std::pair<std::string, std::string>> after;
  for (int i = 0; i < Manager->GetExtWizParCount(); ++i)
    after.emplace_back(Manager->GetExtWizParAtIndex(i)->FName, Manager->GetExtWizParAtIndex(i)->RuleText());
  EXPECT_EQ(after, before);
}

}  // namespace
