// The cut-text finder of the window tests: a text too wide for its label, button, line
// edit, header section or list cell is named with its object; fitting, hidden and
// scrolled-in texts and dot leaders are not; a label pushed past its window's edge is.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "CutTexts.h"
#include "RuntimeTestUtil.h"

using namespace vt;

namespace {

// Gives each test a window of known size whose controls are placed by hand, so that the test alone
// decides which texts fit.
class CutTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made.
    TestApp();
    Window = std::make_unique<QWidget>();
    Window->resize(600, 400);
  }

  // Makes a control with a name, by which the report refers to it, and a fixed place without any
  // layout that could widen it. It goes into the window unless another parent is given, and the
  // parent deletes it.
  template <class T>
  T* Add(const char* Name, const QString& Text, QRect Where, QWidget* Parent = nullptr) {
    auto* w = new T(Parent ? Parent : Window.get());
    w->setObjectName(Name);
    w->setText(Text);
    w->setGeometry(Where);
    return w;
  }

  std::unique_ptr<QWidget> Window;
};

TEST_F(CutTextsTest, NamesEachTooNarrowControlAndLeavesFittingOnesAlone) {
  const QString long_text = "Application software ApplSwProcMon 1.2.3";
  Add<QLabel>("FitLbl", "Bottom", {0, 0, 200, 20});
  Add<QLabel>("CutLbl", long_text, {0, 20, 60, 20});
  Add<QPushButton>("FitBtn", "Send Command", {0, 40, 200, 30});
  Add<QPushButton>("CutBtn", "Del Var", {0, 70, 30, 30});
  Add<QCheckBox>("CutChk", "Monitoring", {0, 100, 40, 20});
  Add<QLineEdit>("CutEdt", "X-Value 123456", {0, 120, 40, 22});
  // Hidden explicitly, so showing the window does not bring it back. Its text is far too wide for
  // 10 pixels and would be reported if it were visible.
  Add<QLabel>("HiddenLbl", long_text, {0, 150, 10, 20})->hide();
  // The dots run past the label's edge on purpose; only the words before them have to fit.
  Add<QLabel>("LeaderLbl", "0: Switch On . . . . . . . . . . . . . . . . . . . . . . . .", {0, 170, 120, 20});
  auto* combo = new QComboBox(Window.get());
  combo->setObjectName("DeviceCbo");
  combo->addItem("Axis 1, ID 0 on drive1.pty (USER)");
  combo->setGeometry(0, 190, 120, 24);
  Window->show();
  // Taken after the window is shown, since the finder passes over what is not visible.
  const std::string report = CutTextsReport(Window.get());
  for (const char* cut : {"CutLbl: 'Application", "CutBtn: 'Del Var'", "CutChk:", "CutEdt:", "DeviceCbo:"})
    EXPECT_NE(report.find(cut), std::string::npos) << cut << " missing in:\n" << report;
  for (const char* fits : {"FitLbl", "FitBtn", "HiddenLbl", "LeaderLbl"})
    EXPECT_EQ(report.find(fits), std::string::npos) << report;
}

TEST_F(CutTextsTest, FindsCutCellsHeadersWrappedLabelsAndTheTitle) {
  auto* list = new QTreeWidget(Window.get());
  list->setObjectName("CurveList");
  list->setHeaderLabels({"Name", "Attributes"});
  list->setGeometry(0, 0, 400, 200);
  // 60 pixels are too few for "Sample Sine Curve" but enough for "S", while "Read" has 300 and
  // fits in both rows.
  list->setColumnWidth(0, 60);
  list->setColumnWidth(1, 300);
  new QTreeWidgetItem(list, {"Sample Sine Curve", "Read"});
  new QTreeWidgetItem(list, {"S", "Read"});
  auto* wrapped = Add<QLabel>("WizardLbl", "A long text that wraps over many rows in a low label", {0, 210, 80, 20});
  // A wrapped text is cut by height rather than width: its rows need more than the 20 pixels,
  // which the report marks with "(rows)".
  wrapped->setWordWrap(true);
  Window->setWindowTitle("Search for a parameter by its caption");
  // Narrower than the window title needs.
  Window->resize(200, 400);
  Window->show();
  const std::string report = CutTextsReport(Window.get());
  EXPECT_NE(report.find("CurveList: 'item Sample Sine Curve'"), std::string::npos) << report;
  // The closing quote matters, because "item S" alone would also be found in "item Sample Sine
  // Curve".
  EXPECT_EQ(report.find("item S'"), std::string::npos) << report;
  EXPECT_EQ(report.find("item Read"), std::string::npos) << report;
  EXPECT_NE(report.find("WizardLbl: 'A long text that wraps over many rows in a low label (rows)'"), std::string::npos)
      << report;
  EXPECT_NE(report.find("'window title Search"), std::string::npos) << report;

  list->setColumnWidth(0, 30);
  list->header()->setMinimumSectionSize(10);
  // At 20 pixels even the short caption "Name" no longer fits its header section.
  list->setColumnWidth(0, 20);
  EXPECT_NE(CutTextsReport(Window.get()).find("'header Name'"), std::string::npos);
}

TEST_F(CutTextsTest, ALabelPastItsWindowsEdgeIsCutUnlessItCanBeScrolledTo) {
  auto* column = new QWidget(Window.get());
  column->setGeometry(0, 0, 300, 100);
  // The label is wide enough for its text but reaches from 250 to 400 in a column that ends at
  // 300. The window itself is 600 wide, so it is the parent's edge that cuts it.
  Add<QLabel>("MonitorLbl", "Actual Position", {250, 0, 150, 20}, column);
  auto* area = new QScrollArea(Window.get());
  area->setGeometry(0, 100, 300, 200);
  auto* content = new QWidget;
  content->resize(800, 100);
  // Lies at 600 to 750, well outside the 300 pixels of the scroll area, but inside the 800 of the
  // content, so the user can reach it.
  Add<QLabel>("ScrolledLbl", "Actual Position", {600, 0, 150, 20}, content);
  // Hands the content over to the scroll area, which deletes it.
  area->setWidget(content);
  Window->resize(600, 400);
  Window->show();
  const std::string report = CutTextsReport(Window.get());
  EXPECT_NE(report.find("MonitorLbl: 'Actual Position (clipped by its window)'"), std::string::npos) << report;
  EXPECT_EQ(report.find("ScrolledLbl"), std::string::npos) << report;
}

}  // namespace
