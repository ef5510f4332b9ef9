// The commander window's right panel, offscreen in process, on nodes of the device
// manager's tree with recording views: each entry keeps its view's context, each window
// its own pooled views, the window's string variables and actions reach the shown view,
// and the project's view lists the devices.
#include <QAction>
#include <QLayout>
#include <QPointer>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineDevicesFixture.h"
#include "RecordingViewFactory.h"
#include "StandInService.h"
#include "devices/Device.h"
#include "devices/EntryTree.h"
#include "devices/SiblingServices.h"
#include "devices/forms/ModelTreeWidget.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/commander/ProjectInfoForm.h"
#include "shell/forms/startup/MainForm.h"

using namespace vt;
using namespace vt::test;

namespace {

using Log = std::vector<std::string>;

// A control panel that knows its positions.
class TPanelStandIn : public TStandInService, public TPositionTexts {
 public:
  using TStandInService::TStandInService;
  AnsiString ActPosValueString() const override { return "12.5 mm"; }
  AnsiString DemPosValueString() const override { return "13 mm"; }
};

class CommanderViews : public OnlineDevicesTest {
 protected:
  void SetUp() override {
    OnlineDevicesTest::SetUp();
    TestApp();
    Form = std::make_unique<TMainForm>(u"/nonexistent/vorlixtalk", std::vector<std::string>{});
    TModelManager& model = DeviceManager()->ModelManager();
    model.BeginUpdate();
    X1 = Node(model.Root(), "X1", nullptr);
    X1->OnGetStrVar = [](const AnsiString& Name, AnsiString& Value) {
      if (Name == "DeviceSerial") Value = "4711";
    };
    Node(X1, "Parameters", &Parameters);
    Node(X1, "Variables", &Variables);
    X2 = Node(model.Root(), "X2", nullptr);
    Node(X2, "Parameters", &Parameters);
    Node(X2, "Curves", &Curves);
    model.EndOfUpdate();
  }
  void TearDown() override {
    for (QPointer<TTreeAppForm>& commander : Commanders) Close(commander);
    DeviceManager()->ModelManager().Root()->View = nullptr;
    Form.reset();
    OnlineDevicesTest::TearDown();
  }

