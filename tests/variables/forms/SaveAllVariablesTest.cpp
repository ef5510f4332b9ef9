// Saving all variables against drivesim, the dialog and the wait window answered as a
// user does (offscreen) while the scheduler runs from the windows' loops as in the
// program: with only offline drives only "save only" is offered and no drive is asked;
// each mode on two drives; a drive that goes away mid-run; the read-all command before a
// dialog run; a sweep of a read-all run with one fault at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include "FaultSweep.h"
#include "Screenshots.h"
#include "TransferFaults.h"
#include "VariableDriveViewsFixture.h"
#include "devices/services/ModuleService.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/forms/SaveAllVariables.h"

using namespace vt;
using namespace vt::test;

namespace {

// Hears each time a window is shown.
class TShowWatch : public QObject {
 public:
  explicit TShowWatch(std::function<void()> Shown) : FShown(std::move(Shown)) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Show) FShown();
    return false;
  }

 private:
  std::function<void()> FShown;
};

class SaveAllVariables : public VariableDriveViewsFixture {
 protected:
  void SetUp() override {
    VariableDriveViewsFixture::SetUp();
    ApplicationState().MultiReadActive = false;
    // The program runs the scheduler from every loop, the windows' own too.
    Every(Pump, [] { MxScheduler()->Execute(); });
  }
  void TearDown() override {
    Pump.stop();
    VariableDriveViewsFixture::TearDown();
    ApplicationState().SaveAllVariablesActive = false;
  }
  static void Every(QTimer& Timer, std::function<void()> Step) {
    QObject::connect(&Timer, &QTimer::timeout, &Timer, std::move(Step));
  }

  TDevice* Login(drivesim::TDriveSim& Sim, int Index) {
    TDevice* device = LoginDevice(Udp4Link(Sim, Index), u"USER", u"user");
    EXPECT_EQ(device->State(), dstStarted);
    return device;
  }
  static TVariableService* Variables(TDevice* Device) { return Device->Sibling<TVariableService>("VariableService"); }

  // ShowSAV for Device, the dialog answered with Choice ("nSave", "readnotvalid",
  // "readall") and OK, or Cancel for none; WhileWaiting runs once the wait window shows.
  // The dialog's offered choices are noted.
  void Run(TDevice* Device, const char* Choice, std::function<void()> WhileWaiting = {}) {
    TSaveAllV1& form = SaveAllV1();
    QTimer::singleShot(0, [&, Choice] {
      Offered.clear();
      for (QRadioButton* b : {form.nSave, form.readnotvalid, form.readall})
        if (b->isVisible()) Offered.push_back(b->objectName().toStdString() + (b->isChecked() ? "*" : ""));
      KeepScreenshot(&form, "SaveAllVariables");
      if (!Choice) return form.Cancel->click();
      form.findChild<QRadioButton*>(Choice)->setChecked(true);
      form.OK->click();
    });
    TShowWatch watch([&] {
      if (++WaitWindows == 1) KeepScreenshot(form.Information, "SaveAllVariablesWait");
      if (WhileWaiting) std::exchange(WhileWaiting, nullptr)();
    });
    form.Information->installEventFilter(&watch);
    Pump.start(1);
    form.ShowSAV(Device);
    Pump.stop();
  }

  QTimer Pump;
  std::vector<std::string> Offered;
  int WaitWindows = 0;
};

// Only offline drives: "save only" alone, and no drive hears of it.
TEST_F(SaveAllVariables, OfflineDrivesOnlySaveWhatWasRead) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* device = Login(sim, 0);
  device->SetDeviceType(dtOffline);
  // Value reads by UPID or of memory; the status polls go on meanwhile.
  std::size_t reads = 0;
  NewFramesOf(sim, "udp4-0", {"88 ", "30 "}, reads);
  Run(device, "nSave");
  EXPECT_EQ(Offered, std::vector<std::string>{"nSave*"});
  EXPECT_TRUE(SaveAllV1().Ok_Clickt);
  EXPECT_EQ(WaitWindows, 0);
  EXPECT_EQ(NewFramesOf(sim, "udp4-0", {"88 ", "30 "}, reads), std::vector<std::string>{});
  EXPECT_FALSE(ApplicationState().SaveAllVariablesActive);
}

