// The recordings list offscreen, found by object name, on the "Oscilloscopes" entry of a
// drive logged in to drivesim over loopback UDP: adding, removing, duplicating, renaming
// and comparing recordings through the tool bar, the name and time difference dialogs,
// the slow second click and the double click; the graph window's and the commander
// tree's rename share the name dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "devices/ModelTree.h"
#include "devices/forms/PropertyInspector.h"
#include "oscilloscope/ChannelData.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/forms/OsciItemsView.h"
#include "oscilloscope/forms/SetNameDialog.h"
#include "oscilloscope/forms/TimeDifferenceDialog.h"

namespace {

using namespace vt;

class RecordingsList : public GraphViewFixture {
 protected:
  // The drive logged in, its recordings list shown.
  TOsciItemsViewForm* ShowList(const drivesim::TDriveSim& Sim) {
    TDevice* device = LoginDevice(Udp4Link(Sim));
    Show(device, "Default");
    Host->Select("Project:\\\\" + device->GetDevicePath() + "\\Oscilloscopes");
    for (const auto& form : Host->FormList)
      if (auto* view = dynamic_cast<TOsciItemsViewForm*>(form.get())) return View = view;
    return nullptr;
  }
  QTreeWidget* List() const { return Find<QTreeWidget>("ListView"); }
  // The rows as "name|date|comment".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = List()->topLevelItem(i);
      rows.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
    }
    return rows;
  }
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < List()->topLevelItemCount(); ++i)
      names.push_back(List()->topLevelItem(i)->text(0).toStdString());
    return names;
  }
  void SelectRows(std::initializer_list<int> Rows) {
    List()->clearSelection();
    for (const int row : Rows) List()->topLevelItem(row)->setSelected(true);
    List()->setCurrentItem(List()->topLevelItem(*Rows.begin()), 0, QItemSelectionModel::NoUpdate);
    QApplication::processEvents();
    View->UpdateActions();  // as the idle loop does
  }
  // Clicks the tool button and steps until the window is ready again.
  void Click(const char* Button) {
    View->UpdateActions();
    QToolButton* button = Find<QToolButton>(Button);
    ASSERT_TRUE(button->isEnabled()) << Button;
    button->click();
    // The list follows the provider's update pass, which waits while the provider serves a job.
    ASSERT_TRUE(StepUntil([&] {
      return View->ActionRequest == TOsciItemsViewForm::arNone && !Service->Provider().UpdateRequest();
    }));
    Steps(4);
    QApplication::processEvents();
  }
  static void NameDialog(const QString& Name, const QString& Comment) {
    WhenModal([Name, Comment](QWidget* Dialog) {
      auto* dialog = dynamic_cast<TSetNameDlg*>(Dialog);
      ASSERT_NE(dialog, nullptr);
      if (!Name.isNull()) dialog->NameEdt->setText(Name);
      if (!Comment.isNull()) dialog->CommentMemo->setPlainText(Comment);
      dialog->OKBtn->click();
    });
  }
  // A recording that waits for a trigger the drive never reaches.
  TOsciClient* WaitingRecording() {
    const TRef<TSLObject> dict(StorageManager->DecodeStringToObject(
        "[D /GeneralSettings [D /RecTime 0.1 /AcqMode 'SingleShot' /NrOfSamples 100 /TrigCond 'TrigA'"
        " /Channels [A [D /ChannelOn #1 /DirName '70005' /VarName '6304' ] ] /Triggers [A [D /TriggerOn #1"
        " /DirName '70001' /VarName '5637' /TrigEvent 16 /Level 1.0E12 ] ] ] ]"));
    TUpdateBracket<TServiceProvider> bracket(&Service->Provider());
    return Service->AddClient("Waiting", CheckedCast<TSLNamedCollection>(dict.get()), false);
  }

  TOsciItemsViewForm* View = nullptr;
};

