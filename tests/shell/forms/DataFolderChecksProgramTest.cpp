// The data-folder checks in the whole program, in a child process of the test, offscreen,
// reached as a user does: Ctrl on "Create Offline..." writes the missing-files report of
// the program's firmware script where the user chooses, beside it the drive counts and
// software lines, and opens it; Ctrl and 1 name the folder the duplicate parameter-tree
// check searched, and the sample data have no duplicates to name.
#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "platform/OpenDocument.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

// Chooses "Create Offline..." while Keys are held, as the window system tells them.
void CreateOfflineHolding(const std::vector<Qt::Key>& Keys) {
  QWindow* window = TheCommander()->windowHandle();
  for (Qt::Key key : Keys) QTest::keyPress(window, key, Qt::ControlModifier);
  TheCommander()->Action("acCreateOffline")->trigger();
  for (Qt::Key key : Keys)
    QTest::keyRelease(window, key, key == Qt::Key_Control ? Qt::NoModifier : Qt::ControlModifier);
}

int DataFolderChecks() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim serial({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  std::vector<std::string> messages;
  SetShowMessageHandler([&](const std::u16string& Text) { messages.push_back(WideToUtf8(Text)); });
  const fs::path report = dir.Path() / "Missing.txt";
  std::u16string filter;
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string&, const std::u16string&) {
    filter = Filter;
    return PathToWide(report);
  });
  fs::path opened;
  SetOpenDocumentHandler([&](const fs::path& Path) {
    opened = Path;
    return true;
  });

  run.Drive([&] {
    if (!run.Ready("Box1") || !TheCommander()) return;
    CreateOfflineHolding({Qt::Key_Control});
    const std::string text = FileText(report);
    if (filter != u"Missing files(*.txt)|*.txt" || opened != report || !messages.empty()) run.Finish(10);
    if (text.find("Firmware_VX2_V4S1.stx\r\nDate: ") == std::string::npos ||
        text.find("\r\nNumber of drives: 1\r\nNumber of installations: 2\r\n") == std::string::npos ||
        text.find("VX2 Servo: ") == std::string::npos)
      run.Finish(11);
    if (FileText(dir.Path() / "Missing.vx1") !=
            "DriveName,Number Of Interfaces,Number Of Applications\r\nVX2 Servo,2,1\r\n" ||
        !fs::exists(dir.Path() / "Missing.csv"))
      run.Finish(12);
    fs::remove(report);
    CreateOfflineHolding({Qt::Key_Control, Qt::Key_1});
    if (fs::exists(report) || messages.size() != 1 || !messages[0].ends_with("Firmware")) run.Finish(20);
    run.Finish(0);
  });
}

TEST(DataFolderChecksProgram, CtrlOnCreateOfflineReportsMissingFilesAndWithOneTheDuplicateTrees) {
  ExpectChildPasses(DataFolderChecks);
}

}  // namespace
