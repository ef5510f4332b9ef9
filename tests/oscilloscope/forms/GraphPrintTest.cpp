// The graph window's printout through the commander's Print (tag 15) into a PDF file,
// read back with pdftotext: the header, the settings report's rows and formats, the
// channel table by the cursors in view (none for cursors out of it), the print list, the
// plot on landscape and portrait paper, and the screen plot's size afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GraphViewFixture.h"
#include "PdfText.h"
#include "Screenshots.h"
#include "devices/forms/ApplicationView.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/RecordingSettings.h"
#include "runtime/pagelayout/PrintDialog.h"

namespace {

using namespace vt;

// Records two channels from the simulated drive, prints the graph window into a PDF and checks the
// text read back from it. SetUp leaves a finished, fitted recording on screen. Print answers the
// print dialog in the user's place and triggers the commander's action by its tag, and its text
// goes to Has, Pages or a search by label. The report is expected to follow the active settings,
// so tests change those directly or hand the edited ones over before printing. Where the dialog or
// the settings box shows a figure too, that control supplies the expected text.
class GraphPrint : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    ASSERT_TRUE(ShowDefaultOverUdp());
    // The channels are switched on before Record, since a recording holds only those on at its
    // start. The fit comes last because its action stays disabled until there is valid data.
    for (int i = 0; i < 2; ++i) Client->FGeneralSettings->GetChannelSettings(i).FChannelOn = true;
    Record(*Client);
    Find<QToolButton>("FitViewTtb")->click();
  }
  void TearDown() override {
    // The handlers capture locals of a test or of Print by reference, so the last one is taken out
    // before the window and the drive go down.
    SetPrintDialogHandler(nullptr);
    GraphViewFixture::TearDown();
  }
  // Prints through the commander's action onto Orientation; the PDF's text ("\f" between
  // pages), empty when nothing was printed.
  std::string Print(QPageLayout::Orientation Orientation, bool Accept = true) {
    const std::string pdf = (Folder / "recording.pdf").string();
    // An earlier printout is deleted first: a file found after the action can then only come from
    // this call, which is how a cancelled print is told from a finished one.
    std::filesystem::remove(pdf);
    // Each call installs its own handler, as it refers to this call's path, orientation and
    // answer. The printer is set up even when Accept is false, so a print that ignored the refusal
    // would leave a file to be noticed.
    SetPrintDialogHandler([&](QPrinter& Printer) {
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString(pdf));
      Printer.setPageOrientation(Orientation);
      return Accept;
    });
    // A bare action is enough, because the view goes by the tag and not by the object. It must be
    // reported as handled even if the dialog is then cancelled.
    QAction print;
    SetActionTag(&print, PrintActionTag);
    bool handled = false;
    Host->CurrentView->ActionExecute(&print, handled);
    EXPECT_TRUE(handled);
    if (!std::filesystem::exists(pdf)) return {};
    KeepFile(pdf, Orientation == QPageLayout::Landscape ? "osci_print_landscape.pdf" : "osci_print_portrait.pdf");
    return PdfText(pdf);
  }
  // Starts with one page, so text without a form feed is a single page and empty text a single
  // empty one. A closing form feed adds an empty last page: "a\fb\f" gives "a", "b" and "".
  static std::vector<std::string> Pages(const std::string& Text) {
    std::vector<std::string> pages(1);
    for (const char c : Text) {
      if (c == '\f')
        pages.emplace_back();
      else
        pages.back().push_back(c);
    }
    return pages;
  }
  static bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

};