// The list shows each recording with its date and its comment on one line; an add takes
// the name dialog's texts as they were left, made unique, an empty name "Untitled".
TEST_F(RecordingsList, AddAndDuplicateFromTheToolBar) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciItemsViewForm* view = ShowList(sim);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Default", "Temperature"}));
  EXPECT_FALSE(Find<QToolButton>("ToolButton2")->isEnabled());  // nothing selected

  NameDialog("Run", "first line\r\nsecond line");
  Click("ToolButton1");
  NameDialog(QString(), QString());  // unchanged
  Click("ToolButton1");
  NameDialog("", "");
  Click("ToolButton1");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Default", "Temperature", "Run", "Run (2)", "Untitled"}));
  EXPECT_EQ(Rows()[2], "Run||first line  second line");
  EXPECT_EQ(Service->GetClient(2)->FComment, "first line\r\nsecond line");

  // Cancelled: nothing added, the window ready again.
  WhenModal([](QWidget* Dialog) { dynamic_cast<TSetNameDlg*>(Dialog)->CancelBtn->click(); });
  Click("ToolButton1");
  EXPECT_EQ(List()->topLevelItemCount(), 5);

  SelectRows({2});
  Click("ToolButton3");
  SelectRows({2});
  Click("ToolButton3");
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Default", "Temperature", "Run", "Run (2)", "Untitled", "Run_copy",
                                                  "Run_copy (2)"}));
  EXPECT_EQ(Service->GetClient(5)->FComment, "first line\r\nsecond line");
  // Duplicate and rename take exactly one row.
  SelectRows({0, 1});
  EXPECT_FALSE(Find<QToolButton>("ToolButton3")->isEnabled());
  EXPECT_FALSE(Find<QToolButton>("ToolButton4")->isEnabled());
  Steps(6);  // the tree's mirror follows
  KeepScreenshot(Host.get(), "osci-recordings-list");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A recording being recorded stays, with one message for it; the others selected go (by
// the commander's Delete, which the list takes).
TEST_F(RecordingsList, ARunningRecordingIsNotRemoved) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciItemsViewForm* view = ShowList(sim);
  ASSERT_NE(view, nullptr);
  TOsciClient* waiting = WaitingRecording();
  ASSERT_NE(waiting, nullptr);
  waiting->Start();
  ASSERT_TRUE(StepUntil(
      [&] { return waiting->IsCurrentClient() && Service->GetWorkState() == TOsciService::wsWaitEndOfSamp; }));
  Steps(4);
  QApplication::processEvents();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Default", "Temperature", "Waiting"}));
  SelectRows({0, 1, 2});
  // The commander's Delete, which the list takes.
  QAction remove;
  remove.setObjectName("EditDelete");
  bool handled = false;
  View->AppView->ActionUpdate(&remove, handled);
  ASSERT_TRUE(handled && remove.isEnabled());
  View->AppView->ActionExecute(&remove, handled);
  ASSERT_TRUE(StepUntil([&] { return View->ActionRequest == TOsciItemsViewForm::arNone; }));
  Steps(4);
  QApplication::processEvents();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Waiting"}));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"A running recording cannot be removed."}));
  waiting->Abort();
  ASSERT_TRUE(StepUntil([&] { return waiting->ClientState == csReady && !waiting->IsCurrentClient(); }));
}

// A second click on the selected row renames it after the double-click time; a double
// click opens the recording's graph instead.
TEST_F(RecordingsList, SlowSecondClickRenamesDoubleClickOpensTheGraph) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciItemsViewForm* view = ShowList(sim);
  ASSERT_NE(view, nullptr);
  QTreeWidget* list = List();
  const QPoint row = list->visualItemRect(list->topLevelItem(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
  EXPECT_FALSE(view->EditFlag);
  NameDialog("Temp", "a\r\nb");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);
  EXPECT_TRUE(view->EditFlag);
  ASSERT_TRUE(StepUntil([&] {
    QApplication::processEvents();
    return Service->GetClient(1)->FName == "Temp";
  }));
  EXPECT_EQ(Service->GetClient(1)->FComment, "a\r\nb");
  ASSERT_TRUE(StepUntil([&] {
    QApplication::processEvents();
    return RowNames() == std::vector<std::string>{"Default", "Temp"};
  }));
  // The properties dialog shows the comment's lines.
  QString shown;
  WhenModal([&](QWidget* Dialog) {
    auto* dialog = dynamic_cast<TSetNameDlg*>(Dialog);
    shown = dialog->NameEdt->text() + "/" + dialog->CommentMemo->toPlainText();
    dialog->CancelBtn->click();
  });
  SelectRows({1});
  Click("ToolButton4");
  EXPECT_EQ(shown, "Temp/a\nb");

  const QPoint first = list->visualItemRect(list->topLevelItem(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
  QApplication::processEvents();
  EXPECT_FALSE(view->EditFlag);
  auto* graph = dynamic_cast<TOsciGraphView*>(Host->FormList.back().get());
  ASSERT_NE(Host->CurrentView, nullptr);
  EXPECT_EQ(Host->Entries->GetPathStr(),
            "Project:\\\\" + Service->Device()->GetDevicePath() + "\\Oscilloscopes\\Default");
  (void)graph;
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// Two recordings of an 8-channel drive compare: the time difference dialog refuses a
// comma and stays open with its text selected; 2.5 ms shifts the second one's channels,
// now 5 to 8, 0.0025 s earlier.
TEST_F(RecordingsList, CompareTwoRecordingsWithATimeDifference) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciItemsViewForm* view = ShowList(sim);
  ASSERT_NE(view, nullptr);
  SelectRows({0});
  EXPECT_FALSE(Find<QToolButton>("ToolButton6")->isEnabled());
  SelectRows({0, 1});
  EXPECT_TRUE(Find<QToolButton>("ToolButton6")->isEnabled());
  SelectRows({0, 1});
  bool stayed = false;
  QString selected;
  WhenModal([&](QWidget* Dialog) {
    auto* dialog = dynamic_cast<TTimeDifDlgForm*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    KeepScreenshot(dialog, "osci-time-difference");
    dialog->DeltatimeEdit->setText("2,5");
    dialog->TimeDifOk->click();
    stayed = dialog->isVisible();
    selected = dialog->DeltatimeEdit->selectedText();
    dialog->TimeDifOk->click();  // refused again
    dialog->DeltatimeEdit->setText("2.5");
    dialog->TimeDifOk->click();
  });
  Click("ToolButton6");
  EXPECT_TRUE(stayed);
  EXPECT_EQ(selected, "2,5");
  EXPECT_EQ(Boxes, (std::vector<std::string>{"This is not a correct Value", "This is not a correct Value"}));
  // The list shows the comparison once the service's request has run.
  ASSERT_TRUE(StepUntil([&] { return RowNames().size() == 3; }));
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"Default", "Temperature", "Default_copy"}));
  const TOsciClient& compared = *Service->GetClient(2);
  const TOsciClient& second = *Service->GetClient(1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Without data the copies' channels start at 0.
    EXPECT_NEAR(compared.ChannelLst[static_cast<std::size_t>(i + 4)]->FStartTime,
                second.ChannelLst[static_cast<std::size_t>(i)]->FStartTime - 0.0025, 1e-12);
    EXPECT_EQ(compared.FGeneralSettings->GetChannelSettings(i + 4).FVarName,
              second.FGeneralSettings->GetChannelSettings(i).FVarName);
    EXPECT_TRUE(compared.FDisplaySettings->GetAxisDisInfoAt(i + 4).FVisible);
  }
  // Cancel compares nothing.
  Boxes.clear();
  SelectRows({0, 1});
  WhenModal([](QWidget* Dialog) { dynamic_cast<TTimeDifDlgForm*>(Dialog)->TimeDifCancel->click(); });
  Click("ToolButton6");
  EXPECT_EQ(List()->topLevelItemCount(), 3);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

