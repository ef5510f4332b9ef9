// The curve data grid offscreen on a drive logged in to drivesim: adding within the
// setpoint limit, removal that keeps two setpoints, a typed value committed through the
// provider (the shown one commits nothing, a wizard curve asks first), and the CSV
// export and import (a one-line file, a line that is no number, a round trip).
#include <QAction>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "CurveWindowsFixture.h"
#include "DamageSweep.h"
#include "FileText.h"
#include "Screenshots.h"
#include "curves/forms/CurveDataView.h"
#include "platform/Dialogs.h"
#include "runtime/files/TextLinesFile.h"

namespace {

using namespace vt;

class CurveDataViewTest : public CurveWindowsFixture {
 protected:
  void TearDown() override {
    Grid.reset();
    SetSaveDialogHandler(nullptr);
    CurveWindowsFixture::TearDown();
  }
  // The grid of Curve, shown (not modal: the test is its user).
  TCurveDataViewForm& Show(TCurve* Curve) {
    Grid = std::make_unique<TCurveDataViewForm>();
    Grid->SetEditCurve(Shown = Curve);
    Grid->AskCount = [this](TBtnRightDlg& Dialog) {
      AskedMax = Dialog.ValueSpe->maximum();
      Dialog.ValueSpe->setValue(Count);
      // Out of range: the message, the field back within; then OK.
      Dialog.CheckRange();
      return true;
    };
    Grid->show();
    QApplication::processEvents();
    return *Grid;
  }
  // Runs the action's step; whether the grid is idle again afterwards.
  bool Ran(QAction* Action) {
    Grid->UpdateActions();
    if (!Action->isEnabled()) return false;
    Action->trigger();
    return Settled();
  }
  bool Settled() {
    auto* service = dynamic_cast<TCurveService*>(Shown->CurveSrv());
    return StepUntil([&] { return Grid->Idle() && service->Provider().CurrentClient() == nullptr; });
  }
  void SelectRows(int First, int Last) {
    Grid->CurveDataSgr->clearSelection();
    Grid->CurveDataSgr->setRangeSelected(QTableWidgetSelectionRange(First, 1, Last, 1), true);
    Grid->UpdateActions();
  }

  std::unique_ptr<TCurveDataViewForm> Grid;
  TCurve* Shown = nullptr;
  int Count = 1;
  int AskedMax = -1;
};

TEST_F(CurveDataViewTest, AddingStopsAtTheLimitAndRemovalKeepsTwoSetpoints) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* curve = HelpCurve(*service, std::vector<std::int32_t>(16000, 7), 1.0);
  TCurveDataViewForm& grid = Show(curve);
  EXPECT_EQ(grid.CurveDataSgr->rowCount(), 16000);
  Count = 2;
  ASSERT_TRUE(Ran(grid.AddPointsAct));
  EXPECT_EQ(Messages.back(), "Value is too large. Max value is 1");
  EXPECT_EQ(curve->GetNoOfSetPoints(), 16001);
  EXPECT_EQ(curve->GetDataInt(16000), 0);
  EXPECT_EQ(grid.CurveDataSgr->rowCount(), 16001);
  Count = 1;
  ASSERT_TRUE(Ran(grid.InsertPointsAct));
  EXPECT_EQ(curve->GetNoOfSetPoints(), 16001);

  TCurve* small = HelpCurve(*service, {1, 2, 3, 4}, 1.0);
  Show(small);
  SelectRows(1, 3);
  EXPECT_FALSE(Grid->RemovePointsAct->isEnabled());
  SelectRows(1, 2);
  EXPECT_TRUE(Grid->RemovePointsAct->isEnabled());
  ASSERT_TRUE(Ran(Grid->RemovePointsAct));
  EXPECT_EQ(Raw(*small), (std::vector<std::int32_t>{1, 4}));
  // Inserted before the first selected row.
  SelectRows(1, 1);
  Count = 2;
  ASSERT_TRUE(Ran(Grid->InsertPointsAct));
  EXPECT_EQ(Raw(*small), (std::vector<std::int32_t>{1, 0, 0, 4}));
  KeepScreenshot(Grid.get(), "CurveDataGrid");
}

TEST_F(CurveDataViewTest, ATypedValueIsCommittedOnceAndAWizardCurveAsksFirst) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* curve = HelpCurve(*service, {10000, 20000, 30000}, 1.0);
  TCurveDataViewForm& grid = Show(curve);
  QTableWidget* table = grid.CurveDataSgr;
  EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Value [mm]");
  EXPECT_EQ(table->item(1, 1)->text(), "2");
  // The shown value: nothing to do.
  table->item(1, 1)->setText("2");
  EXPECT_TRUE(grid.Idle());
  table->item(1, 1)->setText("2.5");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(curve->GetDataInt(1), 25000);
  // No number: the message, the curve as it was.
  table->item(2, 1)->setText("abc");
  EXPECT_FALSE(Messages.empty());
  EXPECT_EQ(curve->GetDataInt(2), 30000);

  TCurve* sine = CreateSine(*service, "100");
  ASSERT_NE(sine, nullptr);
  const std::int32_t before = sine->GetDataInt(1);
  Show(sine);
  Answer = mrNo;
  Grid->CurveDataSgr->item(1, 1)->setText("9");
  ASSERT_TRUE(Settled());
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0],
            "This curve is calculated with the setpoint generation wizard 'Sine'.\rChanging values will delete the "
            "wizard infomations. Proceed anyway?");
  EXPECT_EQ(sine->GetDataInt(1), before);
  Answer = mrYes;
  Grid->CurveDataSgr->item(1, 1)->setText("9");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(sine->GetDataInt(1), 90000);
  EXPECT_TRUE(sine->GetIsManualType());
}

