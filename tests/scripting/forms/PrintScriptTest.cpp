// The script class "PrintService" printing to PDF files that the test's print dialog
// hands it, read back with pdftotext and pdffonts: header, body and footer in their
// order over pages, fonts and their styles, sections and alignment, the dialog
// cancelled, and the methods without a document or a job.
#include <QPrinter>
#include <QProcess>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "PdfText.h"
#include "ScriptWindowsFixture.h"
#include "runtime/pagelayout/PrintDialog.h"

namespace vt::test {
namespace {

class PrintScriptTest : public ScriptWindowsTest {
 protected:
  void SetUp() override {
    ScriptWindowsTest::SetUp();
    Pdf = (Folder / "printout.pdf").string();
    SetPrintDialogHandler([this](QPrinter& Printer) {
      ++Dialogs;
      if (Cancel) return false;
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString(Pdf));
      return true;
    });
  }
  void TearDown() override {
    SetPrintDialogHandler(nullptr);
    ScriptWindowsTest::TearDown();
  }
  std::string Run(const std::string& Code) { return RunBlock("/p PrintService def " + Code); }
  // The fonts pdffonts lists, one name a line.
  std::string PdfFonts() const {
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {QString::fromStdString(Pdf)});
    if (!p.waitForFinished(60000)) return {};
    return p.readAllStandardOutput().toStdString();
  }

  std::string Pdf;
  bool Cancel = false;
  int Dialogs = 0;
};

// Enough body lines for a second page: the header comes on each, the body in order.
TEST_F(PrintScriptTest, HeaderOnEachPageAndTheBodyInOrder) {
  EXPECT_EQ(Run("p.CreateDoc 'Helvetica' 400 0 p.CreateFont pop 0 p.SetSection 'Test report' p.AddWord "
                "1 p.SetSection 0 1 80 [B /i exch def 'Line' p.AddWord i 1 p.AddTabs cvs p.AddWord p.AddBreak] for "
                "p.BeginPrint p.FinishPrint p.DestroyDoc"),
            "#1");
  const std::string text = PdfText(Pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) must read " << Pdf;
  std::size_t pages = 0, at = 0;
  for (std::size_t page = 0; (page = text.find('\f', page)) != std::string::npos; ++page) ++pages;
  EXPECT_GE(pages, 2U);
  std::size_t headers = 0;
  for (std::size_t found = 0; (found = text.find("Test report", found)) != std::string::npos; ++found) ++headers;
  EXPECT_EQ(headers, pages);
  // The tab comes out as one or more blanks, as many as pdftotext's layout guess makes.
  const std::string lines = std::regex_replace(text, std::regex(" +"), " ");
  for (int i = 0; i <= 80; ++i) {
    const std::size_t next = lines.find("Line " + std::to_string(i) + "\n", at);
    ASSERT_NE(next, std::string::npos) << i << " in:\n" << lines;
    at = next;
  }
}

TEST_F(PrintScriptTest, FontStyleBitsAndFontIndices) {
  EXPECT_EQ(Run("p.CreateDoc pop 'Helvetica' 400 2 p.CreateFont 'Helvetica' 400 257 p.CreateFont "
                "'Helvetica' 400 16 p.CreateFont p.ClearFont 'Helvetica' 400 0 p.CreateFont "
                "0 p.SetFont 'bold' p.AddWord p.BeginPrint p.FinishPrint"),
            "0 1 2 2");
  const std::string fonts = PdfFonts();
  EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

// Another section is the body; another alignment is left.
TEST_F(PrintScriptTest, OddSectionAndAlignmentValues) {
  EXPECT_EQ(Run("p.CreateDoc pop 'Helvetica' 400 0 p.CreateFont pop 2 p.SetSection 'footer' p.AddWord "
                "5 p.SetSection 3 p.SetHorzAlign 'body' p.AddWord 1 p.SetSection 'text' p.AddWord "
                "p.BeginPrint p.FinishPrint"),
            "");
  const std::string text = PdfText(Pdf);
  EXPECT_LT(text.find("body text"), text.find("footer"));
  EXPECT_EQ(text.find("body text"), text.find_first_not_of(" \n"));
}

TEST_F(PrintScriptTest, CreateDocTwicePushesOnceAndCancelCreatesNothing) {
  EXPECT_EQ(Run("p.CreateDoc p.CreateDoc"), "#1");
  EXPECT_EQ(Dialogs, 1);
  Cancel = true;
  EXPECT_EQ(Run("p.CreateDoc p.CreateDoc"), "#0 #0");
  EXPECT_EQ(Dialogs, 3);
}

TEST_F(PrintScriptTest, FinishPrintWithoutBeginPrintPrintsNothing) {
  EXPECT_EQ(Run("p.CreateDoc pop 'x' p.AddWord p.FinishPrint p.AbortPrint"), "");
  EXPECT_FALSE(std::filesystem::exists(Pdf));
}

TEST_F(PrintScriptTest, RefusalsAreScriptErrors) {
  EXPECT_EQ(Run("p.CreateDoc pop p.BeginPrint p.BeginPrint"), "Runtime error: already printing");
  EXPECT_EQ(Run("[B 'x' p.AddText] [B /Msg get] tryexcept [B 1 p.SetSection] [B /Msg get] tryexcept"),
            "'PrintService.AddText: no document, call CreateDoc first' "
            "'PrintService.SetSection: no document, call CreateDoc first'");
}

// An object that goes with its job open aborts it: no half printout stays.
TEST_F(PrintScriptTest, AnObjectLetGoAbortsItsJob) {
  EXPECT_EQ(Run("p.CreateDoc pop 'x' p.AddWord p.BeginPrint 'begun'"), "'begun'");
  ASSERT_TRUE(std::filesystem::exists(Pdf));
  Tasks.clear();
  RefObjManager().PurgeAutoReleasePool();
  EXPECT_FALSE(std::filesystem::exists(Pdf));
}

}  // namespace
}  // namespace vt::test
