// The whole program in a child process of the test, offscreen: a drive logged in as
// USER, the commander's Command Table (F10) going to its entry, three chained entries
// built in the window's entry panel, downloaded into the drive's flash, the table
// printed to a PDF that reads back, the first entry run from the control panel's
// motion command panel, the drive going through all three, and a raw-data export whose
// dialog offers the table and leaves it out once unticked.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "ControlPanelPage.h"
#include "FileText.h"
#include "Launcher.h"
#include "PdfText.h"
#include "controlpanel/CommandTableService.h"
#include "config/forms/RawDataCheckForm.h"
#include "controlpanel/forms/CommandTableViewForm.h"
#include "curves/forms/CurveListView.h"
#include "devices/forms/ModelTreeWidget.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/pagelayout/PrintDialog.h"

using namespace vt;
using namespace vt::test;

namespace {

// Takes the first form that already has a service and skips any that has none. Null means there is
// no such form yet, and step 4 then tries again on a later call.
TCommandTableViewForm* TheWindow() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* form = dynamic_cast<TCommandTableViewForm*>(w); form && form->Service()) return form;
  return nullptr;
}

// Entry N of the window: an absolute move to Target, then entry Next (none below 1).
void Build(TCommandTableViewForm& Window, int N, const char* Name, const char* Target, int Next) {
  // N counts from 1 and the list's rows from 0, so entry 1 is row 0. Clearing the selection first
  // leaves that row as the only one selected.
  Window.ListView->clearSelection();
  Window.ListView->topLevelItem(N - 1)->setSelected(true);
  Window.CreateEntry->trigger();
  if (Next > 0) {
    Window.AutoExeSeqCmdChkBox->click();
    Window.NextSeqCmdIDEdt->setText(QString::number(Next));
    // QLineEdit::setText resets the modified flag that typing would set, so it is set by hand here
    // and for the target below.
    Window.NextSeqCmdIDEdt->setModified(true);
  }
  Window.CommandNameEdt->setText(Name);
  Window.ParEdtArray[0]->setText(Target);
  Window.ParEdtArray[0]->setModified(true);
  Window.ApplyBtn->click();
}

