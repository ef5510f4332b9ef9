// The curve service's editing through the wizard window, offscreen on a drive logged in
// to drivesim: file wizards (a value per line, a file gone, a file another process
// holds locked), the properties of a curve, and joins (the proposal, the resampling, the
// offset question and its answers, curves of different types).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "CurveWindowsFixture.h"

namespace {

using namespace vt;

// Drives the curve wizard end to end: each test logs in to a simulated drive, queues a handler
// that will operate the modal window, then calls the service, whose call opens that window and
// returns after it closes. The tests then compare the service's help curves and raw setpoints with
// expected ones. FromFile and Join wrap this pattern, so a handler has to be registered before the
// service call. Fixture state links the steps: OpenFile names the file to choose, Answer is the
// reply to a question, and Messages, Questions, Dialogs and ModalCame record what the user would
// have seen.
class CurveEditingTest : public CurveWindowsFixture {
 protected:
  // A file wizard's curve of the file chosen; Between runs after Finish, before the
  // service reads the file.
  TCurve* FromFile(TCurveService& Service, const std::function<void()>& Between = [] {}) {
    // Registered first because CreateNew runs the window itself; the handler has to finish the
    // wizard for the call below to return.
    OnModal([&](QWidget&) {
      TWizardForm& form = Wizard();
      form.NextBtn->click();
      ChooseWizard(form, "FromFile...");
      form.Button1->click();
      ClickThrough(form);
      Between();
    });
    return Service.CreateNew();
  }
  // Joins Curves with the window's proposal; the proposal and the curve made.
  TCurve* Join(TCurveService& Service, const std::vector<TCurve*>& Curves, int& Proposal) {
    // Both are reset so that a join refused before its window opens leaves a proposal of 0 and
    // ModalCame false, not values from an earlier join.
    Proposal = 0;
    ModalCame = false;
    const int before = Service.GetNumberOfHelpCurves();
    OnModal([&](QWidget&) {
      Proposal = Wizard().NoOfSetPointsEdt->value();
      ClickThrough(Wizard());
    });
    Service.JoinEdit(Curves);
    // A new curve is expected at the end of the help list, so the old count is its index. An
    // unchanged count means the join made nothing, which callers see as null.
    return Service.GetNumberOfHelpCurves() > before ? Service.GetHelpCurveAtIndex(before) : nullptr;
  }
};

TEST_F(CurveEditingTest, AFileWizardTakesOneValuePerLine) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  OpenFile = Path("values.csv");
  // One value per line with CRLF ends. With 10000 raw steps to the millimetre, the line "3"
  // becomes 30000.
  WriteFile("values.csv", "0\r\n1\r\n2\r\n3\r\n4\r\n");
  TCurve* curve = FromFile(*service);
  ASSERT_NE(curve, nullptr) << (Messages.empty() ? "" : Messages.back());
  // Millimetres of a position whose raw step is 0.1 µm.
  EXPECT_EQ(Raw(*curve), (std::vector<std::int32_t>{0, 10000, 20000, 30000, 40000}));
  EXPECT_EQ(curve->GetNoOfSetPoints(), 5);
  EXPECT_EQ(curve->GetWizardCaption(), "Manual");

  // A file that went after the choice: two zeros.
  TCurve* gone = FromFile(*service, [this] { std::filesystem::remove(OpenFile); });
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(Raw(*gone), (std::vector<std::int32_t>{0, 0}));
  // None chosen at all: the window stays until the user picks one or leaves.
  OpenFile = Path("missing.csv");
  // Next has to leave the window open here, so the handler cancels it; otherwise the modal call
  // would not return.
  OnModal([&](QWidget&) {
    TWizardForm& form = Wizard();
    form.NextBtn->click();
    ChooseWizard(form, "FromFile...");
    form.Button1->click();
    form.NextBtn->click();
    EXPECT_TRUE(form.isVisible());
    form.CancelBtn->click();
  });
  EXPECT_EQ(service->CreateNew(), nullptr);
  EXPECT_EQ(Messages.back(), "Choose an existing file or change the wizard type!");
  // The two curves are those made above, from the values and from the vanished file; the cancelled
  // wizard adds none.
  EXPECT_EQ(service->GetNumberOfHelpCurves(), 2);
}

