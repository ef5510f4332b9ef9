// The commander's document menus, sizing, wheel and tree pop-up in the whole program, in a
// child process of the test, offscreen, with a drive logged in automatically on a
// pseudo-terminal and manuals in the program's "DOC" folders. Screenshots go to the
// build's screenshots folder.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>

#include "ChildProgram.h"
#include "Launcher.h"
#include "controlpanel/forms/DashboardForm.h"
#include "devices/EntryTree.h"
#include "devices/ModelTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "platform/OpenDocument.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "ui/ScaleResult.h"

using namespace vt;
using namespace vt::test;

namespace {

// A control panel as far as the commander sees it: a dashboard and a main scroll box,
// each scrolled to (100, 100) over a large content.
class TStandInDashboard : public QWidget, public TDashboardForm {
 public:
  explicit TStandInDashboard(QWidget* Parent) : QWidget(Parent) {
    for (QScrollArea** box : {&FDashboard, &FMain}) {
      *box = new QScrollArea(this);
      auto* content = new QWidget;
      content->resize(2000, 2000);
      (*box)->setWidget(content);
      (*box)->resize(200, 200);
    }
    FMain->move(0, 210);
    resize(200, 420);
  }
  QScrollArea* DashboardPanel() const override { return FDashboard; }
  QScrollArea* MainScrollBox() const override { return FMain; }
  void ResizeDashGraphs(double Scale) override { LastScale = Scale; }
  bool ControlPanelShown() const override { return false; }
  void GoToDashBoard() override {}
  void GoToCtrlpanel() override {}
  void SetToggleSwitchesVisible(bool) override {}
  void ScrollTo(int Value) {
    for (QScrollArea* box : {FDashboard, FMain}) {
      box->verticalScrollBar()->setValue(Value);
      box->horizontalScrollBar()->setValue(Value);
    }
  }

  double LastScale = 0;