TEST_F(GraphPrint, PrintIsOfferedAndCancellingPrintsNothing) {
  QAction print, other;
  SetActionTag(&print, PrintActionTag);
  // Disabled beforehand, so that finding it enabled proves that the update did it. The action
  // without a tag must stay unhandled.
  print.setEnabled(false);
  bool handled = false;
  Host->CurrentView->ActionUpdate(&print, handled);
  EXPECT_TRUE(handled && print.isEnabled());
  handled = false;
  Host->CurrentView->ActionExecute(&other, handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(Print(QPageLayout::Portrait, false), "");
}

// A printer that cannot start (its folder is missing): the error shows, nothing is left.
TEST_F(GraphPrint, APrinterThatCannotStartShowsTheErrorAndPrintsNothing) {
  // The plot's bounds are kept to show that a print that fails leaves the screen layout as it was
  // and holds no print document.
  const QRect screenPlot(View->Plotbox->FLeft, View->Plotbox->FTop, View->Plotbox->FWidth, View->Plotbox->FHeight);
  const std::string pdf = (Folder / "missing" / "recording.pdf").string();
  SetPrintDialogHandler([&](QPrinter& Printer) {
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  QAction print;
  SetActionTag(&print, PrintActionTag);
  bool handled = false;
  Host->CurrentView->ActionExecute(&print, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Error code 4F534349"}));
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(QRect(View->Plotbox->FLeft, View->Plotbox->FTop, View->Plotbox->FWidth, View->Plotbox->FHeight),
            screenPlot);
  EXPECT_EQ(View->PrintDoc.get(), nullptr);
}

TEST_F(GraphPrint, ReportRowsFormatsAndEmptyPrintList) {
  TGeneralSettings& active = *Client->FActGeneralSettings;
  active.FRecordingTime = 0.0125;
  active.FRecTimeDispUnit = "ms";
  active.FPretrigger = false;
  active.FDelay = false;
  active.FTrigCond = 2;
  Client->FName = "Press run";
  // Addresses and names are two lists describing the same entries, so both are emptied together.
  Client->FPrintSettings->CommentAddresList.clear();
  Client->FPrintSettings->CommentNameList.clear();
  const QRect screenPlot(View->Plotbox->FLeft, View->Plotbox->FTop, View->Plotbox->FWidth, View->Plotbox->FHeight);

  const std::string text = Print(QPageLayout::Portrait);
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(Has(text, "Oscilloscope: Press run")) << text;
  EXPECT_TRUE(Has(text, "Device Name:")) << text;
  EXPECT_TRUE(Has(text, "Recording time:")) << text;
  EXPECT_TRUE(Has(text, "12.5ms")) << text;
  EXPECT_FALSE(Has(text, "Pretrigger:")) << text;
  EXPECT_FALSE(Has(text, "Delay time:")) << text;
  const auto condition = text.find("Trigger condition:");
  ASSERT_NE(condition, std::string::npos);
  const std::string conditionLine = text.substr(condition, text.find('\n', condition) - condition);
  // The condition is the last word of its line, whatever blanks the layout puts between: "Trigger
  // condition:   B" yields "B". FTrigCond 2 must print as B.
  EXPECT_EQ(conditionLine.substr(conditionLine.find_last_of(' ') + 1), "B") << conditionLine;
  // No cursor: no cursor rows, the channel table of two columns.
  EXPECT_FALSE(Has(text, "Cursor1")) << text;
  EXPECT_TRUE(Has(text, "Ch1:")) << text;
  EXPECT_TRUE(Has(text, "Ch2:")) << text;
  // The empty print list leaves its heads alone below the channels.
  const auto heads = text.find("Name", text.find("Ch2:"));
  ASSERT_NE(heads, std::string::npos) << text;
  const std::string headLine = text.substr(heads, text.find('\n', heads) - heads);
  EXPECT_TRUE(Has(headLine, "UPID") && Has(headLine, "Value")) << headLine;
  // After the line of heads only blanks, line ends and page breaks may follow; any other character
  // would be an entry of the list.
  EXPECT_EQ(text.find_first_not_of(" \n\f", text.find('\n', heads)), std::string::npos) << text;
  // The screen plot is as it was.
  EXPECT_EQ(QRect(View->Plotbox->FLeft, View->Plotbox->FTop, View->Plotbox->FWidth, View->Plotbox->FHeight),
            screenPlot);
  EXPECT_EQ(View->PrintDoc.get(), nullptr);
}

// Each figure of the report that has a unit states what the settings dialog shows for
// the same settings: the recording time, the delay and a trigger's level in its
// variable's unit (the level is kept raw).
TEST_F(GraphPrint, FiguresWithAUnitStateWhatTheSettingsDialogShows) {
  TGeneralSettings& settings = *Client->FGeneralSettings;
  settings.FRecordingTime = 0.0125;
  settings.FRecTimeDispUnit = "ms";
  settings.FDelay = true;
  settings.FDelValue = 0.0025;
  settings.FDelTimeDispUnit = "ms";
  struct TFigure {
    std::string Label, Shown;
  };
  std::vector<TFigure> figures;
  // The click returns only once the dialog has closed, so the figures and the settings are final
  // after this call.
  OpenSetView("SetTtb", [&](TOsciSetView& dialog) {
    Choose(In<QComboBox>(dialog, "TrigCondCbo"), "A");
    // The first trigger variable that is scaled into a unit.
    QComboBox* sections = In<QComboBox>(dialog, "TrADirCbo");
    QComboBox* variables = In<QComboBox>(dialog, "TrAVarCbo");
    const TTriggerSettings& trigger = dialog.FSettings->GetTriggerSettings(0);
    // With a scale of 1 the raw level and the shown one would be equal, and a report printing the
    // raw level would pass unnoticed.
    const auto scaled = [&] {
      return trigger.FVarScale != 0 && trigger.FVarScale != 1 && !trigger.FVarUnit.empty() &&
             In<QLineEdit>(dialog, "TrAValEdt")->isEnabled();
    };
    // The check precedes each choice, so both loops stop with the first fitting variable still
    // selected. The count is read anew on each pass, as choosing a section may change the list of
    // variables.
    for (int d = 0; d < sections->count() && !scaled(); ++d) {
      ChooseAt(sections, d);
      for (int v = 0; v < variables->count() && !scaled(); ++v) ChooseAt(variables, v);
    }
    ASSERT_TRUE(scaled());
    Enter(In<QLineEdit>(dialog, "TrAValEdt"), "25");
    const QString unitLabel = In<QLabel>(dialog, "TrAValUnitLbl")->text();
    // Takes what stands between the brackets: "[mm]" becomes "mm]" and then "mm".
    const QString unit = unitLabel.section('[', 1).section(']', 0, 0);
    const auto shown = [&](const char* Edit, const char* Unit) {
      return (In<QLineEdit>(dialog, Edit)->text() + In<QComboBox>(dialog, Unit)->currentText()).toStdString();
    };
    // The level is read back from its edit, not assumed to be the typed 25, so the report is held
    // to what the dialog makes of the entry. Number and unit join without a blank, as in "12.5ms".
    figures = {{"Recording time:", shown("RecTimeEdt", "RecTimeUnitCbo")},
               {"Delay time:", shown("DelEdt", "DelTimeUnitCbo")},
               {"on level:", (In<QLineEdit>(dialog, "TrAValEdt")->text() + unit).toStdString()}};
    In<QPushButton>(dialog, "OkBtn")->click();
  });
  // A failed assertion inside the dialog's function leaves only that function. The list is then
  // still empty, and the test ends here.
  ASSERT_EQ(figures.size(), 3u);
  // The dialog edits the general settings while the report states the active ones, so they are
  // handed over without a new recording.
  Client->FActGeneralSettings->SetProperties(settings);
  const std::string text = Print(QPageLayout::Portrait);
  for (const TFigure& figure : figures) {
    const auto label = text.find(figure.Label);
    ASSERT_NE(label, std::string::npos) << figure.Label << "\n" << text;
    const auto value = text.find_first_not_of(' ', label + figure.Label.size());
    // The figure ends at a blank, a closing bracket or the line's end: from "Delay time:   2.5ms"
    // it is "2.5ms".
    EXPECT_EQ(text.substr(value, text.find_first_of(" )\n", value) - value), figure.Shown) << figure.Label;
  }
}

// With both cursors in view, the printed values at them, their difference and the
// cursors' time difference are the settings box's.
TEST_F(GraphPrint, CursorFiguresStateWhatTheSettingsBoxShows) {
  Find<QToolButton>("Cursor1OnOff")->click();
  Find<QToolButton>("Cursor2OnOff")->click();
  ASSERT_EQ(View->GetNumberOfActiveCursors(), 2);
  const std::vector<std::string> lines = SettingsLines(*View);
  const auto row =
      std::find_if(lines.begin(), lines.end(), [](const std::string& Line) { return Line.starts_with("1: "); });
  ASSERT_NE(row, lines.end());
  // "1: caption||value 1|value 2|difference|time difference", each cell's words by blanks.
  std::vector<std::string> cells;
  std::istringstream shown(row->substr(row->find("||") + 2));
  for (std::string cell; std::getline(shown, cell, '|');) cells.push_back(cell);
  ASSERT_EQ(cells.size(), 4u) << *row;
  const std::string text = Print(QPageLayout::Portrait);
  // The PDF's text pads its columns with blanks, so runs of them shrink to one before comparing: "
  // 1.5   mm " becomes "1.5 mm".
  const auto collapsed = [](const std::string& Line) {
    std::istringstream words(Line);
    std::string word, all;
    while (words >> word) all += (all.empty() ? "" : " ") + word;
    return all;
  };
  const auto line = [&](const std::string& Label) {
    const std::size_t at = text.find(Label);
    // A missing label gives a text that no cell holds, so it cannot pass as an empty value.
    if (at == std::string::npos) return std::string("<not printed>");
    return collapsed(text.substr(at + Label.size(), text.find('\n', at) - at - Label.size()));
  };
  EXPECT_EQ(line("Position Diff. (C2 - C1)"), collapsed(cells[3]));
  const std::string channel = line("Ch1:");
  for (int i = 0; i < 3; ++i) {
    const std::string value = collapsed(cells[static_cast<std::size_t>(i)]);
    // An empty value would be found in any line, hence the check that there is one.
    EXPECT_TRUE(!value.empty() && Has(channel, value)) << value << "\n" << channel;
  }
}

TEST_F(GraphPrint, CursorRowsAndChannelColumnsFollowTheCursorsInView) {
  const std::string none = Print(QPageLayout::Portrait);
  EXPECT_TRUE(Has(none, "Variable")) << none;
  EXPECT_FALSE(Has(none, "Cursor1 Value")) << none;

  Find<QToolButton>("Cursor1OnOff")->click();
  const std::string one = Print(QPageLayout::Portrait);
  EXPECT_TRUE(Has(one, "Cursor1 Value")) << one;
  EXPECT_FALSE(Has(one, "Cursor2 - Cursor1")) << one;
  EXPECT_FALSE(Has(one, "Position Diff.")) << one;

  Find<QToolButton>("Cursor2OnOff")->click();
  const std::string two = Print(QPageLayout::Portrait);
  for (const char* part : {"Cursor1 Position", "Cursor2 Position", "Position Diff. (C2 - C1)", "Cursor1 Value",
                           "Cursor2 Value", "Cursor2 - Cursor1"})
    EXPECT_TRUE(Has(two, part)) << part << "\n" << two;

  // Both switched on but out of view, one left of it and one half a division right of it:
  // neither is counted.
  const TPLPlotAxis& time = *View->Plotbox->DefaultHorzAxis();
  // Half a division beyond either end of the axis: one running from 0 to 500 by 50 would put the
  // cursors at -25 and 525.
  Client->FCursor1TimePosition = time.FStartValue - time.FDivWidth / 2;
  Client->FCursor2TimePosition = time.FStartValue + time.FSpaceValue + time.FDivWidth / 2;
  View->UpdateCursorPosition();
  // Both must still be switched on, so that the count of 0 comes from their positions alone.
  ASSERT_TRUE(Client->FCursor1Enable && Client->FCursor2Enable);
  EXPECT_EQ(View->GetNumberOfActiveCursors(), 0);
  const std::string outside = Print(QPageLayout::Portrait);
  EXPECT_TRUE(Has(outside, "Variable")) << outside;
  EXPECT_FALSE(Has(outside, "Cursor")) << outside;
}

TEST_F(GraphPrint, LandscapePlotFillsTheFirstPagePortraitKeepsTheReportBeneath) {
  Client->FPrintSettings->InitDefaultList(Service->ParameterService(), Service->VariableService());
  // Guards the access to the first name below, which needs a list that is not empty.
  ASSERT_GT(Client->FPrintSettings->Count(), 0);
  const std::string firstName = Client->FPrintSettings->CommentNameList.front();

  const std::vector<std::string> portrait = Pages(Print(QPageLayout::Portrait));
  ASSERT_FALSE(portrait.empty());
  EXPECT_TRUE(Has(portrait[0], "Device Name:")) << portrait[0];

  const std::vector<std::string> landscape = Pages(Print(QPageLayout::Landscape));
  ASSERT_GE(landscape.size(), 2u);
  EXPECT_TRUE(Has(landscape[0], "Oscilloscope: ")) << landscape[0];
  EXPECT_FALSE(Has(landscape[0], "Device Name:")) << landscape[0];
  // The later pages are joined, as the test leaves open which of them holds the settings and the
  // print list.
  std::string rest;
  for (std::size_t i = 1; i < landscape.size(); ++i) rest += landscape[i];
  EXPECT_TRUE(Has(rest, "Device Name:")) << rest;
  EXPECT_TRUE(Has(rest, firstName)) << rest;
}

}  // namespace