// Each choice applies to both drives. A typed value (the cache only) stands for one read
// already: "read the empty" keeps it and leaves the user "DEVELOPER" until the
// configuration save ends; "(re)read" reads it again and gives the user back; "save only"
// reads nothing. Cyclic reading goes on after every run, and a cancel does nothing.
TEST_F(SaveAllVariables, EachChoiceOnTwoDrives) {
  drivesim::TDriveSim sim({"--udp4", "--udp4"});
  TDevice* drives[] = {Login(sim, 0), Login(sim, 1)};
  struct TCase {
    const char* choice;
    bool typedKept;
    bool othersRead;
    const char16_t* user;
  };
  const TCase cases[] = {{"nSave", true, false, u"USER"},
                         {"readnotvalid", true, true, u"DEVELOPER"},
                         {"readall", false, true, u"USER"}};
  const int clients[] = {Variables(drives[0])->Provider().GetClientCount(),
                         Variables(drives[1])->Provider().GetClientCount()};
  // The user of a run whose save has not come keeps his own name for the next run.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.choice);
    for (TDevice* drive : drives) {
      Variables(drive)->ForEachSection([](TDirItem& Dir) {
        for (int i = 0; i < Dir.GetCount(); ++i) Dir.GetVarItem(i)->ClearFlag(vfValid);
      });
      TVarItem* typed = Variables(drive)->FindVarWithDeviceUPID(0x1601);
      typed->SetValueStr("20");
      typed->SetFlag(vfValid);
    }
    const AnsiString typedText = Variables(drives[0])->FindVarWithDeviceUPID(0x1601)->GetValueStr();
    WaitWindows = 0;
    Run(drives[0], c.choice);
    EXPECT_EQ(Offered, (std::vector<std::string>{"nSave", "readnotvalid*", "readall"}));
    EXPECT_EQ(WaitWindows, 2);
    EXPECT_EQ(SaveAllV1().Status(), TSaveAllV1::STReady);
    EXPECT_FALSE(ApplicationState().SaveAllVariablesActive);
    for (int d = 0; d < 2; ++d) {
      TDevice* drive = drives[d];
      TVarItem* typed = Variables(drive)->FindVarWithDeviceUPID(0x1601);
      EXPECT_EQ(typed->GetValueStr() == typedText, c.typedKept);
      EXPECT_EQ(Variables(drive)->FindVarWithDeviceUPID(0x643)->GetValid(), c.othersRead);
      EXPECT_EQ(WideToUtf8(drive->GetStrVar(u"UserName")), WideToUtf8(c.user));
      EXPECT_EQ(Variables(drive)->Provider().GetClientCount(), clients[d]) << "the run's client went with it";
    }
  }

  WaitWindows = 0;
  // Value reads by UPID or of memory; the status polls go on meanwhile.
  std::size_t reads = 0;
  NewFramesOf(sim, "udp4-0", {"88 ", "30 "}, reads);
  Run(drives[0], nullptr);
  EXPECT_FALSE(SaveAllV1().Ok_Clickt);
  EXPECT_EQ(WaitWindows, 0);
  EXPECT_EQ(NewFramesOf(sim, "udp4-0", {"88 ", "30 "}, reads), std::vector<std::string>{});
  EXPECT_FALSE(ApplicationState().SaveAllVariablesActive);
}

