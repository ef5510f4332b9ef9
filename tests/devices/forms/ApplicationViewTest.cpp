// Application views in a stand-in commander window (offscreen): the actions in the order a
// selection drives them, one pooled view per window, the panels lent and given back, the
// contexts kept in the entries, and the redefinition errors.
#include <gtest/gtest.h>

#include <QStatusBar>

#include <string>
#include <vector>

#include "RecordingViewFactory.h"
#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "ViewHostWindow.h"
#include "devices/forms/ApplicationView.h"
#include "ui/ImageList.h"

using namespace vt;

namespace {

// Selecting entries in a host window's tree makes the recording factory create, show, hide and
// release views, and each action lands in Factory.Log as text with the view's number in front. The
// model has two entries whose View is the factory, X1 and X2, and one without, Plain, so the tests
// can move between reuse of a view and no view at all. TakeLog empties the log as it reads it, so
// each expectation covers just the actions since the last call.
class ApplicationViews : public RuntimeTest {
 protected:
  void SetUp() override {
    TestApp();
    RuntimeTest::SetUp();
    Model = std::make_unique<TModelManager>(std::make_unique<TImageList>());
    Model->Root()->SetCaption("Project");
    Model->BeginUpdate();
    for (const char* name : {"X1", "X2"}) {
      TModelItem* node = Model->NewItem();
      node->SetCaption(name);
      node->View = &Factory;
      Model->Root()->AddChild(node);
    }
    TModelItem* plain = Model->NewItem();
    plain->SetCaption("Plain");
    Model->Root()->AddChild(plain);
    Model->EndOfUpdate();
  }
  // The windows go first, since they were built on a pointer to the model, and the model goes
  // before the runtime.
  void TearDown() override {
    Hosts.clear();
    Model.reset();
    RuntimeTest::TearDown();
  }
  // Hosts owns the window. The returned pointer stays valid when more windows are added, because
  // the vector moves only the unique_ptrs.
  TViewHostWindow* NewHost() {
    Hosts.push_back(std::make_unique<TViewHostWindow>(Model.get()));
    Steps(4);
    return Hosts.back().get();
  }
  std::vector<std::string> TakeLog() { return std::exchange(Factory.Log, {}); }
  // Needs a selected node in the tree; there is no check for none.
  static TEntryItem* Selected(TViewHostWindow* Host) { return Host->Tree->Selected()->Data(); }