TEST_F(CurveDataViewTest, ExportAndImportCarryTheRawSetpoints) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  const std::vector<std::int32_t> raw{-15000, 0, 1, 25000, 1234560};
  TCurve* source = HelpCurve(*service, raw, 1.0);
  const std::string file = Path("export.csv");
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return AnsiToWide(file);
  });
  Show(source).ExportActExecute();
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "-1.5\r\n0\r\n0.0001\r\n2.5\r\n123.456\r\n");

  TCurve* target = HelpCurve(*service, {9, 9, 9}, 1.0);
  Show(target);
  const struct {
    const char* Kind;
    std::string Text;
    bool Taken;
  } cases[] = {
      {"one line", "1\r\n", false},
      {"an empty middle line", "1\r\n\r\n2\r\n", false},
      {"the export", text, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    WriteFile("import.csv", c.Text);
    OpenFile = Path("import.csv");
    Dialogs.clear();
    Messages.clear();
    ASSERT_TRUE(Ran(Grid->Import));
    EXPECT_EQ(Raw(*target), c.Taken ? raw : (std::vector<std::int32_t>{9, 9, 9}));
    EXPECT_EQ(Dialogs.empty() && Messages.empty(), c.Taken)
        << (Dialogs.empty() ? "" : Dialogs.back()) << (Messages.empty() ? "" : Messages.back());
  }
  EXPECT_EQ(Grid->CurveDataSgr->rowCount(), 5);
}

// A file whose values leave the drive's 32 bits, or that holds no number, changes nothing.
TEST_F(CurveDataViewTest, ValuesBeyondASetpointRefuseTheWholeFile) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurve* target = HelpCurve(*service, {9, 9, 9}, 1.0);
  Show(target);
  OpenFile = Path("import.csv");
  for (const TDamagedValues& c : DamagedValueFiles) {
    SCOPED_TRACE(c.Kind);
    WriteFile("import.csv", c.Text);
    Messages.clear();
    ASSERT_TRUE(Ran(Grid->Import));
    EXPECT_EQ(Raw(*target), (std::vector<std::int32_t>{9, 9, 9}));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages.back(), c.Message);
  }
  WriteFile("import.csv", ExtremeValues);
  ASSERT_TRUE(Ran(Grid->Import));
  EXPECT_EQ(Raw(*target), ExtremeSetpoints());
}

// The export of setpoints at the 32-bit limits and between, damaged one way at a time and
// imported into another curve: each variant is refused, the curve as it was, or gives the
// exported setpoints. The file carries no check: a line lost, doubled or cut off, or a
// digit changed to another or to a leading blank, is just another list of values; those
// variants are left out.
TEST_F(CurveDataViewTest, ADamagedValuesFileIsRefusedOrReadAsTheExport) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  const std::vector<std::int32_t> raw{INT32_MIN, -15000, 0, 1, 25000, INT32_MAX}, before{9, 9, 9};
  std::string saved;
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return AnsiToWide(saved);
  });
  saved = Path("export.csv");
  Show(HelpCurve(*service, raw, 1.0)).ExportActExecute();
  const std::string valid = FileText(saved);
  TCurve* target = HelpCurve(*service, before, 1.0);
  saved = Path("before.csv");
  Show(target).ExportActExecute();
  const std::vector<std::string> lines = test::SplitLines(valid);
  test::TDamageTally tally("curve values");
  for (const test::TDamage& damage : test::DamagedVariants(valid)) {
    const std::string& what = damage.What;
    std::size_t line = 0;
    // A blank for a number's first digit is a leading blank, which a number may have.
    const bool leading = std::sscanf(what.c_str(), "line %zu:", &line) == 1 && what.ends_with("to blank") &&
                         std::isdigit(static_cast<unsigned char>(lines[line - 1][0]));
    if (what.starts_with("cut") || what.ends_with("removed") || what.ends_with("doubled") ||
        test::DigitToDigitLine(damage) || leading)
      continue;
    SCOPED_TRACE(what);
    WriteFile("import.csv", damage.Text);
    OpenFile = Path("import.csv");
    Dialogs.clear();
    Messages.clear();
    ASSERT_TRUE(Ran(Grid->Import));
    const bool refused = !Dialogs.empty() || !Messages.empty();
    test::ExpectRefusedOrSame(refused, before, raw, Raw(*target));
    tally.Add(refused);
    if (HasFailure()) break;
    OpenFile = saved;
    if (!refused) ASSERT_TRUE(Ran(Grid->Import));
  }
}

}  // namespace
