// "Switch User" in the whole program, in a child process of the test, offscreen, on the
// automatic login's drive (USER, whose password the drive keeps empty): each row types a
// user name and password into the dialog; a refused row sees "Wrong user name or
// password!" and the dialog again, and cancels it. The device caption is renamed before
// each row, so a row that refreshes shows the drive's own name again and one that does
// not keeps the new one. Without the password parameters in the drive's descriptions
// neither USER nor SERVICE can be switched to. Services > Curves and Command Table are
// enabled for a level that may read or write them, not for GUEST.
#include <QAction>
#include <QComboBox>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "Screenshots.h"
#include "shell/forms/devices/PasswordDialog.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

struct TSwitchRow {
  const char* User;
  const char* Password;
  const char* StoredUser;      // none: refused, the user stays
  const char* StoredPassword;  // after the row
  bool Refreshed;              // the caption is the drive's name again
  bool Curves;                 // Services > Curves and Command Table are enabled after it
};

TPasswordDlg* ShownDialog() {
  auto* dialog = dynamic_cast<TPasswordDlg*>(QApplication::activeModalWidget());
  return dialog && dialog->isVisible() ? dialog : nullptr;
}

// The program folder's firmware descriptions without the level password parameters.
void WithoutPasswordParameters(const fs::path& Dir) {
  const fs::path firmware = Dir / "Firmware", staged = fs::read_symlink(firmware);
  fs::remove(firmware);
  fs::copy(staged, firmware, fs::copy_options::recursive);
  const fs::path os = firmware / "VXOS_VX2_V4S1_0.IN2";
  std::string text = FileText(os);
  const std::size_t from = text.find("  [R [D:String /UPID 3264 ");
  const std::size_t to = text.find('\n', text.find("[A 3269 ")) + 1;
  text.erase(from, to - from);
  fs::remove(os);
  std::ofstream(os, std::ios::binary) << text;
}

// The rows on the automatic login's drive, whose descriptions may lack the password parameters.
int SwitchUsers(const std::vector<TSwitchRow>& Rows, bool WithoutPasswords = false) {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  if (WithoutPasswords) WithoutPasswordParameters(dir.Path());
  drivesim::TDriveSim sim({DrivePty(dir), "--user-password="});
  const char* name = "Box1";
  TChildProgram run(home, dir, program);
  run.KeepShownMessages();
  std::size_t row = 0, shownBefore = 0;
  WideString storedBefore;
  const auto device = [name] { return DeviceManager()->GetDevice(name); };
  // The row's outcome, then the next row. A device whose caption changed is chosen in the
  // tree again once the selector follows the caption: the actions are judged after that.
  const auto checkRow = [&] {
    if (TheCommander()->CurrentDevice() != device()) return;
    const TSwitchRow& r = Rows[row];
    const WideString user = r.StoredUser ? Utf8ToWide(r.StoredUser) : storedBefore;
    if (device()->GetStrVar(u"UserName") != user || device()->GetStrVar(u"Password") != Utf8ToWide(r.StoredPassword))
      run.Finish(40 + static_cast<int>(row));
    if ((device()->Caption() != "Renamed") != r.Refreshed) run.Finish(60 + static_cast<int>(row));
    TheCommander()->ActionListUpdate();
    for (const char* show : {"ShowCurveSector", "ShowCommandTableService"})
      if (TheCommander()->Action(show)->isEnabled() != r.Curves) run.Finish(80 + static_cast<int>(row));
    ++row;
    run.Step = 1;
  };

  run.Drive([&] {
    switch (run.Step) {
      case 1: {  // the row's switch asked for, the renamed device chosen as a user does
        if (!(row == 0 ? run.ReadyToSelect("Box1") : run.Ready("Box1") && TheCommander())) return;
        if (row == Rows.size()) run.Finish(0);
        if (device()->Caption() != "Renamed") DeviceManager()->SetDeviceCaption(name, "Renamed");
        // The selector lists the new caption once the window has followed the rename.
        if (!ChooseDevice(name)) return;
        TTreeAppForm* commander = TheCommander();
        commander->ActionListUpdate();
        QAction* action = commander->Action("SwitchUser");
        if (!action->isVisible() || !action->isEnabled()) run.Finish(10);
        storedBefore = device()->GetStrVar(u"UserName");
        QTimer::singleShot(0, action, &QAction::trigger);
        ++run.Step;
        return;
      }
      case 2: {
        TPasswordDlg* dialog = ShownDialog();
        if (!dialog) return;
        if (dialog->windowTitle() != "Switch User" || dialog->CRCEdt->isVisible() ||
            dialog->UserEdt->text() != QString::fromStdU16String(storedBefore))
          run.Finish(20);
        if (row == 0) KeepScreenshot(dialog, "SwitchUserDialog");
        dialog->UserEdt->setText(Rows[row].User);
        dialog->PasswordEdt->setText(Rows[row].Password);
        shownBefore = run.Errors.size();
        dialog->OKBtn->click();
        ++run.Step;
        return;
      }
      case 3: {  // the command went on as soon as the dialog closed
        TPasswordDlg* dialog = ShownDialog();
        if (Rows[row].StoredUser) {
          if (dialog) run.Finish(30);
          return checkRow();
        }
        // A refusal: its message, then the dialog again, which the user cancels.
        if (!dialog || run.Errors.size() != shownBefore + 1 || run.Errors.back() != "Wrong user name or password!")
          run.Finish(31);
        dialog->CancelBtn->click();
        ++run.Step;
        return;
      }
      case 4:
        if (!ShownDialog()) checkRow();
    }
  });
}

TEST(SwitchUser, LevelsByTheDrivesPasswords) {
  const std::vector<TSwitchRow> rows = {
      {"USER", "service", nullptr, "", false, true},  // SERVICE's password for USER
      {"USER", "", "USER", "", false, true},          // the same user: stored, nothing refreshed
      {"guest", "anything", "GUEST", "", true, false},  // no password, none kept; no curves, no table
      {"Service", "Service", nullptr, "", false, false},  // the password's case counts
      {"Service", "service", "SERVICE", "service", true, true},
      {"DEVELOPER", "service", nullptr, "service", false, true},
      {"ADMIN", "", nullptr, "service", false, true},
  };
  ExpectChildPasses([&] { return SwitchUsers(rows); });
}

TEST(SwitchUser, WithoutPasswordParametersOnlyGuestOrDeveloper) {
  const std::vector<TSwitchRow> rows = {
      {"SERVICE", "service", nullptr, "", false, true},
      {"SERVICE", "", nullptr, "", false, true},
      {"USER", "", nullptr, "", false, true},
      {"GUEST", "", "GUEST", "", true, false},
  };
  ExpectChildPasses([&] { return SwitchUsers(rows, true); });
}

}  // namespace
