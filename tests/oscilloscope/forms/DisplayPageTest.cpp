// The settings dialog's page "Display", opened from the graph window's "D" button on a
// recording of drivesim, offscreen: the value axes' ranges in both modes and their
// rejections, the time axis, the graph thickness and drawing style that act on the
// service at once, "Save Color Set" on the manager's defaults, and Ok and Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

#include "GraphViewFixture.h"
#include "Screenshots.h"
#include "oscilloscope/DisplaySettings.h"
#include "oscilloscope/OscilloscopeManager.h"
#include "oscilloscope/OscilloscopeService.h"
#include "oscilloscope/PrintSettings.h"
#include "oscilloscope/forms/OsciSetView.h"
#include "runtime/settings/ApplicationState.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace {

using namespace vt;

class DisplayPage : public GraphViewFixture {
 protected:
  void SetUp() override {
    GraphViewFixture::SetUp();
    ASSERT_TRUE(ShowDefaultOverUdp());
    Axis(0).FOffset = 20;
    Axis(0).FDivWidth = 5;
  }
  void TearDown() override {
    FreeUPIDBrowserForm();  // while the application lives
    GraphViewFixture::TearDown();
  }
  TAxisDisplayInfo& Axis(int I) const { return Client->FDisplaySettings->GetAxisDisInfoAt(I); }
  // Clicks the tool bar's display button; While runs in the open dialog, which is left
  // with Cancel unless While closed it.
  void OpenDisplay(const std::function<void(TOsciSetView&)>& While) { OpenSetView("DispSetTtb", While); }
  // Clicks "Add" and lets Act work the UPID browser once it shows its tree; a browser
  // that never shows is cancelled.
  void InBrowser(TOsciSetView& Dialog, const std::function<void(QDialog&)>& Act) {
    QTimer::singleShot(0, [&] {
      QDialog* browser = nullptr;
      EXPECT_TRUE(StepUntil([&] {
        browser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return browser && browser != &Dialog && browser->findChild<QWidget*>("MainPanel")->isVisible();
      }));
      if (browser && browser != &Dialog) {
        Act(*browser);
        if (browser->isVisible()) browser->reject();
      }
    });
    In<QPushButton>(Dialog, "AddButton")->click();
  }
  static std::pair<QString, QString> Texts(TOsciSetView& Dialog, const char* From, const char* To) {
    return {In<QLineEdit>(Dialog, From)->text(), In<QLineEdit>(Dialog, To)->text()};
  }

};