 private:
  QScrollArea* FDashboard = nullptr;
  QScrollArea* FMain = nullptr;
};

void Touch(const fs::path& File) {
  fs::create_directories(File.parent_path());
  std::ofstream(File) << "%PDF-1.4\n";
}

// The titles of a menu's entries in order, sub-menus marked with ">".
QStringList Entries(const QMenu* Menu) {
  QStringList entries;
  for (const QAction* action : Menu->actions()) entries << (action->menu() ? ">" : "") + action->text();
  return entries;
}

// The entries of Menu as it opens, when it fills itself.
QStringList OpenedEntries(QMenu* Menu) {
  emit Menu->aboutToShow();
  return Entries(Menu);
}

QMenu* SubMenu(const QMenu* Menu, const QString& Title) {
  for (const QAction* action : Menu->actions())
    if (action->menu() && action->text() == Title) return action->menu();
  return nullptr;
}

QAction* Item(const QMenu* Menu, const QString& Text) {
  for (QAction* action : Menu->actions())
    if (action->text() == Text) return action;
  return nullptr;
}

// The wheel turned over the window itself.
void Wheel(TTreeAppForm* Commander, QPoint Delta) {
  QWheelEvent wheel(QPointF(10, 10), Commander->mapToGlobal(QPointF(10, 10)), QPoint(), Delta, Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Commander, &wheel);
}

struct TOpened {
  std::vector<std::string> Paths;
  std::vector<std::string> Messages;
};

// "All Documents" follows the DOC folders, a document opens by its name or is reported
// missing, "Relevant Documents" lists the drive's manual, and the home page opens.
int DocumentMenus(TTreeAppForm* Commander, TMainForm& Form, const fs::path& Dir, TOpened& Opened) {
  auto* all = Commander->findChild<QMenu*>("AllDocuments");
  if (OpenedEntries(all) != QStringList{">English", ">Deutsch"}) return 10;
  const QMenu* english = SubMenu(all, "English");
  SubMenu(english, "General")->popup({0, 0});
  Screenshot(SubMenu(english, "General"), "documents-menu.png");
  SubMenu(english, "General")->hide();
  if (Entries(english) != QStringList{">General", ">Interface"}) return 11;
  if (Entries(SubMenu(english, "General")) != QStringList{"Manual.pdf", "R&&D Notes.pdf"}) return 12;
  QAction* manual = Item(SubMenu(english, "General"), "Manual.pdf");
  if (manual->property("ImageIndex").toInt() != 142) return 13;
  manual->trigger();
  if (Opened.Paths != std::vector<std::string>{(Dir / "DOC/English/General/Manual.pdf").string()}) return 14;
  Item(SubMenu(english, "General"), "R&&D Notes.pdf")->trigger();
  if (Opened.Paths.back() != (Dir / "DOC/English/General/R&D Notes.pdf").string()) return 15;

  fs::remove(Dir / "DOC/Deutsch/Handbuch.pdf");
  Item(SubMenu(all, "Deutsch"), "Handbuch.pdf")->trigger();
  if (Opened.Paths.size() != 2 ||
      Opened.Messages != std::vector<std::string>{"File with name: Handbuch.pdf not found!"})
    return 16;

  // A language change fills the menu again from the folders.
  Touch(Dir / "DOC/Italiano/Manuale.pdf");
  Form.SetInfoSysLang("German");
  if (OpenedEntries(all) != QStringList{">English", ">Italiano"} || all->title() != "Alle Dokumente") return 17;

  // The drive's module names "\Interface\VX2_Interface*.pdf": none in the German folder, so the English one.
  auto* relevant = Commander->findChild<QMenu*>("RelevantDocs");
  Commander->DocItemClick();
  if (!relevant->isEnabled() || Entries(relevant) != QStringList{"VX2_Interface_E.pdf"}) return 18;
  Form.SetInfoSysLang("English");
  Commander->DocItemClick();
  if (Entries(relevant) != QStringList{"VX2_Interface_E.pdf"}) return 19;  // filled afresh, not added to

  Commander->Action("VorlixHomePage1")->trigger();
  if (Opened.Paths.back() != "https://vorlix.example") return 20;
  return 0;
}

// A move to a 150 % monitor: list images 24, tool bar 36, tree items 28 high, top panel 60.
int DpiChange(TTreeAppForm* Commander) {
  Commander->FormAfterMonitorDpiChanged(1.5);
  QApplication::processEvents();
  const QTreeWidgetItem* root = Commander->MainTreeView->topLevelItem(0);
  if (ScaleResult() != 1.5 || Commander->MainTreeView->iconSize() != QSize(24, 24) ||
      Commander->ToolBar1->iconSize() != QSize(36, 36) || Commander->TopPanel->height() != 60 ||
      Commander->MainTreeView->visualItemRect(root).height() != 28)
    return 30;
  Screenshot(Commander, "commander-150.png");
  Commander->FormAfterMonitorDpiChanged(1.0);
  QApplication::processEvents();
  if (Commander->MainTreeView->iconSize() != QSize(16, 16) || Commander->TopPanel->height() != 40) return 31;
  return 0;
}

// The wheel scrolls the dashboard, else the main scroll box, by a third of its delta; the
// dashboard follows the hidden or shown tree.
int WheelAndTree(TTreeAppForm* Commander, TMainForm& Form) {
  // The drive's own control panel page, where the login opened it, goes back to its form,
  // and the window is as before any control panel was made: the stand-in is the page.
  Commander->Action("ShowParameterService")->trigger();
  Commander->ControlPanelCreated = false;
  auto* panel = new TStandInDashboard(Commander);
  panel->show();
  QApplication::processEvents();
  panel->ScrollTo(100);
  Wheel(Commander, {0, 120});
  if (panel->DashboardPanel()->verticalScrollBar()->value() != 100) return 40;  // no control panel made yet
  Commander->ControlPanelCreated = true;
  Wheel(Commander, {0, 120});
  if (panel->DashboardPanel()->verticalScrollBar()->value() != 60) return 41;
  panel->DashboardPanel()->hide();
  Wheel(Commander, {0, -100});
  Wheel(Commander, {-1, 0});  // less than three: nothing
  Wheel(Commander, {120, 0});
  if (panel->MainScrollBox()->verticalScrollBar()->value() != 133 ||
      panel->MainScrollBox()->horizontalScrollBar()->value() != 60)
    return 42;

  QAction* hide = Commander->Action("ToolButton1");
  Commander->SplitterMoved();  // the user's width is kept
  const int width = Commander->LeftPanel->width();
  Commander->FormAfterMonitorDpiChanged(1.25);
  hide->trigger();
  if (Commander->LeftPanel->isVisible() || hide->toolTip() != "Show Tree" || panel->LastScale != 1.25) return 43;
  Commander->FormAfterMonitorDpiChanged(1.0);
  hide->trigger();
  QApplication::processEvents();
  if (!Commander->LeftPanel->isVisible() || hide->toolTip() != "Hide Tree" || Commander->LeftPanel->width() != width ||
      Form.Settings.TreeViewWidth != width || panel->LastScale != 1.0)
    return 44;
  Commander->ControlPanelCreated = false;
  delete panel;
  return 0;
}

// Nodes of an oscilloscope recording (which may be renamed) and of a variable section,
// right below the root.
void AddPopupNodes() {
  TModelManager& model = DeviceManager()->ModelManager();
  const auto node = [&](TModelItem* Parent, const char* Caption) {
    auto* item = model.NewItem<TModelItem>();
    item->SetCaption(Caption);
    Parent->AddChild(item);
    return item;
  };
  // Bracketed, so that the mirrors take the nodes at the next update whatever else runs.
  model.BeginUpdate();
  node(node(model.Root(), "Oscilloscopes"), "Recording 1")->SetFlag(mfAllowEdit, true);
  node(node(model.Root(), "Variables"), "Section");
  model.EndOfUpdate();
}

// The pop-up offers "Edit Properties" on an oscilloscope recording and "Read all
// Variables" on the variables and their sections; F2 renames only what may be renamed.
int TreePopupAndF2(TTreeAppForm* Commander) {
  const auto popupAt = [&](const AnsiString& Path) {
    Commander->EntryManager()->SetPathStr(Path);
    emit Commander->TreePopup->aboutToShow();
    return std::pair{Commander->Action("ChangeName1")->isVisible(), Commander->Action("ReadAllVar")->isVisible()};
  };
  using P = std::pair<bool, bool>;
  if (popupAt("Project:\\\\Oscilloscopes\\Recording 1") != P{true, false}) return 50;
  if (popupAt("Project:\\\\Variables") != P{false, true}) return 51;
  if (popupAt("Project:\\\\Variables\\Section") != P{false, true}) return 52;
  if (popupAt("Project:\\\\Oscilloscopes") != P{false, false}) return 53;
  Commander->MainTreeView->Select(Commander->MainTreeView->TopNode());
  emit Commander->TreePopup->aboutToShow();
  if (Commander->Action("ChangeName1")->isVisible() || Commander->Action("ReadAllVar")->isVisible()) return 54;

  const auto editorAfterF2 = [&](const AnsiString& Path) {
    Commander->EntryManager()->SetPathStr(Path);
    Commander->MainTreeView->setFocus();
    QTest::keyClick(Commander->MainTreeView, Qt::Key_F2);
    auto* editor = Commander->MainTreeView->viewport()->findChild<QLineEdit*>();
    const bool open = editor && editor->isVisible();
    if (open) QTest::keyClick(editor, Qt::Key_Escape);
    return open;
  };
  if (editorAfterF2("Project:\\\\Oscilloscopes")) return 55;
  if (!editorAfterF2("Project:\\\\Oscilloscopes\\Recording 1")) return 56;
  return 0;
}

int DriveTheCommanderHelp() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  for (const char* file : {"English/General/Manual.pdf", "English/General/R&D Notes.pdf",
                           "English/General/Older/Old.pdf", "English/Interface/VX2_Interface_E.pdf",
                           "Deutsch/Handbuch.pdf"})
    Touch(dir.Path() / "DOC" / file);
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  TOpened opened;
  SetOpenDocumentHandler([&](const fs::path& Path) {
    opened.Paths.push_back(Path.string());
    return true;
  });
  SetShowMessageHandler([&](const std::u16string& Text) { opened.Messages.push_back(WideToUtf8(Text)); });

  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    if (!commander) return;
    if (run.Step == 1) {
      if (!run.Ready("Box1") || !commander->StatusClientConnected()) return;
      int code = DocumentMenus(commander, run.Form, dir.Path(), opened);
      if (code == 0) code = DpiChange(commander);
      if (code == 0) code = WheelAndTree(commander, run.Form);
      if (code != 0) run.Finish(code);
      AddPopupNodes();
      ++run.Step;
      return;
    }
    // The tree shows the new nodes after the model's update. Until then a try selects the
    // root, which leaves the drive's status: nothing of the drive is asked from here on.
    const AnsiString recording = "Project:\\\\Oscilloscopes\\Recording 1";
    commander->EntryManager()->SetPathStr(recording);
    if (commander->EntryManager()->GetPathStr() == recording) run.Finish(TreePopupAndF2(commander));
  });
}

TEST(CommanderHelp, DocumentMenusSizingWheelAndTreePopup) {
  ExpectChildPasses(DriveTheCommanderHelp);
}

}  // namespace
