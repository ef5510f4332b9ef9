// The parameter list's keys in the whole program, offscreen, on the drive of the run
// command: with the list focused, Down and Up move its current row, which is selected and
// drawn in the selection's colour, and the list keeps the focus (a value editor or the
// commander does not take it), so the user sees where the keys are.
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

#include "ChildProgram.h"
#include "VariableSteps.h"
#include "parameters/forms/ParameterView.h"

using namespace vt;
using namespace vt::test;

namespace {

// The row is the current one, selected, drawn in the list's selection colour, and the
// list has the focus.
bool ShownAsCurrent(QTreeWidget* List, int Row) {
  QTreeWidgetItem* item = List->topLevelItem(Row);
  if (!item || List->currentItem() != item || !item->isSelected() || !List->hasFocus()) return false;
  const QImage drawn = List->viewport()->grab().toImage();
  const QRect row = List->visualItemRect(item);
  const QColor highlight = List->palette().color(QPalette::Active, QPalette::Highlight);
  const QColor shown = drawn.pixelColor(row.left() + 2, row.center().y());
  // The style draws the selection with a slight gradient.
  const auto near = [](int A, int B) { return std::abs(A - B) <= 8; };
  return near(shown.red(), highlight.red()) && near(shown.green(), highlight.green()) &&
         near(shown.blue(), highlight.blue());
}

// Down past the read-only rows onto the writable "Drive name" (row 2) and beyond, then
// Up onto it again.
const struct {
  Qt::Key Key;
  int Row;
} Moves[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}};

int MoveWithTheKeys() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password=", "--udp4",
                           "--command-set=3"});
  TChildProgram run(home, dir, program);
  TParAppViewForm* view = nullptr;
  const auto key = [&](Qt::Key Key) {
    QTimer::singleShot(0, view->ListView, [&view, Key] { QTest::keyClick(view->ListView, Key); });
  };
  run.Drive([&] {
    switch (run.Step) {
      case 1:  // Parameters ▸ System ▸ Identification, read
        if (!run.ReadyToSelect("Box1")) return;
        view = OpenView<TParAppViewForm>(TheCommander(), DriveEntry("Box1", "Parameters\\System\\Identification"));
        if (!view || view->ListView->topLevelItemCount() < 5 || !view->ListView->isVisible()) return;
        TheCommander()->activateWindow();
        view->ListView->setFocus();
        view->ListView->setCurrentItem(view->ListView->topLevelItem(0));
        key(Moves[0].Key);
        ++run.Step;
        return;
      default: {  // each key's row shown as current before the next key
        const std::size_t done = run.Step - 2;
        if (!ShownAsCurrent(view->ListView, Moves[done].Row)) return;
        if (done + 1 == std::size(Moves)) {
          Screenshot(TheCommander(), "ParameterListKeys.png");
          run.Finish(0);
        }
        key(Moves[done + 1].Key);
        ++run.Step;
      }
    }
  });
}

TEST(ParameterListKeys, DownAndUpMoveAVisibleSelectionAndTheListKeepsTheFocus) {
  ExpectChildPasses(MoveWithTheKeys);
}

}  // namespace
