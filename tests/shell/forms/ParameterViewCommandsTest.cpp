// The parameter view's "Copy to User Defined" in the running program, in a child process
// of the test, offscreen, on the automatic login's drive: the list's pop-up offers the
// drive's user-defined section once however often it opens, and its entry makes the
// selected parameter a variable of that section that reads the drive's value.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTreeWidget>

#include <string>

#include "ChildProgram.h"
#include "Launcher.h"
#include "devices/EntryTree.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// The parameter view's list shown in the commander; none while there is none.
QTreeWidget* ShownList() {
  for (auto* list : TheCommander()->Panel->findChildren<QTreeWidget*>("ListView"))
    if (list->isVisible()) return list;
  return nullptr;
}

QTreeWidgetItem* Row(QTreeWidget* List, const char* Caption) {
  const QList<QTreeWidgetItem*> rows = List->findItems(Caption, Qt::MatchExactly);
  return rows.isEmpty() ? nullptr : rows.front();
}

// The list's pop-up opened on the row, as a right click does; its copy sub-menu.
QMenu* CopyMenu(QTreeWidget* List, QTreeWidgetItem* Row) {
  emit List->customContextMenuRequested(List->visualItemRect(Row).center());
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!popup || popup->objectName() != "ParViewPopup") return nullptr;
  popup->close();
  return popup->findChild<QMenu*>("CopytoUserDefined1");
}

int CopyThroughTheView() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({"--pty=" + (dir.Path() / "drive1.pty").string(), "--user-password="});
  TChildProgram run(home, dir, program);
  TVarItem* made = nullptr;
  QString shownValue;

  run.Drive([&] {
    switch (run.Step) {
      case 1: {
        if (!Started("Box1") || run.Form.MainState != stReady || !TheCommander()) return;
        if (!SelectInDeviceCbo("Box1")) return;
        ++run.Step;
        return;
      }
      case 2: {  // the row with its value, chosen; the pop-up opened twice
        QTreeWidget* list = ShownList();
        QTreeWidgetItem* row = list ? Row(list, "Position window") : nullptr;
        if (!row || row->text(1).isEmpty()) {
          // Again until it holds: the selector's own choice of entry may come after it.
          TheCommander()->EntryManager()->SetPathStr(
              "Project:\\\\" + DeviceManager()->GetDevice("Box1")->GetDevicePath() + "\\Parameters\\Motion\\Limits");
          return;
        }
        list->setCurrentItem(row);
        shownValue = row->text(1);
        QMenu* copy = CopyMenu(list, row);
        if (!copy || !CopyMenu(list, row)) return;
        if (copy->title() != "Copy to User Defined" || copy->actions().size() != 1 ||
            copy->actions().front()->text() != "&User Defined" || !copy->actions().front()->isVisible())
          run.Finish(20);
        copy->actions().front()->trigger();
        auto* variables = DeviceManager()->GetDevice("Box1")->Sibling<TVariableService>("VariableService");
        TDirItem* user = variables->FindDirWithCaption("User Defined");
        if (!user || user->GetCount() != 1) run.Finish(21);
        made = user->GetVarItem(0);
        if (made->FCaption != "Position window_(1234h)") run.Finish(22);
        variables->PrepareValueRequest();
        made->RequestRead();
        variables->ExecuteValueRequest();
        ++run.Step;
        return;
      }
      case 3:
        if (!made->GetValid()) return;
        std::fprintf(stderr, "variable reads '%s', the view shows '%s'\n", made->GetValueStr().c_str(),
                     shownValue.toUtf8().constData());
        run.Finish(AnsiToQString(made->GetValueStr()) == shownValue ? 0 : 30);
    }
  });
}

TEST(ParameterViewCommands, CopyToUserDefinedMakesAVariableThatReadsTheDrive) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(CopyThroughTheView()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