// A drive that goes away mid-run closes its wait window with its user given back, and
// the next drive's run goes on; nothing is saved with the variables not read, and the
// user is told.
TEST_F(SaveAllVariables, ADriveGoneMidRunEndsOnlyItsRun) {
  drivesim::TDriveSim sim({"--udp4", "--udp4"});
  TDevice* drives[] = {Login(sim, 0), Login(sim, 1)};
  TMessageCatcher messages;
  Run(drives[0], "readnotvalid", [&] {
    sim.Set("0 silent=1");
    drives[0]->SetDeviceType(dtConnectionLost);
  });
  EXPECT_EQ(WaitWindows, 2);
  EXPECT_EQ(WideToUtf8(drives[0]->GetStrVar(u"UserName")), "USER");
  EXPECT_FALSE(drives[0]->Sibling<TModuleService>("ModuleService")->SaveAllUserFlag);
  EXPECT_TRUE(Variables(drives[1])->FindVarWithDeviceUPID(0x643)->GetValid());
  EXPECT_FALSE(ApplicationState().SaveAllVariablesActive);
  EXPECT_EQ(LoggedCount("were not all read: the drive is not online any more"), 1);
  EXPECT_FALSE(SaveAllV1().Ok_Clickt);
  EXPECT_EQ(messages.Messages, std::vector<std::string>{"The variables were not saved: " + drives[0]->Name() +
                                                        ": the drive is not online any more."});
}

// A drive logged out while its variables are read, or a section of it deleted, stops the
// whole run: nothing is to be saved (as after Cancel), the other drive is not read, each
// user is given back and the user is told why.
TEST_F(SaveAllVariables, ALogOutOrADeletedSectionStopsTheRunAndSavesNothing) {
  for (const bool logOut : {true, false}) {
    SCOPED_TRACE(logOut ? "logged out" : "section deleted");
    drivesim::TDriveSim sim({"--udp4", "--udp4"});
    TDevice* drives[] = {Login(sim, 0), Login(sim, 1)};
    const AnsiString name = drives[0]->Name();
    std::vector<TDevice*> left = {drives[1]};
    if (!logOut) left.insert(left.begin(), drives[0]);
    TVarItem* other = Variables(drives[1])->FindVarWithDeviceUPID(0x643);
    other->ClearFlag(vfValid);
    TMessageCatcher messages;
    WaitWindows = 0;
    Run(drives[0], "readall", [&] {
      if (!logOut) return Variables(drives[0])->DeleteDir(Variables(drives[0])->GetDirItem(0)->Name());
      // Unanswered from here on: the read ends with the log-out only, whose end (the
      // services freed, then the drive) comes from the window's loop.
      sim.Set("0 silent=1");
      QTimer::singleShot(0, [&] {
        drives[0]->FreeServices();
        DeviceManager()->DestroyDevice(drives[0]);
      });
    });
    EXPECT_FALSE(SaveAllV1().Ok_Clickt);
    EXPECT_EQ(WaitWindows, 1);
    EXPECT_FALSE(other->GetValid());
    EXPECT_EQ(DeviceManager()->DeviceExists(name), !logOut);
    for (TDevice* drive : left) {
      EXPECT_EQ(WideToUtf8(drive->GetStrVar(u"UserName")), "USER");
      EXPECT_FALSE(drive->Sibling<TModuleService>("ModuleService")->SaveAllUserFlag);
    }
    EXPECT_FALSE(ApplicationState().SaveAllVariablesActive);
    const std::string why = logOut ? name + " was logged out" : "a variable section of " + name + " was deleted";
    EXPECT_EQ(messages.Messages,
              std::vector<std::string>{"The variables were not saved: " + why + " while they were read."});
    // Gone before the next case, whose run would take them too.
    for (TDevice* drive : left) {
      StopDevice(drive);
      DeviceManager()->DestroyDevice(drive);
    }
  }
}