  // Declared first and so destroyed last: the nodes hold its address, and views log to it while
  // windows close.
  TRecordingFactory Factory;
  std::unique_ptr<TModelManager> Model;
  std::vector<std::unique_ptr<TViewHostWindow>> Hosts;
};

TEST_F(ApplicationViews, SelectionDrivesTheActionsAndLendsThePanels) {
  TViewHostWindow* host = NewHost();
  host->Select("Project:\\\\X1");
  // The first selection makes the view, so only here does vaCreate come before vaInit and vaShow.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:vaCreate", "1:vaInit", "1:vaShow"}));
  TApplicationView* view = host->CurrentView;
  ASSERT_NE(view, nullptr);
  QWidget* form = host->FormList.at(0).get();
  EXPECT_EQ(view->Panel()->parentWidget(), host->ContentPanel);
  EXPECT_EQ(view->StatusBar()->parentWidget(), host->BottomPanel);
  EXPECT_TRUE(host->ContentPanel->layout()->indexOf(view->Panel()) >= 0);
  EXPECT_FALSE(view->Panel()->isHidden());
  EXPECT_TRUE(host->OwnStatusBar->isHidden());
  EXPECT_EQ(view->Entry(), Selected(host));
  EXPECT_EQ(view->Model()->Caption(), "X1");

  // Another entry of the same kind: the same view object, shown again.
  host->Select("Project:\\\\X2");
  // The old entry is finished with vaHide and vaDone before the new one is begun.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:vaHide", "1:vaDone", "1:vaInit", "1:vaShow"}));
  EXPECT_EQ(host->CurrentView, view);
  EXPECT_EQ(view->Model()->Caption(), "X2");

  // An entry without a view: the panels go home hidden, the window's own bar comes back.
  host->Select("Project:\\\\Plain");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:vaHide", "1:vaDone"}));
  EXPECT_EQ(view->Panel()->parentWidget(), form);
  EXPECT_EQ(view->StatusBar()->parentWidget(), form);
  EXPECT_TRUE(form->layout()->indexOf(view->Panel()) >= 0);
  EXPECT_TRUE(view->Panel()->isHidden());
  EXPECT_FALSE(host->OwnStatusBar->isHidden());
  EXPECT_TRUE(host->ContentPanel->isHidden());
  EXPECT_EQ(view->Entry(), nullptr);

  // Each entry keeps the context its view made: X1 was shown once, and now twice.
  host->Select("Project:\\\\X1");
  // Drops the actions of this selection, so that the next check sees only those of ShowEntry.
  TakeLog();
  EXPECT_EQ(static_cast<TCountContext*>(view->ViewCtx)->Shown, 2);
  // The same entry once more.
  host->ShowEntry(Selected(host));
  // The host does not skip an entry that is already shown: it goes through the full cycle, which
  // raises the count to 3.
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:vaHide", "1:vaDone", "1:vaInit", "1:vaShow"}));
  EXPECT_EQ(static_cast<TCountContext*>(view->ViewCtx)->Shown, 3);
  EXPECT_EQ(Factory.Made, 1);
}

TEST_F(ApplicationViews, EachWindowHasItsOwnPooledView) {
  TViewHostWindow* first = NewHost();
  TViewHostWindow* second = NewHost();
  first->Select("Project:\\\\X1");
  second->Select("Project:\\\\X1");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:vaCreate", "1:vaInit", "1:vaShow", "2:vaCreate", "2:vaInit",
                                                 "2:vaShow"}));
  EXPECT_NE(first->CurrentView, second->CurrentView);
  // Closing one window: its view is hidden, released and destroyed; the other's stays.
  first->Close();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"1:vaHide", "1:vaDone", "1:vaDestroy"}));
  // The second window's view must still work after the first window has closed.
  second->Select("Project:\\\\X2");
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"2:vaHide", "2:vaDone", "2:vaInit", "2:vaShow"}));
  EXPECT_EQ(Factory.Made, 2);
}

TEST_F(ApplicationViews, RepeatedShowOrHideSendsNothing) {
  TViewHostWindow* host = NewHost();
  host->Select("Project:\\\\X1");
  TakeLog();
  TApplicationView* view = host->CurrentView;
  // Called on the view itself, past the host: it is already shown with this entry, so nothing is
  // sent.
  view->ShowView(Selected(host), host->ContentPanel, host->ContentPanel, host->TopPanel, host->BottomPanel, {});
  EXPECT_TRUE(TakeLog().empty());
  view->HideView();
  view->HideView();
  // HideView alone sends no vaDone, and the second call finds the view already hidden.
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"1:vaHide"});
}

TEST_F(ApplicationViews, StringVariablesOnlyWhileShown) {
  TViewHostWindow* host = NewHost();
  host->Vars["PortName"] = "ETH";
  host->Select("Project:\\\\X1");
  TApplicationView* view = host->CurrentView;
  EXPECT_EQ(view->GetStrVar("PortName"), "ETH");
  host->Select("Project:\\\\Plain");
  // The host still holds PortName; the view no longer asks it once it is hidden.
  EXPECT_EQ(view->GetStrVar("PortName"), "");
}

TEST_F(ApplicationViews, ControlsAreLentOnceAndTheBaseFactoryMakesNone) {
  TApplicationView view(&Factory);
  QWidget form;
  auto* panel = new QWidget(&form);
  view.SetPanel(panel);
  view.SetPanel2(new QWidget(&form));
  view.SetStatusBar(new QStatusBar(&form));
  // The refused widgets are children of form and are deleted with it; the view keeps the first
  // panel.
  EXPECT_THROW_MSG(view.SetPanel(new QWidget(&form)), "panel redefinition not allowed");
  EXPECT_THROW_MSG(view.SetPanel2(new QWidget(&form)), "Panel2 redefinition not allowed");
  EXPECT_THROW_MSG(view.SetStatusBar(new QStatusBar(&form)), "Status bar redefinition not allowed");
  EXPECT_EQ(view.Panel(), panel);
  EXPECT_TRUE(panel->isHidden());

  TApplicationViewFactory base;
  TFormList forms;
  // The base factory can be constructed, but creating a view needs a derived class.
  EXPECT_THROW_MSG(base.CreateView(&form, forms), "Abstract Error");
}

}  // namespace
