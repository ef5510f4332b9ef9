// The printed parameter report of a small tree in memory: the device table's rows, the
// body's words, fonts, tabs and breaks by kind of parameter, and one print to PDF read
// back for its header and footer.
#include <gtest/gtest.h>

#include <QPrinter>

#include "ParameterTreeFixture.h"
#include "PdfText.h"
#include "TempFolder.h"
#include "parameters/values/EnumParameters.h"
#include "parameters/values/RadioParameters.h"
#include "platform/DateTime.h"
#include "report/ParameterReport.h"

namespace vt::test {
namespace {

class ParameterReport : public ParameterTreeTest {
 protected:
  void SetUp() override {
    ParameterTreeTest::SetUp();
    Load({Record("Directory", 100, 1, "Motion"), Record("Bool", 101, 2, "Jog", {{"DefValue", "0"}}),
          Record("Directory", 110, 2, "Guests only", {{"Permission", "64"}}),
          Record("Bool", 111, 3, "Brake", {{"DefValue", "0"}}),
          Record("Bool", 112, 3, "Never read", {{"DefValue", "0"}}),
          Record("RadioDir16", 120, 2, "Mode", {{"DefValue", "0"}}),
          Record("RadioChild", 121, 3, "Off", {{"ChildValue", "0"}}),
          Record("RadioDir16", 130, 2, "Unmatched", {{"DefValue", "0"}}),
          Record("RadioChild", 131, 3, "Off", {{"ChildValue", "0"}}),
          Record("RadioDirBit", 140, 2, "Flag", {{"DefValue", "0"}}),
          Record("RadioChildBit", 141, 3, "Set", {{"ChildValue", "1"}}),
          Record("RadioDirBit", 150, 2, "Unread flag", {{"DefValue", "0"}}),
          Record("EnumDir8", 160, 2, "Size", {{"DefValue", "0"}}),
          Record("EnumChild8", 161, 3, "Small", {{"ChildValue", "2"}}),
          Record("EnumDir16", 170, 2, "Unread size", {{"DefValue", "0"}}), Record("Directory", 200, 1, "Empty")});
    ASSERT_TRUE(Shown.empty()) << Shown.front();
    Commit(101, [](TParameter* P) { P->SetBoolValue(true); });
    Commit(111, [](TParameter* P) { P->SetBoolValue(false); });
    Commit(120, [](TParameter* P) { dynamic_cast<TRadioDir16Parameter*>(P)->SetValue(0); });
    Commit(130, [](TParameter* P) { dynamic_cast<TRadioDir16Parameter*>(P)->SetValue(9); });
    Commit(140, [](TParameter* P) { dynamic_cast<TRadioDirBitParameter*>(P)->SetValue(1); });
    Commit(160, [](TParameter* P) { dynamic_cast<TEnumDir8Parameter*>(P)->SetValue(2); });
  }
  void Commit(std::int32_t UPID, const std::function<void(TParameter*)>& Set) {
    Set(Find(UPID));
    Find(UPID)->CopyTempToData();
  }
  // The body as text: "*" before a bold word, "<n>" for n tabs, "|" for a break.
  static std::string Listing(const std::vector<TReportItem>& Items) {
    std::string text;
    for (const TReportItem& item : Items) {
      if (item.Kind == TReportItem::riBreak)
        text += "|\n";
      else if (item.Kind == TReportItem::riTabs)
        text += "<" + std::to_string(item.Count) + ">";
      else
        text += (item.Bold ? " *" : " ") + item.Text;
    }
    return text;
  }
  TParameterReport Report(TParameter* Start) {
    return ParameterReportOf(*Service, *Start, false, UserMask, QDateTime(QDate(2026, 3, 1), QTime(14, 5)));
  }
};

// Folders are bold headings; a value that is not valid says so; a folder the user may
// not read is left out while its readable children keep their depth; options show only
// as their selection's value (the 8-bit enumeration's in bold, a bit radio's "not valid"
// in bold); a selection of no option's value is "not assigned".
TEST_F(ParameterReport, WordsFontsAndTabsByKind) {
  const TParameterReport report = Report(Service->TreeRoot());
  EXPECT_EQ(Listing(report.Body),
            "<1> *Motion|\n"
            "<2> Jog: True |\n"
            "<3> Brake: False |\n"
            "<3> Never read: not valid|\n"
            "<2> *Mode Off|\n"
            "<2> *Unmatched not assigned|\n"
            "<2> *Flag Set|\n"
            "<2> *Unread flag *not valid|\n"
            "<2> *Size *Small|\n"
            "<2> *Unread size not valid|\n"
            "<1> *Empty|\n");
  EXPECT_EQ(report.Head, (std::vector<std::pair<AnsiString, AnsiString>>{{"Device Name:", Device->Caption()}}));
  EXPECT_EQ(report.Title, Device->Caption() + "/Parameters");
}

// Below a folder: its name in the table, its children one tab in; the device's type and
// serial number where the tree has them; a folder without children prints no line.
TEST_F(ParameterReport, TableRowsAndAFolderWithoutChildren) {
  Load({Record("String", 1020, 1, "Device type", {{"DefValue", "''"}, {"MaxSize", "16"}}),
        Record("String", 1040, 1, "Serial number", {{"DefValue", "''"}, {"MaxSize", "16"}})},
       "", "Tree2");
  Find(1020)->SetStrValue("VX2 Servo");
  Find(1020)->CopyTempToData();
  const TParameterReport motion = Report(Find(100));
  EXPECT_EQ(motion.Head, (std::vector<std::pair<AnsiString, AnsiString>>{{"Device Name:", Device->Caption()},
                                                                         {"Device Type:", "VX2 Servo"},
                                                                         {"Serial Number:", ""},
                                                                         {"Parameter Name:", "Motion"}}));
  EXPECT_EQ(Listing(motion.Body).substr(0, 17), "<1> Jog: True |\n<");
  EXPECT_TRUE(Report(Find(200)).Body.empty());
}

// Printed to PDF: the header, the table, the lines and the footer's date and time,
// without page numbers.
TEST_F(ParameterReport, PrintsToPDF) {
  TestApp();
  TempFolder dir;
  const std::string pdf = (dir.Path() / "report.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  TParameterReport report = Report(Service->TreeRoot());
  PrintParameterReport(printer, report);
  const std::string text = PdfText(pdf);
  ASSERT_FALSE(text.empty()) << "pdftotext (poppler-utils) must read " << pdf;
  const std::string time = WideToUtf8(ShortTimeText(QTime(14, 5)));
  for (const std::string& expected : {std::string("Parameter Configuration"), std::string("Device Name:"),
                                      std::string("not assigned"), "01/03/2026 " + time})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
  EXPECT_EQ(text.find("Page "), std::string::npos);
  if (const char* shots = std::getenv("VT_SCREENSHOT_DIR"))
    std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "ParameterReport.pdf",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace vt::test