TEST_F(DisplayPage, ValueAxisRangesInBothModesAndTheirRejections) {
  View->UpdateActions();
  ASSERT_TRUE(View->DisSetAct->isEnabled());
  OpenDisplay([&](TOsciSetView& dialog) {
    QTabWidget* pages = In<QTabWidget>(dialog, "PageControl");
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(dialog.Display)));
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(dialog.General)));
    EXPECT_TRUE(In<QCheckBox>(dialog, "Y1ShowChk")->text().startsWith("Channel1: "));
    EXPECT_EQ(Texts(dialog, "Y1OffsetEdt", "Y1ScaleEdt"), std::make_pair(QString("20"), QString("5")));
    In<QRadioButton>(dialog, "MinMaxRadioBtn")->click();
    EXPECT_EQ(In<QLabel>(dialog, "Label3")->text(), "Minimum:");
    EXPECT_EQ(Texts(dialog, "Y1OffsetEdt", "Y1ScaleEdt"), std::make_pair(QString("-5"), QString("45")));
    KeepScreenshot(&dialog, "osci_display_page");
    TAxisDisplayInfo& axis = dialog.FDisplaySettings->GetAxisDisInfoAt(0);
    Enter(In<QLineEdit>(dialog, "Y1OffsetEdt"), "0");
    EXPECT_DOUBLE_EQ(axis.FDivWidth, 4.5);
    EXPECT_DOUBLE_EQ(axis.FOffset, 22.5);
    EXPECT_TRUE(Boxes.empty());
    // A maximum equal to the minimum, a minimum above the maximum: refused, shown again.
    Enter(In<QLineEdit>(dialog, "Y1ScaleEdt"), "0");
    Enter(In<QLineEdit>(dialog, "Y1OffsetEdt"), "50");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"The value must be bigger then the min value.",
                                               "The value must be smaller then the max value"}));
    EXPECT_EQ(Texts(dialog, "Y1OffsetEdt", "Y1ScaleEdt"), std::make_pair(QString("0"), QString("45")));
    Boxes.clear();
    In<QRadioButton>(dialog, "OffDevRadioBtn")->click();
    EXPECT_EQ(In<QLabel>(dialog, "Label16")->text(), "Division width:");
    Enter(In<QLineEdit>(dialog, "Y1ScaleEdt"), "0");
    Enter(In<QLineEdit>(dialog, "Y1ScaleEdt"), "x");
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0], "The value must be greater than 0");
    EXPECT_EQ(In<QLineEdit>(dialog, "Y1ScaleEdt")->text(), "4.5");
    Enter(In<QLineEdit>(dialog, "Y1OffsetEdt"), "-3");
    EXPECT_DOUBLE_EQ(axis.FOffset, -3);
    // Shown again, a value has at most eight decimals, as every number of the page.
    Enter(In<QLineEdit>(dialog, "Y1ScaleEdt"), "0.123456789012");
    In<QRadioButton>(dialog, "OffDevRadioBtn")->click();
    EXPECT_EQ(In<QLineEdit>(dialog, "Y1ScaleEdt")->text(), "0.12345679");
    Enter(In<QLineEdit>(dialog, "Y1ScaleEdt"), "4.5");
    In<QPushButton>(dialog, "OkBtn")->click();
  });
  // Ok hands the copy to the recording, and the graph's axis follows.
  EXPECT_DOUBLE_EQ(Axis(0).FOffset, -3);
  EXPECT_DOUBLE_EQ(Axis(0).FDivWidth, 4.5);
  EXPECT_DOUBLE_EQ(View->GetChanDataViews(0).FGraph->FVertAxis->FDivWidth, 4.5);
  // Cancel leaves it.
  OpenDisplay([&](TOsciSetView& dialog) { Enter(In<QLineEdit>(dialog, "Y1OffsetEdt"), "7"); });
  EXPECT_DOUBLE_EQ(Axis(0).FOffset, -3);
}

TEST_F(DisplayPage, TimeAxisInItsUnitWithoutChecks) {
  TAxisDisplayInfo& time = Client->FDisplaySettings->FAxisXDisInfo;
  time.FDispUnit = "s";
  time.FOffset = 0.01;
  time.FDivWidth = 0.002;
  OpenDisplay([&](TOsciSetView& dialog) {
    In<QRadioButton>(dialog, "MinMaxRadioBtn")->click();
    EXPECT_EQ(Texts(dialog, "AxisXOffsetEdt", "AxisXScaleEdt"), std::make_pair(QString("0.01"), QString("0.03")));
    // The unit changes, minimum and maximum stay shown.
    QComboBox* unit = In<QComboBox>(dialog, "AxisXDisUnitCbo");
    unit->setCurrentIndex(unit->findText("ms"));
    emit unit->activated(unit->currentIndex());
    EXPECT_EQ(Texts(dialog, "AxisXOffsetEdt", "AxisXScaleEdt"), std::make_pair(QString("10"), QString("30")));
    Enter(In<QLineEdit>(dialog, "AxisXScaleEdt"), "5");
    const TAxisDisplayInfo& x = dialog.FDisplaySettings->FAxisXDisInfo;
    EXPECT_NEAR(x.FDivWidth, -0.0005, 1e-12);
    EXPECT_NEAR(x.FOffset, 0.01, 1e-12);
    EXPECT_TRUE(Boxes.empty());
    In<QRadioButton>(dialog, "OffDevRadioBtn")->click();
  });
}