int BuildDownloadAndPrintATable() {
  // Declared first and so destroyed last: the folders outlive the simulators and the program that
  // use paths inside them.
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim first({DrivePty(dir), "--user-password="});
  // The drive under test: the login goes to its UDP port, and the later steps address it as BOX2.
  drivesim::TDriveSim sim({"--udp4", "--command-set=3", "--user-password="});
  TChildProgram run(home, dir, program);
  const std::string pdf = (dir.Path() / "table.pdf").string();
  const fs::path raw = dir.Path() / "drive.pvl";
  SetSaveDialogHandler([&](const std::u16string&, const std::u16string&, const std::u16string&) {
    return PathToWide(raw);
  });
  // Returning true accepts the print with the PDF file already set as its output. Step 6 reads
  // that file straight after triggering the print.
  SetPrintDialogHandler([&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  // No modifier keys are reported, so the run does not depend on the keyboard's state.
  TransferKeyState() = [] { return Qt::KeyboardModifiers(); };
  run.AnswerMessages(mrYes);
  TCommandTableViewForm* window = nullptr;
  // The callback is a state machine over run.Step. A step whose condition does not hold yet
  // returns without raising the number and is tried again on the next call; raising it keeps the
  // step's actions from being repeated.
  run.Drive([&] {
    TTreeAppForm* commander = TheCommander();
    if (!run.LoggedIn(sim.Udp4Ports().at(0), "USER")) return;
    switch (run.Step) {
      case 3:
        if (!run.Ready("BOX2") || !Trigger("ShowCommandTableService", "BOX2")) return;
        ++run.Step;
        return;
      case 4: {
        window = TheWindow();
        QTreeWidgetItem* item = commander->MainTreeView->currentItem();
        if (!window || !item || item->text(0) != "Command Table" || !window->ListView->isVisible()) return;
        // The list has a row for each of 255 entries before any is built, which is why Build can
        // select row N - 1 straight away.
        if (window->ListView->topLevelItemCount() != 255) run.Finish(run.Step);
        // The chain is 1 to 2 to 3. Entry 1 names entry 2 before that one is built, so the name in
        // "2 (Back)" can only be checked in step 5. The -1 leaves entry 3 without a successor.
        Build(*window, 1, "Out", "40", 2);
        Build(*window, 2, "Back", "10", 3);
        Build(*window, 3, "Home", "0", -1);
        ++run.Step;
        return;
      }
      case 5:
        // Entry 3 was applied last, so its name in row 2 shows that the list has caught up.
        if (window->ListView->topLevelItem(2)->text(1) != "Home") return;
        if (window->ListView->topLevelItem(0)->text(11) != "2 (Back)") run.Finish(run.Step);
        // Refreshes the actions now, so that the Download state read next belongs to the edited
        // table.
        window->UpdateActions();
        if (!window->Download->isEnabled() || !window->ChangeWarnBtn->isVisible()) run.Finish(run.Step);
        fs::create_directories(VT_SCREENSHOT_DIR);
        commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/CommanderCommandTable.png");
        window->Download->trigger();
        ++run.Step;
        return;
      case 6: {
        const TCommandTableService* table = window->Service();
        if (!table->GetReady() || table->Modified()) return;
        if (!run.Settled()) return;
        // The download's question only.
        if (run.Errors.size() != 1) run.Finish(run.Step);
        // Raised before the print, so a call arriving while the trigger runs could not print
        // again. Failures below are therefore reported as 7.
        ++run.Step;
        QAction* print = commander->Action("FilePrint");
        if (!print || !print->isEnabled()) run.Finish(run.Step);
        print->trigger();
        const std::string text = PdfText(pdf);
        for (const char* shown : {"Command Table", "Out", "Absolute Move", "2 (Back)", "Home", "None"})
          if (text.find(shown) == std::string::npos) run.Finish(run.Step);
        if (!Trigger("ShowCtrlPnl", "BOX2")) run.Finish(run.Step);
        return;
      }
      // The control word's bit 0 taken and set, the override and the automatic count on.
      case 7:
        if (ClickWhenShown("CtrlFixCopyMaskUnChecked0")) ++run.Step;
        return;
      case 8:
        if (ClickWhenShown("CtrlFixUnChecked0")) ++run.Step;
        return;
      case 9: {
        auto* motor = dynamic_cast<QLabel*>(PageControl("MotorStatusLbl"));
        // The click is tried only once the motor label reads "Switched On", because && stops at
        // the first false operand.
        if (motor && motor->text() == "Switched On" && ClickWhenShown("PCCmdIntfUnChecked")) ++run.Step;
        return;
      }
      case 10:
        if (Visible("PCCmdIntfChecked") && ClickWhenShown("AutoIncUnChecked")) ++run.Step;
        return;
      case 11: {  // "Run Table Entry" with its default entry 1
        auto* category = dynamic_cast<QComboBox*>(PageControl("CategoryCombo"));
        auto* type = dynamic_cast<QComboBox*>(PageControl("CmdCombo"));
        if (!Visible("AutoIncChecked") || !category || !type || ActualPosition("BOX2") < 0) return;
        category->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
        // emitted by hand. The command is looked up only after the category has been activated.
        emit category->activated(0);
        const int command = type->findText("Run Table Entry", Qt::MatchContains);
        if (command < 0) run.Finish(run.Step);
        type->setCurrentIndex(command);
        emit type->activated(command);
        ++run.Step;
        return;
      }
      case 12:
        if (!ClickWhenShown("SendCmdBtn")) return;
        ++run.Step;
        return;
      case 13:  // out to 40 mm, back to 10 mm, then to 0 as "Home" says
        if (ActualPosition("BOX2") != 0) return;
        if (!run.Settled()) return;
        commander->grab().save(QString(VT_SCREENSHOT_DIR) + "/ControlPanelRanTheTable.png");
        // The count is still 1, the download's question, so the motion raised no further message.
        if (run.Errors.size() != 1 || !Trigger("ExportRawDataAct", "BOX2")) run.Finish(run.Step);
        ++run.Step;
        return;
      case 14: {
        auto* dialog = ShownModal<TRawDataCheckForm>();
        if (!dialog) return;
        const auto table = dialog->TreeView->findItems("Command Table Entries", Qt::MatchExactly | Qt::MatchRecursive);
        if (table.size() != 1 || !dialog->GetExportCommandTable()) run.Finish(run.Step);
        dialog->TreeView->setCurrentItem(table[0]);
        // The entry starts ticked, as the check above requires; pressing its node must turn the
        // export of the table off.
        dialog->PressNode(table[0]);
        if (dialog->GetExportCommandTable()) run.Finish(run.Step);
        dialog->OkBtn->click();
        ++run.Step;
        return;
      }
      case 15: {
        if (ShownModal<QDialog>() || !fs::exists(raw)) return;
        const std::string text = FileText(raw);
        // Finding a parameter object proves that the export wrote data; without that check an
        // empty file would pass for lacking table entries.
        run.Finish(text.find("@StartObject,Parameter") != std::string::npos &&
                           text.find("@StartObject,CommandTableEntry") == std::string::npos
                       ? 0
                       : run.Step);
      }
    }
  });
}

// The run replaces the dialog handlers and the key state without restoring them; in a child
// process those changes end with it.
TEST(CommandTableProgram, ThreeChainedEntriesAreBuiltDownloadedAndPrinted) {
  ExpectChildPasses(BuildDownloadAndPrintATable);
}

}  // namespace