TEST_F(CurveEditingTest, AFileWizardRefusesValuesBeyondASetpoint) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  OpenFile = Path("values.csv");
  for (const TDamagedValues& c : DamagedValueFiles) {
    SCOPED_TRACE(c.Kind);
    WriteFile("values.csv", c.Text);
    // Cleared for each case, so that the count of one below proves this file alone raised exactly
    // one message.
    Messages.clear();
    EXPECT_EQ(FromFile(*service), nullptr);
    EXPECT_EQ(service->GetNumberOfHelpCurves(), 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages.back(), c.Message);
  }
  // The counterpart of the refusals: values at the extremes are still accepted and arrive as the
  // expected setpoints.
  WriteFile("values.csv", ExtremeValues);
  TCurve* curve = FromFile(*service);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(Raw(*curve), ExtremeSetpoints());
}

TEST_F(CurveEditingTest, AFileAnotherProcessHoldsLockedCreatesNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  OpenFile = Path("locked.csv");
  WriteFile("locked.csv", "1\r\n2\r\n");
  // Two pipes order the processes: the child reports on the first that it holds the lock, then
  // waits on the second until the parent lets it go.
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child drops its own copy of the write end; while any copy is open, its read below would
    // not see end of file when the parent closes the other.
    close(release[1]);
    const int fd = open(OpenFile.c_str(), O_RDWR);
    // Zeroed start and length, taken from the file's beginning, lock the whole file. The child
    // opens the file after the fork, so the parent does not share the lock's open file
    // description.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char done = fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 'y' : 'n';
    (void)!write(locked[1], &done, 1);
    char any;
    (void)!read(release[0], &any, 1);
    // Ends the child without running exit handlers or the destructors of the test and simulator
    // objects it inherited; its exit also closes the file and drops the lock.
    _exit(0);
  }
  close(release[0]);
  char done = 0;
  // Waits for the child's report, so the wizard cannot reach the file before the lock is in place.
  ASSERT_EQ(read(locked[0], &done, 1), 1);
  ASSERT_EQ(done, 'y');
  TCurve* curve = FromFile(*service);
  close(release[1]);
  // Reaping the child guarantees that the lock is gone before the file is read again below.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(service->GetNumberOfHelpCurves(), 0);
  ASSERT_FALSE(Messages.empty());
  EXPECT_EQ(Messages.back(),
            "File: " + OpenFile + " is already open by an other program! Please close it and than start again.");
  // Once the other program let go, the file is read.
  EXPECT_NE(FromFile(*service), nullptr);
}

TEST_F(CurveEditingTest, PropertiesAreTakenFromTheWindowAndAManualCurveKeepsItsSetpoints) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* curve = HelpCurve(*service, {5, 6, 7}, 1.0);
  OnModal([&](QWidget&) {
    TWizardForm& form = Wizard();
    EXPECT_EQ(form.Label10->text(), QString("Curve ID (1..%1)").arg(service->MaxCurveID()));
    // Only the ID and the name are changed, so the setpoints 5, 6, 7 have to survive a full pass
    // through the wizard.
    form.CurveIDEdt->setValue(7);
    form.CurveNameEdt->setText("Lift");
    ClickThrough(form);
  });
  service->EditCurveProperties(curve);
  EXPECT_TRUE(ModalCame);
  EXPECT_EQ(curve->GetID(), 7);
  EXPECT_EQ(curve->GetCurveName(), "Lift");
  EXPECT_EQ(Raw(*curve), (std::vector<std::int32_t>{5, 6, 7}));
  // Cancel changes nothing.
  OnModal([&](QWidget&) {
    Wizard().CurveNameEdt->setText("Other");
    Wizard().CancelBtn->click();
  });
  service->EditCurveProperties(curve);
  EXPECT_EQ(curve->GetCurveName(), "Lift");
}

// A new curve's ID goes up to the drive's highest curve ID, not the default's 100, before
// any curve was edited.
TEST_F(CurveEditingTest, ANewCurveIsOfferedTheDrivesCurveIDs) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  // If the drive's limit equalled the default, the checks below could not tell which of the two
  // the window used.
  ASSERT_NE(service->MaxCurveID(), DefaultMaxCurveID);
  OnModal([&](QWidget&) {
    TWizardForm& form = Wizard();
    EXPECT_EQ(form.Label10->text(), QString("Curve ID (1..%1)").arg(service->MaxCurveID()));
    EXPECT_EQ(form.CurveIDEdt->maximum(), service->MaxCurveID());
    form.CancelBtn->click();
  });
  EXPECT_EQ(service->CreateNew(), nullptr);
  EXPECT_TRUE(ModalCame);
}