TEST_F(DisplayPage, ThicknessAndStyleActOnTheServiceAtOnce) {
  Service->FGraphThickness = 40;
  Service->FDotLineStatus = 0;
  OpenDisplay([&](TOsciSetView& dialog) {
    QLineEdit* thickness = In<QLineEdit>(dialog, "GraphThicknessEdit");
    Enter(thickness, "499");
    EXPECT_EQ(Service->FGraphThickness, 499);
    for (const char* wrong : {"500", "0"}) {
      Enter(thickness, wrong);
      EXPECT_EQ(thickness->text(), "499") << wrong;
    }
    EXPECT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Service->FGraphThickness, 499);
    thickness->clear();
    thickness->setFocus();
    QTest::keyClicks(thickness, "a0b");
    EXPECT_EQ(thickness->text(), "");
    Enter(thickness, "");
    EXPECT_EQ(thickness->text(), "40");
    EXPECT_EQ(Service->FGraphThickness, 40);
    QPushButton* style = In<QPushButton>(dialog, "DotLineButton");
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
      style->click();
      seen.push_back(Service->FDotLineStatus);
      EXPECT_EQ(style->property("ImageIndex").toInt(), 201 + Service->FDotLineStatus);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
  });
}

TEST_F(DisplayPage, SaveColorSetChangesOnlyTheDefaultsColours) {
  ASSERT_TRUE(OsciManager && OsciManager->FActiveSettings);
  auto* display = dynamic_cast<TSLNamedCollection*>(OsciManager->FActiveSettings->GetObjWithName(u"DisplaySettings"));
  ASSERT_NE(display, nullptr);
  auto* axes = dynamic_cast<TSLCollection*>(display->GetObjWithName(u"DisplayInfoArr"));
  ASSERT_NE(axes, nullptr);
  auto* first = dynamic_cast<TSLNamedCollection*>(axes->GetObjAtIndex(0));
  ASSERT_NE(first, nullptr);
  TAxisDisplayInfo before(first);
  OsciManager->FDefaultSettingsModifiedByUser = false;
  Axis(0).FColor = 0x123456;
  Axis(0).FOffset = before.FOffset + 100;
  OpenDisplay([&](TOsciSetView& dialog) { In<QPushButton>(dialog, "SaveColorSetBtn")->click(); });
  TAxisDisplayInfo after(first);
  EXPECT_EQ(after.FColor, 0x123456);
  EXPECT_DOUBLE_EQ(after.FOffset, before.FOffset);
  EXPECT_DOUBLE_EQ(after.FDivWidth, before.FDivWidth);
  EXPECT_EQ(after.FVisible, before.FVisible);
  EXPECT_TRUE(OsciManager->FDefaultSettingsModifiedByUser);
}

