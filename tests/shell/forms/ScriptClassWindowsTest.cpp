// The script classes' windows in the running program, in a child process offscreen: the
// fixture script shows a form with every control kind and waits for its OK, reports its
// progress in a script window, asks for a file name and prints two pages, to a PDF file
// here, that pdftotext reads back.
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "InChild.h"
#include "OffscreenApp.h"
#include "PdfText.h"
#include "ShownWindows.h"
#include "TempFolder.h"
#include "platform/Dialogs.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "shell/forms/startup/MainForm.h"
#include "ui/ScriptFormWait.h"

using namespace vt;
using vt::test::ExpectChildPasses;
using vt::test::RunPolled;
using vt::test::Shown;

namespace {

// The printout read back: two pages, the lines in order; else the code of the fault.
int CheckPrintout(const std::filesystem::path& File) {
  const std::string text = PdfText(File.string());
  if (text.empty()) return 10;
  if (std::count(text.begin(), text.end(), '\f') != 2) return 11;
  const std::size_t first = text.find("Line 1\n"), last = text.find("Line 80\n");
  if (first == std::string::npos || last == std::string::npos || first > last) return 12;
  if (text.find("Script printout") == std::string::npos) return 13;
  return 0;
}

// Each step returns when it is not yet due; the child's exit code is the first step not done.
int RunTheFixtureScript(const std::filesystem::path& Home) {
  const TOffscreenApp app(Home);
  const std::string pdf = (Home / "printout.pdf").string();
  TMainForm form(Utf8ToWide(VT_PROGRAM), {"-NoAuto", "-script:" VT_FIXTURE_SCRIPT});
  std::u16string result;
  SetShowMessageHandler([&](const std::u16string& Text) { result = Text; });
  form.FormCreate();
  SetPrintDialogHandler([&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  int step = 1;
  RunPolled(form, std::chrono::seconds(60), [&] { std::_Exit(step); }, [&] {
    QWidget* window = nullptr;
    switch (step) {
      case 1:  // the form waits for its OK
        window = Shown("ScriptForm");
        if (!window || !dynamic_cast<TScriptFormWait*>(window)->WaitForButton) return;
        window->findChild<QPushButton*>("Ok")->click();
        ++step;
        return;
      case 2:  // the file dialog takes a typed name
        window = Shown("ScriptFileDialog");
        if (!window) return;
        window->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(pdf));
        QMetaObject::invokeMethod(window, "accept");
        ++step;
        return;
      case 3:  // done, with result 0
        window = Shown("ScrLogForm");
        if (!window || window->findChild<QLabel*>("ActionLabel")->text() != "Done" || result != u"0") return;
        std::_Exit(CheckPrintout(pdf));
    }
  });
  return 9;
}

TEST(ScriptClassWindows, TheFixtureScriptShowsAFormLogsAsksAndPrintsTwoPages) {
  TempFolder home;
  ExpectChildPasses([&] { return RunTheFixtureScript(home.Path()); });
}

}  // namespace