// The read-all command reads every variable without a window and tells its caller once;
// a dialog run in the read-all mode afterwards still ends.
// A read-all asked of an offline drive does nothing and leaves the next one whole; a
// read-all gives the user back at once, so no later configuration save sets it again.
TEST_F(SaveAllVariables, ReadAllThenADialogRun) {
  drivesim::TDriveSim sim({"--udp4"});
  TDevice* drive = Login(sim, 0);
  TVarItem* counter = Variables(drive)->FindVarWithDeviceUPID(0x643);
  int told = 0;
  SaveAllV1().FeedbackFunction = [&] { ++told; };
  drive->SetDeviceType(dtOffline);
  SaveAllV1().FReadAllVar(drive);
  EXPECT_FALSE(SaveAllV1().ReadAllFlag());
  drive->SetDeviceType(dtOnline);
  SaveAllV1().FReadAllVar(drive);
  EXPECT_TRUE(SaveAllV1().ReadAllFlag());
  ASSERT_TRUE(StepUntil([&] { return told == 1; }));
  EXPECT_TRUE(counter->GetValid());
  EXPECT_FALSE(SaveAllV1().ReadAllFlag());
  EXPECT_EQ(WideToUtf8(drive->GetStrVar(u"UserName")), "USER");
  EXPECT_FALSE(drive->Sibling<TModuleService>("ModuleService")->SaveAllUserFlag);

  counter->ClearFlag(vfValid);
  Run(drive, "readall");
  EXPECT_EQ(WaitWindows, 1);
  EXPECT_TRUE(counter->GetValid());
  EXPECT_EQ(told, 1);
}

// A dialog run of "(Re)read and save all variables." over a line and UDP, the variables
// read one by one or section by section, with one fault at a sample of its requests:
// said done (to be saved, no word of a failure), every variable holds a value read in
// this run; else the user is told why nothing is saved.
TEST_F(SaveAllVariables, AReadAllRunUnderFaults) {
  for (const auto& [line, lists] : {std::pair{"--pty", false}, {"--udp4", false}, {"--pty", true}, {"--udp4", true}}) {
    SCOPED_TRACE(std::string(line) + (lists ? " list reads" : ""));
    ApplicationState().MultiReadActive = lists;
    drivesim::TDriveSim sim({line, "--fault-silent-ms=300", "--reboot-for=300"});
    TDevice* drive = LoginDevice(std::string(line) == "--pty" ? PtyLink(sim) : Udp4Link(sim), u"USER", u"user");
    ASSERT_EQ(drive->State(), dstStarted);
    UseSoakTimeOuts();
    const auto forget = [&] {
      Variables(drive)->ForEachSection([](TDirItem& Dir) {
        for (int i = 0; i < Dir.GetCount(); ++i) Dir.GetVarItem(i)->ClearFlag(vfValid);
      });
    };
    forget();
    const int requests = RequestsOf(sim, [&] { Run(drive, "readall"); });
    TSweepTally tally(std::string("save all variables (") + line + (lists ? ", list reads)" : ")"));
    for (const TFaultPoint& point : FaultPoints(EveryFault, requests, std::max(1, requests / 4))) {
      SCOPED_TRACE(Describe(point));
      ASSERT_TRUE(StepUntil([&] { return drive->DeviceType() == dtOnline; }));
      forget();
      TMessageCatcher messages;
      bool reached = false;
      {
        TArmedFault fault(sim, point);
        Run(drive, "readall");
        reached = fault.Reached();
      }
      TOutcome said{SaveAllV1().Ok_Clickt && messages.Messages.empty(), ""};
      for (const std::string& message : messages.Messages) said.Message += message;
      if (said.Done) {
        Variables(drive)->ForEachSection([](TDirItem& Dir) {
          for (int i = 0; i < Dir.GetCount(); ++i)
            EXPECT_TRUE(Dir.GetVarItem(i)->GetValid())
                << "to be saved unread: UPID " << Dir.GetVarItem(i)->DeviceUPID();
        });
      } else {
        EXPECT_FALSE(said.Message.empty()) << "not saved without a word";
      }
      tally.Add(said, reached);
      if (HasFailure()) break;
    }
    StopDevice(drive);
    DeviceManager()->DestroyDevice(drive);
  }
}

}  // namespace
