// Each figure with a unit that the parameter documents state, against what the windows
// show for the same tree in memory: the printed report (a PDF read back), the text
// export's scaled value and the reference document's value rows against the parameter
// window's cells; the document's scale and offset of a variable against the variable
// list's. Each of a unit that carries an extra factor on this drive and of one without.
#include <gtest/gtest.h>

#include <QPrinter>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <sstream>

#include "ParameterTreeFixture.h"
#include "PdfText.h"
#include "TempFolder.h"
#include "VariableViewsFixture.h"
#include "parameters/forms/ParameterView.h"
#include "report/HtmlTreeDoc.h"
#include "report/ParameterReport.h"
#include "report/ParameterTextExport.h"
#include "variables/forms/ExpListView.h"

namespace vt::test {
namespace {

const TField OpenToAll = {"Permission", "255"};
const TField InBothMemories = {"AddrUsage", "15"};

// Unit 1 in mm, scale 0.001 and offset 0.5, with its factor in the parameters 500 and
// 504 (the low and the high half of a double); unit 2 the same without a factor.
const char* const UnitsWithAFactor =
    "/Units [A [D /UUID 1 /UnitName 'Position' /SICaption 'm' /SIOffset 0.0005 /SIScale 1.0E-6 /SIFUPID 500"
    " /MetricCaption 'mm' /MetricOffset 0.5 /MetricScale 0.001 /MetricFUPID 500 /ImperialCaption 'in'"
    " /ImperialOffset 0.0 /ImperialScale 1.0]"
    " [D /UUID 2 /UnitName 'Length' /SICaption 'm' /SIOffset 0.0005 /SIScale 1.0E-6 /MetricCaption 'mm'"
    " /MetricOffset 0.5 /MetricScale 0.001 /ImperialCaption 'in' /ImperialOffset 0.0 /ImperialScale 1.0]]";

// The first layer's reference document, as lines.
std::vector<std::string> Doc(TParameterService& Parameters, const TVariableService* Variables) {
  std::string text;
  WriteHtmlTreeDoc(Parameters, Variables, 1, UserMask, "English", [&](std::string_view Bytes) { text += Bytes; });
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// The value cell after the row's first cell Label in the document's Entry ("Parameter 0065").
std::string DocValue(const std::vector<std::string>& Lines, const std::string& Entry, const char* Label) {
  const auto entry = std::find(Lines.begin(), Lines.end(), "<p><h3>" + Entry + "h</h3></p>");
  const auto row = std::find(entry, Lines.end(), std::string("<td VALIGN=\"TOP\">") + Label + "</td>");
  if (row == Lines.end() || row + 1 == Lines.end()) return "<not in the document>";
  const std::string& cell = *(row + 1);
  const std::size_t open = cell.find('>') + 1;
  return cell.substr(open, cell.rfind("</td>") - open);
}

// The tree fixture's records.
struct TRecords : ParameterTreeTest {
  using ParameterTreeTest::Record;
};

// The factor 2.0 (0x40000000 00000000) of unit 1 in the parameters 500 and 504.
std::vector<std::string> FactorRecords() {
  const auto half = [](int UPID) {
    return TRecords::Record("UInt32", UPID, 2, "Factor " + std::to_string(UPID),
                                     {OpenToAll, InBothMemories, {"UUID", "2"}, {"MinValue", "0"},
                                      {"MaxValue", "4294967295"}, {"DefValue", "0"}});
  };
  return {TRecords::Record("String", 1300, 1, "OS name", {{"DefValue", "'VXOS'"}, {"MaxSize", "16"}}),
          half(500), half(504)};
}
void SetFactor(TParameterService& Parameters, TUnitSystem System) {
  for (const auto& [upid, value] : {std::pair{1300, 0}, std::pair{500, 0}, std::pair{504, 0x40000000}}) {
    TParameter* p = Parameters.FindParameter(upid);
    if (upid == 1300)
      p->SetStrValue("VXOS_VX2");
    else
      p->SetIntValue(System, value);
    p->CopyTempToData();
  }
}

class PrintedFigures : public ParameterTreeTest {
 protected:
  void SetUp() override {
    TestApp();
    ParameterTreeTest::SetUp();
    const auto number = [](int UPID, const char* Caption, const char* Unit) {
      return Record("SInt32", UPID, 2, Caption,
                    {OpenToAll, InBothMemories, {"UUID", Unit}, {"MinValue", "-20000"}, {"MaxValue", "20000"},
                     {"DefValue", "1000"}, {"DisplayMode", "'SCALED'"}});
    };
    std::vector<std::string> records = FactorRecords();
    records.insert(records.end(), {Record("Directory", 100, 1, "Axis", {OpenToAll, {"AddrUsage", "0"}}),
                                   number(101, "Position", "1"), number(102, "Length", "2")});
    Load(records, UnitsWithAFactor);
    ASSERT_TRUE(Shown.empty()) << Shown.front();
    SetFactor(*Service, Units->GetUnitSystem());
    Commit(101, 12000);
    Commit(102, 12000);
    SetUser(u"USER");
    Form = std::make_unique<TParAppViewForm>();
    Form->ApplicationExecute(vaCreate);
    Form->FParameterService = Service;
    Form->FDevice = Device;
    Form->FUserName = "USER";
    Form->FPermission = UserMask;
    Form->FDirectoryParameter = dynamic_cast<TGenericDirParameter*>(Find(100));
    ASSERT_NE(Form->FDirectoryParameter, nullptr);
    Form->BuildListView();
  }
  void TearDown() override {
    Form->ApplicationExecute(vaDestroy);
    Form.reset();
    ParameterTreeTest::TearDown();
  }
  void Commit(std::int32_t UPID, std::int64_t Value) {
    Find(UPID)->SetIntValue(Units->GetUnitSystem(), Value);
    Find(UPID)->CopyTempToData();
  }
  // The window's cell, its blanks at the ends dropped.
  std::string Cell(const char* Caption, int Column) const {
    const QList<QTreeWidgetItem*> rows = Form->ListView->findItems(Caption, Qt::MatchExactly);
    return rows.isEmpty() ? "<not in the window>" : rows.front()->text(Column).trimmed().toStdString();
  }
  // The printed report's words after "Caption:", blanks between them single.
  std::string Printed(const std::string& Pdf, const char* Caption) const {
    const std::string text = PdfText(Pdf);
    const std::size_t at = text.find(std::string(Caption) + ":");
    if (at == std::string::npos) return "<not printed>";
    std::istringstream line(text.substr(at, text.find('\n', at) - at));
    std::string word, words;
    line >> word;
    while (line >> word) words += (words.empty() ? "" : " ") + word;
    return words;
  }

  std::unique_ptr<TParAppViewForm> Form;
};

TEST_F(PrintedFigures, ParameterDocumentsStateWhatTheWindowShows) {
  TempFolder folder;
  const std::string pdf = (folder.Path() / "parameters.pdf").string();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  PrintParameterReport(printer, ParameterReportOf(*Service, *Find(100), false, UserMask, QDateTime::currentDateTime()));
  const std::vector<std::string> doc = Doc(*Service, nullptr);
  using F = TParAppViewForm;
  struct TFigure {
    const char* Parameter;
    std::string Entry;  // the reference document's entry
    const char* Document;
    std::string Stated;
    int Column;  // the window's
  };
  const auto exported = [&](std::int32_t UPID) {
    const std::vector<AnsiString> lines = ParameterTextLines(*Find(UPID), {true, Units->GetUnitSystem()}, false);
    if (lines.empty()) return std::string("<no line>");
    return TrimBlanksAndTabs(lines.front().substr(lines.front().rfind(',') + 1));
  };
  std::vector<TFigure> figures;
  for (const auto& [caption, upid, entry] :
       {std::tuple{"Position", 101, "Parameter 0065"}, std::tuple{"Length", 102, "Parameter 0066"}}) {
    figures.push_back({caption, entry, "printed report", Printed(pdf, caption), F::colValue});
    figures.push_back({caption, entry, "text export", exported(upid), F::colValue});
    for (const auto& [label, column] : {std::pair{"Scale", F::colScale}, std::pair{"Offset", F::colOffset},
                                        std::pair{"Minimal Value", F::colMin}, std::pair{"Maximal Value", F::colMax},
                                        std::pair{"Default Value", F::colDefault}})
      figures.push_back({caption, entry, label, DocValue(doc, entry, label), column});
  }
  for (const TFigure& figure : figures)
    EXPECT_EQ(figure.Stated, Cell(figure.Parameter, figure.Column)) << figure.Parameter << ", " << figure.Document;
}

// The variable list and the reference document of the same variables: the scale and
// offset of one whose unit carries the factor and of one without.
class PrintedVariableFigures : public VariableViews {};

TEST_F(PrintedVariableFigures, TheReferenceDocumentStatesWhatTheVariableListShows) {
  Load(FactorRecords(), UnitsWithAFactor);
  SetFactor(*Service, Units->GetUnitSystem());
  const auto variable = [](int UPID, const char* Caption, const char* Unit) {
    return Variable("SInt32", UPID, Caption, {{"UUID", Unit}, {"DisplayMode", "'SCALED'"}});
  };
  Open({Section(70000, 1, "Motion"), variable(2600, "Speed", "1"), variable(2601, "Travel", "2")}, u"USER");
  auto* form = Shows<TVarAppViewForm>("\\Motion");
  ASSERT_NE(form, nullptr);
  const std::vector<std::string> doc = Doc(*Service, Variables);
  const auto cell = [&](const char* Caption, int Column) {
    const QList<QTreeWidgetItem*> rows = form->ListView->findItems(Caption, Qt::MatchExactly);
    return rows.isEmpty() ? std::string("<not in the window>") : rows.front()->text(Column).trimmed().toStdString();
  };
  for (const auto& [caption, entry] : {std::pair{"Speed", "Variable 0A28"}, std::pair{"Travel", "Variable 0A29"}})
    for (const auto& [label, column] :
         {std::pair{"Scale", TVarAppViewForm::colScale}, std::pair{"Offset", TVarAppViewForm::colOffset}})
      EXPECT_EQ(DocValue(doc, entry, label), cell(caption, column)) << caption << ", " << label;
}

}  // namespace
}  // namespace vt::test