  static TModelItem* Node(TModelItem* Parent, const char* Caption, TApplicationViewFactory* View) {
    TModelItem* node = DeviceManager()->ModelManager().NewItem();
    node->SetCaption(Caption);
    node->View = View;
    Parent->AddChild(node);
    return node;
  }
  TTreeAppForm* NewCommander() {
    auto* commander = new TTreeAppForm();
    commander->AddModel(&DeviceManager()->ModelManager());
    ++Form->NumberOfCommander;
    commander->show();
    Steps(4);
    Commanders.emplace_back(commander);
    return commander;
  }
  // Closes as the user does; the window frees itself.
  void Close(TTreeAppForm* Commander) {
    if (!Commander) return;
    Commander->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void Select(TTreeAppForm* Commander, const char* Path) {
    Commander->EntryManager()->SetPathStr(AnsiString("Project:\\\\") + Path);
  }
  static int Shown(const TApplicationView* View) { return static_cast<TCountContext*>(View->ViewCtx)->Shown; }
  static bool InBottomStrip(TTreeAppForm* Commander, QWidget* Control) {
    return Commander->BottomPanel->layout()->indexOf(Control) >= 0;
  }

  TRecordingFactory Parameters{1}, Variables{11}, Curves{21};
  std::unique_ptr<TMainForm> Form;
  TModelItem* X1 = nullptr;
  TModelItem* X2 = nullptr;
  std::vector<QPointer<TTreeAppForm>> Commanders;
};

TEST_F(CommanderViews, EachEntryKeepsItsContextWhileOthersAreShown) {
  TTreeAppForm* commander = NewCommander();
  Select(commander, "X1\\Parameters");
  EXPECT_EQ(Parameters.TakeLog(), (Log{"1:vaCreate", "1:vaInit", "1:vaShow"}));
  TApplicationView* view = commander->CurrentView();
  ASSERT_NE(view, nullptr);
  const TViewContext* context = view->ViewCtx;
  EXPECT_EQ(view->Panel()->parentWidget(), commander->Panel);
  EXPECT_FALSE(commander->Panel->isHidden());
  // The view's status bar has the bottom strip to itself.
  EXPECT_TRUE(InBottomStrip(commander, view->StatusBar()));
  EXPECT_FALSE(InBottomStrip(commander, commander->StatusBar1));

  Select(commander, "X1\\Variables");
  EXPECT_EQ(Parameters.TakeLog(), (Log{"1:vaHide", "1:vaDone"}));
  EXPECT_EQ(Variables.TakeLog(), (Log{"11:vaCreate", "11:vaInit", "11:vaShow"}));

  // Back to the parameters: the same view object, with the context the entry kept.
  Select(commander, "X1\\Parameters");
  EXPECT_EQ(Parameters.TakeLog(), (Log{"1:vaInit", "1:vaShow"}));
  EXPECT_EQ(commander->CurrentView(), view);
  EXPECT_EQ(view->ViewCtx, context);
  EXPECT_EQ(Shown(view), 2);

  // Another entry of the same kind: the same view, that entry's own (new) context.
  Select(commander, "X2\\Parameters");
  EXPECT_EQ(commander->CurrentView(), view);
  EXPECT_NE(view->ViewCtx, context);
  EXPECT_EQ(Shown(view), 1);

  // An entry without a view: the panel hides, the panels go home, the window's bar is back.
  Select(commander, "X2");
  EXPECT_EQ(commander->CurrentView(), nullptr);
  EXPECT_TRUE(commander->Panel->isHidden());
  EXPECT_NE(view->Panel()->parentWidget(), commander->Panel);
  EXPECT_TRUE(InBottomStrip(commander, commander->StatusBar1));
  EXPECT_EQ(Parameters.Made, 1);
}

TEST_F(CommanderViews, EachCommanderHasItsOwnPooledViewsAndDestroysOnlyThose) {
  TTreeAppForm* first = NewCommander();
  TTreeAppForm* second = NewCommander();
  Select(first, "X1\\Parameters");
  Select(second, "X1\\Parameters");
  EXPECT_NE(first->CurrentView(), second->CurrentView());
  Select(first, "X1\\Variables");
  Parameters.TakeLog();
  Variables.TakeLog();

  Close(first);
  EXPECT_EQ(Variables.TakeLog(), (Log{"11:vaHide", "11:vaDone", "11:vaDestroy"}));
  EXPECT_EQ(Parameters.TakeLog(), Log{"1:vaDestroy"});
  // The other window goes on with its own views.
  Select(second, "X1\\Variables");
  Select(second, "X1\\Parameters");
  EXPECT_EQ(Parameters.TakeLog(), (Log{"2:vaHide", "2:vaDone", "2:vaInit", "2:vaShow"}));
  EXPECT_EQ(Variables.TakeLog(), (Log{"12:vaCreate", "12:vaInit", "12:vaShow", "12:vaHide", "12:vaDone"}));
}

TEST_F(CommanderViews, ANodeThatGoesWhileShownTakesItsViewAlong) {
  TTreeAppForm* commander = NewCommander();
  Select(commander, "X2\\Curves");
  Curves.TakeLog();
  TModelManager& model = DeviceManager()->ModelManager();
  model.BeginUpdate();
  model.Root()->RemoveChild(X2);
  X2->Release();
  model.EndOfUpdate();
  Steps(4);
  EXPECT_EQ(Curves.TakeLog(), (Log{"21:vaHide", "21:vaDone"}));
  EXPECT_EQ(commander->CurrentView(), nullptr);
  // No entry of that kind is left, yet closing still empties that factory's pool.
  Close(commander);
  EXPECT_EQ(Curves.TakeLog(), Log{"21:vaDestroy"});
}

TEST_F(CommanderViews, TheShownViewReadsTheWindowsVariablesAndClaimsItsActions) {
  TTreeAppForm* commander = NewCommander();
  commander->AppVarDict->DefineObject(u"PortName", MakeRef<TSLString>(u"ETH").get());
  Select(commander, "X1\\Parameters");
  TApplicationView* view = commander->CurrentView();
  // The window's own variable, else the entry's node's (from its parent), else empty.
  EXPECT_EQ(view->GetStrVar("PortName"), "ETH");
  EXPECT_EQ(view->GetStrVar("DeviceSerial"), "4711");
  EXPECT_EQ(view->GetStrVar("Nothing"), "");

  std::vector<std::string> executed;
  view->OnActionUpdate = [](QAction* Action, bool& Handled) {
    if (Action->objectName() != "FilePrint") return;
    Action->setEnabled(true);
    Handled = true;
  };
  view->OnActionExecute = [&](QAction* Action, bool& Handled) {
    executed.push_back(Action->objectName().toStdString());
    Handled = Action->objectName() == "FilePrint";
  };
  commander->ActionListUpdate();
  // A command the window has none for yet is the view's.
  QAction* print = commander->Action("FilePrint");
  ASSERT_TRUE(print->isEnabled());
  // The tag by which the views know the window's print.
  EXPECT_EQ(ActionTag(print), PrintActionTag);
  print->trigger();
  // An unclaimed one runs the window's own command: the tree hides.
  commander->Action("ToolButton1")->trigger();
  EXPECT_EQ(executed, (std::vector<std::string>{"FilePrint", "ToolButton1"}));
  EXPECT_TRUE(commander->LeftPanel->isHidden());
}

// Collapse All closes the selected node and every level below it, so that it opens again
// one level deep; the tree button says what a click does.
TEST_F(CommanderViews, CollapseAllClosesEveryLevelAndTheTreeButtonSaysWhatItDoes) {
  TModelManager& model = DeviceManager()->ModelManager();
  model.BeginUpdate();
  Node(X1->GetChild(0), "Motion", nullptr);
  model.EndOfUpdate();
  TTreeAppForm* commander = NewCommander();
  Select(commander, "X1");
  QTreeWidgetItem* x1 = commander->MainTreeView->currentItem();
  ASSERT_NE(x1, nullptr);
  commander->ActionListUpdate();
  commander->Action("ExpandAllAct")->trigger();
  QTreeWidgetItem* parameters = x1->child(0);
  ASSERT_NE(parameters, nullptr);
  EXPECT_TRUE(x1->isExpanded() && parameters->isExpanded());
  commander->ActionListUpdate();
  commander->Action("CollapseAllAct")->trigger();
  EXPECT_FALSE(x1->isExpanded());
  EXPECT_FALSE(parameters->isExpanded());
  x1->setExpanded(true);  // opened again by the user: one level only
  EXPECT_FALSE(parameters->isExpanded());

  QAction* tree = commander->Action("ToolButton1");
  EXPECT_EQ(tree->text().toStdString(), "Hide Tree");
  tree->trigger();
  EXPECT_TRUE(commander->LeftPanel->isHidden());
  EXPECT_EQ(tree->text().toStdString(), "Show Tree");
  EXPECT_EQ(tree->toolTip().toStdString(), "Show Tree");
  tree->trigger();
  EXPECT_FALSE(commander->LeftPanel->isHidden());
  EXPECT_EQ(tree->text().toStdString(), "Hide Tree");
  EXPECT_EQ(tree->toolTip().toStdString(), "Hide Tree");
}

TEST_F(CommanderViews, TheProjectViewListsTheDevicesWithTheirPositions) {
  TProjectInfoFormFactory projectView;
  DeviceManager()->ModelManager().Root()->View = &projectView;
  DeviceManager()->RegisterServiceClass("PanelStandIn", [](TDevice* Owner, TSLDictionary* Dict) {
    return std::make_unique<TPanelStandIn>(Owner, Dict);
  });
  TDevice* box = DeviceManager()->CreateDevice("BOX1", "VorlixOnline");
  box->CreateService("ControlPanelService", NamedSettings(u"PanelStandIn").get());

  TTreeAppForm* commander = NewCommander();
  Select(commander, "");
  auto* list = commander->Panel->findChild<QTreeWidget*>("ListView");
  ASSERT_NE(list, nullptr);
  const auto rows = [&] {
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = list->topLevelItem(i);
      texts.push_back((row->text(0) + "|" + row->text(1) + "|" + row->text(2)).toStdString());
      EXPECT_EQ(row->data(0, Qt::UserRole).toInt(), 121);
    }
    return texts;
  };
  const std::string first = box->GetModelCaption() + "|12.5 mm|13 mm";
  EXPECT_EQ(rows(), std::vector<std::string>{first});


  // A new device joins at the manager's next news; one without a control panel has no
  // positions.
  TDevice* other = DeviceManager()->CreateDevice("BOX2", "VorlixOnline");
  { TUpdateBracket news(&DeviceManager()->DevManProvider()); }
  EXPECT_TRUE(StepUntil([&] { return list->topLevelItemCount() == 2; }));
  EXPECT_EQ(rows(), (std::vector<std::string>{first, other->GetModelCaption() + "||"}));
  Form->Settings.ExitProgramWarning = 0;  // closes without the question
  Close(commander);
}

}  // namespace