// A recording whose print list holds an entry of the user's besides the defaults.
TEST_F(DisplayPage, PrintListKeepsItsDefaultsAndShowsUPIDsAsTheProgramDoes) {
  TPrintSettings& print = *Client->FPrintSettings;
  ASSERT_GT(print.Count(), 1);
  const int defaults = print.Count();
  const std::string firstDefault = print.CommentNameList.front();
  print.AddItem(0x0410, *Service->ParameterService());
  ASSERT_EQ(print.Count(), defaults + 1);
  const AnsiString mode = ApplicationState().UPIDDispMode;
  for (const char* shown : {"DEC", "HEX"}) {
    ApplicationState().UPIDDispMode = shown;
    OpenDisplay([&](TOsciSetView& dialog) {
      QListWidget* upids = In<QListWidget>(dialog, "ListBox2");
      ASSERT_EQ(upids->count(), defaults + 1);
      EXPECT_EQ(upids->item(defaults)->text(), std::string(shown) == "DEC" ? "1040" : "0410h");
    });
  }
  ApplicationState().UPIDDispMode = mode;
  OpenDisplay([&](TOsciSetView& dialog) {
    dialog.PageControl->setCurrentWidget(dialog.Print);
    QListWidget* names = In<QListWidget>(dialog, "ListBox1");
    QListWidget* upids = In<QListWidget>(dialog, "ListBox2");
    QPushButton* remove = In<QPushButton>(dialog, "DeleteButton");
    EXPECT_FALSE(remove->isVisibleTo(&dialog));
    In<QRadioButton>(dialog, "AdvancedUser")->click();
    EXPECT_TRUE(remove->isVisibleTo(&dialog));
    KeepScreenshot(&dialog, "osci_print_page");
    // A default entry stays; the selection goes along in the other list.
    names->setCurrentRow(0);
    EXPECT_EQ(upids->currentRow(), 0);
    remove->click();
    EXPECT_EQ(names->count(), defaults + 1);
    EXPECT_EQ(names->item(0)->text().toStdString(), firstDefault);
    upids->setCurrentRow(defaults);
    remove->click();
    EXPECT_EQ(names->count(), defaults);
    EXPECT_EQ(upids->count(), defaults);
    EXPECT_EQ(dialog.FPrintSettings->Count(), defaults);
    In<QPushButton>(dialog, "OkBtn")->click();
  });
  EXPECT_EQ(print.Count(), defaults);
  // "Default" throws the user's entries away.
  print.AddItem(0x0410, *Service->ParameterService());
  OpenDisplay([&](TOsciSetView& dialog) {
    In<QRadioButton>(dialog, "Default")->click();
    EXPECT_EQ(In<QListWidget>(dialog, "ListBox1")->count(), defaults);
    EXPECT_FALSE(In<QPushButton>(dialog, "DeleteButton")->isVisibleTo(&dialog));
    In<QPushButton>(dialog, "OkBtn")->click();
  });
  EXPECT_EQ(print.Count(), defaults);
}

// "Add" takes the parameters picked in the UPID browser: the one it returns first, then
// the others collected there, none twice; the browser starts at the last one next time.
TEST_F(DisplayPage, AddTakesTheParametersPickedInTheUPIDBrowser) {
  TPrintSettings& print = *Client->FPrintSettings;
  const int before = print.Count();
  const AnsiString mode = ApplicationState().UPIDDispMode;
  ApplicationState().UPIDDispMode = "DEC";
  // Jumps to a UPID and collects its row with a double click, as a user does.
  auto pick = [](QDialog& Browser, const char* UPID) {
    auto* edit = Browser.findChild<QLineEdit*>("UPIDEdt");
    edit->setText(UPID);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &press);
    auto* rows = Browser.findChild<QTreeWidget*>("ListView");
    ASSERT_NE(rows->currentItem(), nullptr) << UPID;
    emit rows->itemDoubleClicked(rows->currentItem(), 0);
  };
  OpenDisplay([&](TOsciSetView& dialog) {
    dialog.PageControl->setCurrentWidget(dialog.Print);
    In<QRadioButton>(dialog, "AdvancedUser")->click();
    InBrowser(dialog, [&](QDialog& browser) {
      pick(browser, "1040");
      pick(browser, "1020");
      browser.findChild<QPushButton*>("OkBtn")->click();
    });
    QListWidget* upids = In<QListWidget>(dialog, "ListBox2");
    ASSERT_EQ(upids->count(), before + 2);
    EXPECT_EQ(dialog.FPrintSettings->CommentAddresList[before], 1020);
    EXPECT_EQ(dialog.FPrintSettings->CommentAddresList[before + 1], 1040);
    EXPECT_EQ(In<QListWidget>(dialog, "ListBox1")->item(before)->text().toStdString(),
              dialog.FPrintSettings->CommentNameList[before]);
    EXPECT_EQ(dialog.LastBrowserUPID, 1020);
    // Cancelled, the browser adds nothing.
    InBrowser(dialog, [](QDialog& browser) { browser.findChild<QPushButton*>("Button2")->click(); });
    EXPECT_EQ(upids->count(), before + 2);
    In<QPushButton>(dialog, "OkBtn")->click();
  });
  ApplicationState().UPIDDispMode = mode;
  EXPECT_EQ(print.Count(), before + 2);
}

}  // namespace
