// The curve creation wizard window offscreen on a drive logged in to drivesim: its pages
// and captions for new, edited and joined curves with a manual and a computing wizard;
// the proposal against the drive's limit; the setpoint warning; a curve of a type the
// drive leaves out; the value-entry dialog's range check.
#include <gtest/gtest.h>

#include "CurveWindowsFixture.h"
#include "Screenshots.h"
#include "platform/Exceptions.h"

namespace {

using namespace vt;

class WizardFormTest : public CurveWindowsFixture {};

QWidget* Page(const TWizardForm& Form) { return Form.PageControl->currentWidget(); }

TEST_F(WizardFormTest, PagesAndCaptionsFollowTheCurveAndItsWizard) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TWizardForm& form = Wizard();
  TCurve* manual = HelpCurve(*service, {0, 10, 20}, 1.0);
  // Pages lists the whole walk, the starting page included. A new curve starts on the type page,
  // so its settings page is Pages[1]; an edited or joined curve starts on the settings page,
  // Pages[0].
  const struct {
    const char* Kind;
    bool New, Join;
    const char* WizardCaption;
    std::vector<const char*> Pages;  // the page names as Next goes through them
    const char* Finish;              // the Next caption on the last page
  } cases[] = {
      {"new sine",
       true,
       false,
       "Sine",
       {"CurveTypeTbs", "WizardDataTbs", "WizardInfoTbs", "NoOfSetPointsTbs"},
       "Finish"},
      {"new manual", true, false, "Manual", {"CurveTypeTbs", "WizardDataTbs"}, "Finish"},
      {"edit manual", false, false, nullptr, {"WizardDataTbs"}, "Finish"},
      {"edit sine", false, false, "Sine", {"WizardDataTbs", "WizardInfoTbs", "NoOfSetPointsTbs"}, "Finish"},
      {"join", false, true, nullptr, {"WizardDataTbs", "NoOfSetPointsTbs"}, "Finish"},
  };
  // Made before the loop because CreateSine drives the same wizard window that the cases then set
  // up again.
  TCurve* sine = CreateSine(*service, "1000");
  ASSERT_NE(sine, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    // One window serves all the cases, so both flags are set anew before each InitWithCurve; a
    // value left from the row before would give the wrong pages.
    form.FIsNewCurve = c.New;
    form.FIsJoinCurve = c.Join;
    TCurve* curve = c.New ? nullptr : std::string(c.Kind) == "edit sine" ? sine : manual;
    form.InitWithCurve(curve, service->UnitService(), service->ModuleService(), service->ParameterService());
    if (c.New) {
      EXPECT_EQ(form.windowTitle(), "Curve Type Selection");
      EXPECT_FALSE(form.BackBtn->isEnabled());
      form.NextBtn->click();
      if (c.WizardCaption) {
        ASSERT_TRUE(ChooseWizard(form, c.WizardCaption));
      }
    }
    EXPECT_EQ(Page(form)->objectName(), c.Pages[c.New ? 1 : 0]);
    EXPECT_EQ(form.windowTitle(), "Curve Settings");
    // Back to the type page and another wizard only for a new curve.
    EXPECT_EQ(form.BackBtn->isEnabled(), c.New);
    EXPECT_EQ(form.WizardTypeCbo->isEnabled(), c.New);
    // The page checked above is already open, so the walk starts one further. "new sine" clicks
    // Next twice, for pages 2 and 3; "new manual" starts at 2 of 2, clicks nothing and must show
    // Finish at once.
    for (std::size_t page = c.New ? 2 : 1; page < c.Pages.size(); ++page) {
      EXPECT_EQ(form.NextBtn->text(), "Next >");
      form.NextBtn->click();
      EXPECT_EQ(Page(form)->objectName(), c.Pages[page]);
      EXPECT_TRUE(form.BackBtn->isEnabled());
    }
    EXPECT_EQ(form.NextBtn->text(), c.Finish);
    // Back is tried only where the loop has moved on from the settings page. "edit manual" must
    // stay out: it has one page, and the unsigned size() - 2 would wrap round.
    if (c.Pages.size() > 2 || c.Join) {
      form.BackBtn->click();
      EXPECT_EQ(Page(form)->objectName(), c.Pages[c.Pages.size() - 2]);
    }
  }
  EXPECT_EQ(Dialogs, std::vector<std::string>{});
}