// A drive with 4 channels has no room for a comparison.
TEST_F(RecordingsList, FourChannelsCannotCompare) {
  drivesim::TDriveSim sim({"--udp4", "--scope-channels=4"});
  TOsciItemsViewForm* view = ShowList(sim);
  ASSERT_NE(view, nullptr);
  SelectRows({0, 1});
  EXPECT_TRUE(Find<QToolButton>("ToolButton2")->isEnabled());
  EXPECT_FALSE(Find<QToolButton>("ToolButton6")->isEnabled());
}

// The graph window's Edit Properties (Ctrl+E) renames its recording through the name dialog, which shows
// an empty last line of the comment as a line of its own.
TEST_F(RecordingsList, TheGraphRenamesItsRecording) {
  drivesim::TDriveSim sim({"--udp4"});
  TOsciGraphView* graph = Show(sim);
  ASSERT_NE(graph, nullptr);
  Service->GetClient(0)->FComment = "one\r\n";
  QString shown;
  WhenModal([&](QWidget* Dialog) {
    auto* dialog = dynamic_cast<TSetNameDlg*>(Dialog);
    shown = dialog->CommentMemo->toPlainText();
    dialog->NameEdt->setText("Temperature");  // taken: "1" is appended
    dialog->OKBtn->click();
  });
  graph->UpdateActions();
  ASSERT_TRUE(graph->EditProperties->isEnabled());
  EXPECT_EQ(graph->EditProperties->shortcut(), QKeySequence("Ctrl+E"));
  graph->EditProperties->trigger();

  ASSERT_TRUE(StepUntil([&] { return Service->GetClient(0)->FName == "Temperature1"; }));
  EXPECT_EQ(shown, "one\n");
  EXPECT_EQ(Service->GetClient(0)->FComment, "one\r\n");
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
}

TEST(CommentLines, LinesEndAtCarriageReturns) {
  EXPECT_EQ(CommentLines("a\r\nb", false), (QStringList{"a", "b"}));
  EXPECT_EQ(CommentLines("a\r\n", false), (QStringList{"a"}));
  EXPECT_EQ(CommentLines("a\r\n", true), (QStringList{"a", ""}));
  EXPECT_EQ(CommentLines("", false), QStringList());
}

}  // namespace

namespace {

using namespace vt;

// The list shows its service in the property inspector while it is shown, and its pop-up
// menu offers the commander's inspector action.
TEST_F(RecordingsList, TheInspectorShowsTheServiceWhileTheListIsShown) {
  CreatePropertyInspector();
  drivesim::TDriveSim sim({"--udp4"});
  TOsciItemsViewForm* view = ShowList(sim);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(PropertyInspector()->IsAssignedTo(&Service->PropertyList()));
  auto* inspectorAct = new QAction("Show Object Inspector", Host.get());
  inspectorAct->setObjectName("ObjectInspectorAct");
  const std::string list = "Project:\\\\" + Service->Device()->GetDevicePath() + "\\Oscilloscopes";
  Host->Select(list + "\\Default");
  EXPECT_FALSE(PropertyInspector()->IsAssignedTo(&Service->PropertyList()));
  Host->Select(list);
  EXPECT_TRUE(PropertyInspector()->IsAssignedTo(&Service->PropertyList()));
  const QList<QAction*> popup = view->PopupMenu1->actions();
  ASSERT_FALSE(popup.isEmpty());
  EXPECT_EQ(popup.back(), inspectorAct);
  EXPECT_TRUE(popup[popup.size() - 2]->isSeparator());
  Host->Close();
  Host.reset();
  FreePropertyInspector();
}

}  // namespace
