// The curve list view's way to the curve windows, offscreen on a drive logged in to
// drivesim: "&New" of its pop-up menu to the wizard, a new curve edited, joined and shown
// in the graph, which lets go of a curve as it is deleted or uploaded away.
#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "CurveWindowsFixture.h"
#include "Screenshots.h"
#include "curves/forms/CurveViewForm.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "ui/ImageList.h"

namespace {

using namespace vt;

class CurveListEditingTest : public CurveWindowsFixture {
 protected:
  void TearDown() override {
    PopupShown() = [](QMenu&) {};
    Form.reset();
    CurveWindowsFixture::TearDown();
  }
  TCurveListViewForm& Show(TCurveService* Service) {
    Form = std::make_unique<TCurveListViewForm>();
    Form->Bind(Shown = Service);
    Form->show();
    Form->activateWindow();
    QApplication::processEvents();
    return *Form;
  }
  bool Settled(const std::function<bool()>& Done = [] { return true; }) {
    const TServiceProvider& provider = Shown->Provider();
    return StepUntil([&] {
      return Done() && Form->Idle() && provider.Status() == psIdle && !provider.UpdateRequest() &&
             provider.CurrentClient() == nullptr;
    });
  }
  static void Select(QTreeWidget* List, std::initializer_list<int> Rows) {
    // The view's window again active after a modal one closed.
    List->window()->activateWindow();
    QApplication::processEvents();
    List->setFocus();
    List->clearSelection();
    for (int row : Rows) List->topLevelItem(row)->setSelected(true);
  }

  std::unique_ptr<TCurveListViewForm> Form;
  TCurveService* Shown = nullptr;
};

TEST_F(CurveListEditingTest, NewFromThePopupEditAndJoinReachTheWizard) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurveListViewForm& form = Show(service);
  // The pop-up's "&New" holds the creation.
  QAction* create = nullptr;
  PopupShown() = [&](QMenu& Popup) {
    auto* menu = Popup.findChild<QMenu*>("NewMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&New");
    create = menu->actions().value(0);
    QTimer::singleShot(0, &Popup, [&Popup] { Popup.close(); });
  };
  emit form.HelpCurveView->customContextMenuRequested(QPoint(5, 5));
  ASSERT_EQ(create, form.CreateCurveAct);
  ASSERT_TRUE(create->isEnabled());
  OnModal([&](QWidget&) {
    TWizardForm& wizard = Wizard();
    wizard.NextBtn->click();
    ChooseWizard(wizard, "Sine");
    wizard.FParEditList[0]->setText("1000");
    ClickThrough(wizard);
  });
  create->trigger();
  ASSERT_TRUE(Settled([&] { return service->GetNumberOfHelpCurves() == 1; }));
  ASSERT_EQ(form.HelpCurveView->topLevelItemCount(), 1);
  EXPECT_EQ(form.HelpCurveView->topLevelItem(0)->text(3), "Sine");
  EXPECT_EQ(form.HelpCurveView->topLevelItem(0)->text(5), "256");

  // Its properties, through the one selected row.
  Select(form.HelpCurveView, {0});
  form.UpdateActions();
  ASSERT_TRUE(form.EditProperties->isEnabled());
  OnModal([&](QWidget&) {
    Wizard().CurveNameEdt->setText("Stroke A");
    ClickThrough(Wizard());
  });
  form.EditProperties->trigger();
  ASSERT_TRUE(Settled([&] { return form.HelpCurveView->topLevelItem(0)->text(0) == "Stroke A"; }));

  // A join needs two rows.
  form.UpdateActions();
  EXPECT_FALSE(form.JoinCurves->isEnabled());
  Select(form.DownloadCurveView, {0});
  form.UpdateActions();
  form.MoveSelUp->trigger();
  ASSERT_TRUE(Settled([&] { return service->GetNumberOfHelpCurves() == 2; }));
  Select(form.HelpCurveView, {0, 1});
  form.UpdateActions();
  ASSERT_TRUE(form.JoinCurves->isEnabled());
  Answer = mrNo;
  OnModal([&](QWidget&) { ClickThrough(Wizard()); });
  form.JoinCurves->trigger();
  ASSERT_TRUE(Settled([&] { return service->GetNumberOfHelpCurves() == 3; }));
  EXPECT_EQ(form.HelpCurveView->topLevelItem(2)->text(0), "Joined Curve");
  KeepScreenshot(&form, "CurveListEdited");
}

TEST_F(CurveListEditingTest, TheGraphShowsTheSelectedCurveAndLetsGoOfItsDeletedOrUploadedCurve) {
  drivesim::TDriveSim sim({"--udp4"});
  TCurveService* service = Curves(Login(sim, usMetric));
  TCurveListViewForm& form = Show(service);
  TCurveViewForm& graph = *CurveViewForm();
  Select(form.DownloadCurveView, {1});
  form.UpdateActions();
  form.Select->trigger();
  EXPECT_TRUE(graph.isVisible());
  EXPECT_EQ(graph.Curve(), service->GetDownloadCurveAtIndex(1));
  Select(form.DownloadCurveView, {0});
  EXPECT_EQ(graph.Curve(), service->GetDownloadCurveAtIndex(0));
  KeepScreenshot(&graph, "CurveGraphOfList");

  // An upload replaces the download curves: the graph keeps none of them.
  Answer = mrYes;
  form.Upload->trigger();
  ASSERT_TRUE(Settled([&] { return service->GetReady() && service->GetNumberOfDownloadCurves() == 2; }));
  EXPECT_EQ(graph.Curve(), nullptr);

  // Copied up, shown, deleted: gone from the graph too.
  Select(form.DownloadCurveView, {0});
  form.UpdateActions();
  form.MoveSelUp->trigger();
  ASSERT_TRUE(Settled([&] { return service->GetNumberOfHelpCurves() == 1; }));
  Select(form.HelpCurveView, {0});
  form.UpdateActions();
  form.Select->trigger();
  ASSERT_EQ(graph.Curve(), service->GetHelpCurveAtIndex(0));
  form.UpdateActions();
  form.Delete->trigger();
  ASSERT_TRUE(Settled([&] { return service->GetNumberOfHelpCurves() == 0; }));
  EXPECT_EQ(graph.Curve(), nullptr);
  graph.hide();
}

}  // namespace