TEST_F(WizardFormTest, ProposalFollowsTheDrivesLimitAndTheWarningTheDuration) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TSLDictionary* info = service->ModuleService()->CurveInfo();
  ASSERT_NE(info, nullptr);
  TWizardForm& form = Wizard();
  // With a limit of 501 the proposal is cut to 501; with 2001 the 1000 ms sine gets the 1001
  // points it asks for.
  for (const auto& [limit, proposal] : {std::pair{501, 501}, std::pair{2001, 1001}}) {
    info->SetIntWithName(u"ProposalCurveLength", limit);
    form.FIsNewCurve = true;
    form.FIsJoinCurve = false;
    form.InitWithCurve(nullptr, service->UnitService(), service->ModuleService(), service->ParameterService());
    form.NextBtn->click();
    ASSERT_TRUE(ChooseWizard(form, "Sine"));
    // Checked before the length is typed, so that "1000" surely means 1000 ms.
    EXPECT_EQ(form.FParUnitLabelList[0]->text(), "ms");
    form.FParEditList[0]->setText("1000");
    form.NextBtn->click();
    // A refused length would keep the window on the settings page; the last dialog's text then
    // tells why.
    ASSERT_EQ(Page(form), form.WizardInfoTbs) << (Dialogs.empty() ? "" : Dialogs.back());
    EXPECT_EQ(form.NoOfSetPointsProposalLbl->text(),
              QString("The proposed number of setpoints is %1.").arg(proposal));
    EXPECT_EQ(form.NoOfSetPointsEdt->value(), proposal);
  }
  KeepScreenshot(&form, "CurveWizardInfo");
  form.NextBtn->click();
  // The limit is still 2001 from the last pass, yet 1500 warns: the bound here is the 1001 points
  // of the duration. The order makes the warning come, go and come again. isHidden reads the
  // label's own state, where isVisible would also be false under a window not shown.
  for (const auto& [points, warned] : {std::pair{1002, true}, std::pair{1001, false}, std::pair{1500, true}}) {
    form.NoOfSetPointsEdt->setValue(points);
    EXPECT_EQ(!form.SetPointWarning->isHidden(), warned) << points;
  }
  KeepScreenshot(&form, "CurveWizardSetpoints");
}

TEST_F(WizardFormTest, ACurveTypeTheDriveLeavesOutCannotBeEdited) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TWizardForm& form = Wizard();
  // Master increments need a master source, which a drive without parameters lacks.
  TCurve* increments = HelpCurve(*service, {0, 1}, 1000, 1);
  form.FIsNewCurve = form.FIsJoinCurve = false;
  try {
    form.InitWithCurve(increments, service->UnitService(), service->ModuleService(), nullptr);
    // FAIL returns from the test, so the checks below run only after the expected exception.
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Curve type not supported by this drive!");
  }
  form.FIsNewCurve = true;
  form.InitWithCurve(nullptr, service->UnitService(), service->ModuleService(), nullptr);
  // For a new curve the missing master source is no error: the type is just left out of the list.
  EXPECT_EQ(form.CurveTypeCbo->count(), 1);
  // The sample drive has its master sources: both types.
  form.InitWithCurve(increments, service->UnitService(), service->ModuleService(), service->ParameterService());
  EXPECT_EQ(form.CurveTypeCbo->count(), 2);
  EXPECT_EQ(form.CurveTypeCbo->currentIndex(), 1);
  form.FIsNewCurve = true;
  form.InitWithCurve(nullptr, service->UnitService(), service->ModuleService(), service->ParameterService());
  form.show();
  KeepScreenshot(&form, "CurveWizardType");
  form.NextBtn->click();
  KeepScreenshot(&form, "CurveWizardSettings");
  form.hide();
}

TEST_F(WizardFormTest, TheValueDialogBringsATypedNumberBackIntoItsRange) {
  TBtnRightDlg dialog;
  // 10 is the upper bound and 0 the lower, as the messages below show.
  dialog.Init(1, 10, 0, "Input number of values", "How many points do you wish to add?");
  dialog.show();
  dialog.activateWindow();
  // Focus moves only in an active window, so the activation has to be processed before setFocus
  // can count.
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), "Input number of values");
  dialog.ValueSpe->setFocus();
  auto* edit = dialog.ValueSpe->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  // QLineEdit::setText passes by any validator, so a number out of range can get in.
  edit->setText("12");
  auto* ok = dialog.findChild<QPushButton*>("OKBtn");
  // Leaving the field sets off the check: one message, 12 brought down to 10, and the focus back
  // in the field.
  ok->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(Messages, std::vector<std::string>{"Value is too large. Max value is 10"});
  EXPECT_EQ(dialog.GetValue(), 10);
  EXPECT_TRUE(dialog.ValueSpe->hasFocus());
  edit->setText("-3");
  // Called directly this time, with no change of focus. It returns false for the typed -3 although
  // it has already put the value to 0.
  EXPECT_FALSE(dialog.CheckRange());
  EXPECT_EQ(Messages.back(), "Value is too small. Min value is 0");
  EXPECT_EQ(dialog.GetValue(), 0);
  KeepScreenshot(&dialog, "CurveValueDialog");
}

}  // namespace