TEST_F(CurveEditingTest, AJoinProposesThePointsOfTheFinestResolution) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  const auto ramp = [](int N, std::int32_t From) {
    std::vector<std::int32_t> raw;
    for (int i = 0; i < N; ++i) raw.push_back(From + i);
    return raw;
  };
  // The finer step, spread over the total length, gives the proposal. For 3 and 5 points of length
  // 1 the steps are 0.5 and 0.25, so 2 / 0.25 + 1 = 9. The last case would come to 32001 by this
  // rule, but 16001 is expected.
  const struct {
    int First, Second;
    double Length;
    int Proposal;
    double Total;
  } cases[] = {
      {1001, 1001, 1.0, 2001, 2.0},
      {3, 5, 1.0, 9, 2.0},
      {16001, 16001, 10.0, 16001, 20.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.First);
    TCurve* a = HelpCurve(*service, ramp(c.First, 0), c.Length);
    // Starts at the last value of the first ramp, so the segments meet and no offset question is
    // asked. For 3 and 5 points, a runs 0 to 2 and b 2 to 6.
    TCurve* b = HelpCurve(*service, ramp(c.Second, c.First - 1), c.Length);
    int proposal = 0;
    TCurve* joined = Join(*service, {a, b}, proposal);
    ASSERT_NE(joined, nullptr) << (Messages.empty() ? "" : Messages.back());
    EXPECT_EQ(proposal, c.Proposal);
    EXPECT_EQ(joined->GetNoOfSetPoints(), c.Proposal);
    EXPECT_DOUBLE_EQ(joined->GetXLength(), c.Total);
    EXPECT_EQ(joined->GetCurveName(), "Joined Curve");
    EXPECT_EQ(joined->GetEndPointInt(), b->GetEndPointInt());
  }
  EXPECT_TRUE(Questions.empty());
}

TEST_F(CurveEditingTest, AGapBetweenSegmentsIsClosedOnYesKeptOnNoAndCancelCreatesNothing) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* a = HelpCurve(*service, {0, 10, 20}, 1.0);
  TCurve* b = HelpCurve(*service, {25, 35, 45}, 1.0);
  // The gap is 25 - 20 = 5. Yes lowers the second segment by 5, giving 20, 30, 40; No keeps 35 and
  // 45, and the shared point takes the first segment's 20.
  const struct {
    TModalResult Answer;
    std::vector<std::int32_t> Points;
  } cases[] = {
      {mrYes, {0, 10, 20, 30, 40}},
      {mrNo, {0, 10, 20, 35, 45}},
  };
  for (const auto& c : cases) {
    Answer = c.Answer;
    Questions.clear();
    int proposal = 0;
    TCurve* joined = Join(*service, {a, b}, proposal);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(Raw(*joined), c.Points);
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0],
              "End point of 1st segment and start point of 2nd segment are not the same.\rDo you want to "
              "automatically add an offset to segment 2 so that they fit together?");
  }
  Answer = mrCancel;
  int proposal = 0;
  const int count = service->GetNumberOfHelpCurves();
  EXPECT_EQ(Join(*service, {a, b}, proposal), nullptr);
  // Cancelling the question ends the join before the wizard opens.
  EXPECT_FALSE(ModalCame);
  // Runs whatever the join left queued, so that a curve added late would still show in the count.
  QApplication::processEvents();
  EXPECT_EQ(service->GetNumberOfHelpCurves(), count);

  // Every segment number past 3 ends in "th", 21 as well.
  std::vector<TCurve*> many;
  // Twenty flat curves at 0 meet without a gap; the last one starts at 1, so only the joint
  // between 20 and 21 raises a question. Answer is still mrCancel, which ends the join there.
  for (int i = 0; i < 20; ++i) many.push_back(HelpCurve(*service, {0, 0}, 1.0));
  many.push_back(HelpCurve(*service, {1, 1}, 1.0));
  Questions.clear();
  Join(*service, many, proposal);
  QApplication::processEvents();
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].rfind("End point of 20th segment and start point of 21th segment", 0), 0u) << Questions[0];
  EXPECT_NE(Questions[0].find("offset to segment 21 so"), std::string::npos);
}

TEST_F(CurveEditingTest, CurvesOfDifferentTypesAreNotJoined) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* time = HelpCurve(*service, {0, 1}, 1.0);
  // Starts at 1, where the time curve ends, so the difference in type is the only obstacle and no
  // offset question interferes.
  TCurve* increments = HelpCurve(*service, {1, 2}, 1000, 1);
  int proposal = 0;
  EXPECT_EQ(Join(*service, {time, increments}, proposal), nullptr);
  QApplication::processEvents();
  EXPECT_EQ(Dialogs, std::vector<std::string>{"Impossible to join curves of different types!"});
  EXPECT_EQ(service->GetNumberOfHelpCurves(), 2);
}

}  // namespace
