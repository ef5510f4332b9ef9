// The parameter documents through the running program, in a child process of the test,
// offscreen, on the automatic login's drive: "All Parameters" writes its ".pvl" file,
// "Create UPID List..." (which its rule keeps disabled) its list, "HTML Parameter
// Documents -> OS" writes the layer's reference and opens it (on the project's root it
// says there is no tree to document), "Motion Commands" has the drive's control panel
// write its catalogue's reference and opens it, and the
// parameter view's print, asked from the commander's print command, prints the tree's
// report to PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QPrinter>
#include <chrono>
#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "FileText.h"
#include "Launcher.h"
#include "PdfText.h"
#include "devices/forms/ModelTreeWidget.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "report/ParameterTreePrint.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/pagelayout/PrintDialog.h"

using namespace vt;
using namespace vt::test;
namespace fs = std::filesystem;

namespace {

int MakeTheDocuments() {
  TempFolder home, dir;
  const fs::path program = ProgramFolder(dir.Path());
  drivesim::TDriveSim drive({DrivePty(dir), "--user-password="});
  TChildProgram run(home, dir, program);
  const fs::path pvl = dir.Path() / "all.pvl", csv = dir.Path() / "upids.csv", pdf = dir.Path() / "report.pdf";
  fs::path asked;
  SetSaveDialogHandler(
      [&](const std::u16string&, const std::u16string&, const std::u16string&) { return PathToWide(asked); });
  fs::path opened;
  SetOpenDocumentHandler([&](const fs::path& Path) {
    opened = Path;
    return true;
  });
  SetPrintDialogHandler([&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  std::vector<std::string> shown;
  SetShowMessageHandler([&](const std::u16string& Text) { shown.push_back(WideToUtf8(Text)); });
  std::vector<std::string> questions;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    questions.push_back(WideToUtf8(Text));
    return mrYes;
  });
  const auto trigger = [](const char* Name) {
    TTreeAppForm* commander = TheCommander();
    commander->ActionListUpdate();
    QAction* action = commander->Action(Name);
    if (!action->isEnabled()) return false;
    action->trigger();
    return true;
  };

  run.Drive([&] {
    switch (run.Step) {
      case 1: {
        if (!run.Ready("Box1") || !TheCommander()) return;
        // The drive chosen in the commander's device selector, as a user does.
        if (!SelectInDeviceCbo("Box1")) return;
        asked = pvl;
        if (trigger("SaveParameterAct")) ++run.Step;
        return;
      }
      case 2: {
        if (ParameterTreePrint().Busy()) return;
        const std::string text = FileText(pvl);
        if (text.rfind("@FileType,PVL\r\n@FormatVersion,1\r\n\r\n@StartObject,Parameter\r\n", 0) != 0 ||
            text.find("\r\n03E9h,73697841h,000Fh,") == std::string::npos)
          run.Finish(20);
        // Its rule keeps the command disabled: the test enables it.
        asked = csv;
        TheCommander()->Action("CreateUPIDList")->setEnabled(true);
        TheCommander()->Action("CreateUPIDList")->trigger();
        const std::string list = FileText(csv);
        if (list.rfind("@FileType,UPID_LIST\r\n@FormatVersion,1\r\n\r\n@StartObject,Parameter\r\n", 0) != 0 ||
            list.find("\r\n\r\n@StartObject,Variable\r\n@StartData\r\n") == std::string::npos)
          run.Finish(21);
        // A copy whose data live beside the program still writes its documents for the user.
        SetAppDataDirLocal(false);
        if (!trigger("CreateHtmlOSTreeDoc")) run.Finish(22);
        ++run.Step;
        return;
      }
      case 3: {
        if (opened.empty()) return;
        // In the per-user folder, whichever data folder is in use.
        if (opened != ResolvePath(AppDataDir + u"DOC/RefDoc/VXOS_VX2_V4S1_0.htm")) run.Finish(30);
        const std::string html = FileText(opened);
        if (html.find("<p><h2>Parameters of VXOS_VX2_V4S1_0:</h2></p>\r\n") == std::string::npos ||
            html.find("<p><h2>Variables of VXOS_VX2_V4S1_0:</h2></p>\r\n") == std::string::npos ||
            html.find("<p><h3>Variable ") == std::string::npos || !html.ends_with("</body>\r\n</html>\r\n"))
          run.Finish(31);
        // The drive's control panel documents its catalogue.
        opened.clear();
        if (!trigger("CreateHtmlMotionCmdListDoc") || !shown.empty() ||
            opened != ResolvePath(AppDataDir + u"DOC/RefDoc/MotionCmdList.htm"))
          run.Finish(33);
        if (FileText(opened).find("Relative Move") == std::string::npos) run.Finish(34);
        shown.clear();
        if (!trigger("ShowParameterService")) run.Finish(32);
        ++run.Step;
        return;
      }
      case 4:  // once the parameter view is shown and the documents' printer is free again
        if (ParameterTreePrint().Busy() || !trigger("FilePrint")) return;
        ++run.Step;
        return;
      case 5: {
        if (ParameterTreePrint().Busy() || !fs::exists(pdf)) return;
        if (questions.empty() || questions.back() != "Do you want to print all parameters?") run.Finish(50);
        const std::string text = PdfText(pdf.string());
        if (text.find("Parameter Con") == std::string::npos || text.find("Device Name:") == std::string::npos)
          run.Finish(51);
        // On the project's root no device's parameters can be documented.
        TModelTreeWidget* tree = TheCommander()->MainTreeView;
        tree->setCurrentItem(tree->topLevelItem(0));
        ++run.Step;
        return;
      }
      case 6:
        if (!shown.empty() || !trigger("CreateHtmlOSTreeDoc")) return;
        ++run.Step;
        return;
      case 7:
        if (shown != std::vector<std::string>{"This document is not available for the selected drive."})
          run.Finish(70);
        shown.clear();
        if (!trigger("CreateHtmlMotionCmdListDoc") ||
            shown != std::vector<std::string>{"This document is not available for the selected drive."})
          run.Finish(71);
        ++run.Step;
        return;
      case 8:
        if (!Trigger("ShowParameterService", "Box1")) return;
        ++run.Step;
        return;
      case 9: {  // the drive is logged out while the print dialog is open: nothing of it is used after
        TheCommander()->ActionListUpdate();
        if (ParameterTreePrint().Busy() || !TheCommander()->Action("FilePrint")->isEnabled()) return;
        fs::remove(pdf);
        questions.clear();
        bool loggedOut = false;
        SetPrintDialogHandler([&](QPrinter& Printer) {
          Printer.setOutputFormat(QPrinter::PdfFormat);
          Printer.setOutputFileName(QString::fromStdString(pdf.string()));
          if (!trigger("LogoutAct")) return true;
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
          while (DeviceManager()->DeviceExists("Box1") && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
          loggedOut = !DeviceManager()->DeviceExists("Box1");
          return true;
        });
        if (!trigger("FilePrint")) run.Finish(80);
        if (!loggedOut) run.Finish(81);
        if (!questions.empty() && questions.back() == "Do you want to print all parameters?") run.Finish(82);
        if (ParameterTreePrint().Busy() || fs::exists(pdf)) run.Finish(83);
        run.Finish(0);
      }
    }
  });
}

TEST(ParameterDocuments, FromTheCommanderOfTheRunningProgram) {
  ExpectChildPasses(MakeTheDocuments);
}

}  // namespace
