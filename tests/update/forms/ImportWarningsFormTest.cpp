// The import-warnings window offscreen: rows and icons per message type, refresh and
// Clear, the save button through the save dialog's handler, the close button's place; and
// the import log box of a load with warnings in both bundled languages.
#include "update/forms/ImportWarningsForm.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileText.h"
#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "TempFolder.h"
#include "WhenShown.h"
#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/settings/Translations.h"

using namespace vt;
namespace fs = std::filesystem;

namespace {

// One list with a message of each type, shared by the window tests. The window works on this very
// list and not on a copy, so a test can change it from outside and sees what the window does to
// it.
class ImportWarningsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    List.SetFileName("drive1.vxc2");
    // The three UPIDs differ in length on purpose: 0x0042 must be padded to four digits, 0x12345
    // must keep all five.
    List.Add(iwInfo, "Motion Control\\Unit", 0x1A2B, "Unit changed!");
    List.Add(iwWarning, "Motion Control\\Old", 0x0042, "Parameter does not exist in the destination system!");
    List.Add(iwChange, "Motion Control\\Speed", 0x12345,
             "Parameter value too big! It has been set to the maximal value!");
  }
  // The handler is set for the whole program and refers to locals of the test that set it, so it
  // must not outlive that test.
  void TearDown() override { SetSaveDialogHandler(nullptr); }

  TImportWarnings List;
  TempFolder Folder;
};

TEST_F(ImportWarningsWindow, RowsShowEachWarningWithItsTypesIcon) {
  TImpWarnForm form(List);
  form.UpdateAll();
  form.show();
  KeepScreenshot(&form, "ImportWarnings");
  EXPECT_EQ(form.windowTitle(), "Parameter Import Log");
  auto* list = form.findChild<QTableWidget*>("ListView1");
  // The table must be found by its object name as well as through the member; the import log box
  // test below relies on that name.
  ASSERT_EQ(list, form.ListView1);
  ASSERT_EQ(list->columnCount(), 3);
  const struct {
    const char* Caption;
    int Width;
  } columns[] = {{"Parameter UPID", 100}, {"Parameter Path", 200}, {"Warning", 500}};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(list->horizontalHeaderItem(c)->text(), columns[c].Caption);
    EXPECT_EQ(list->columnWidth(c), columns[c].Width);
  }
  // The UPID is shown in upper-case hex with at least four digits and an "h". The picture follows
  // the type: 116 for info, 115 for warning, 117 for change.
  const struct {
    const char* UPID;
    const char* Path;
    int Image;
  } rows[] = {{"1A2Bh", "Motion Control\\Unit", 116}, {"0042h", "Motion Control\\Old", 115},
              {"12345h", "Motion Control\\Speed", 117}};
  // Stops the test here if rows are missing, since item() returns null for a cell that does not
  // exist.
  ASSERT_EQ(list->rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(list->item(r, 0)->text(), rows[r].UPID) << r;
    EXPECT_EQ(list->item(r, 1)->text(), rows[r].Path) << r;
    EXPECT_EQ(list->item(r, 2)->text().toStdString(), List.Items()[r].Msg) << r;
    // The first cell keeps the picture's number as user data, so the choice can be checked apart
    // from the drawn icon.
    EXPECT_EQ(list->item(r, 0)->data(Qt::UserRole).toInt(), rows[r].Image) << r;
    const QImage icon = list->item(r, 0)->icon().pixmap(16).toImage();
    EXPECT_FALSE(icon.isNull()) << r;
    // QImage counts images of different formats as unequal, so both sides are brought to one
    // format first.
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32),
              form.Images().Image(rows[r].Image).convertToFormat(QImage::Format_ARGB32))
        << r;
    EXPECT_FALSE(list->item(r, 2)->flags() & Qt::ItemIsEditable) << r;
  }
  // Three pictures, one per type.
  EXPECT_NE(form.Images().Image(115), form.Images().Image(116));
  EXPECT_NE(form.Images().Image(116), form.Images().Image(117));
  EXPECT_NE(form.Images().Image(115), form.Images().Image(117));
}

TEST_F(ImportWarningsWindow, RefreshFollowsTheListAndClearEmptiesBoth) {
  TImpWarnForm form(List);
  form.UpdateAll();
  List.Add(iwInfo, "Motion Control\\Min", 0x10, "Minimal value has changed!");
  EXPECT_EQ(form.ListView1->rowCount(), 3);  // only a refresh shows it
  form.UpdateAll();
  ASSERT_EQ(form.ListView1->rowCount(), 4);
  EXPECT_EQ(form.ListView1->item(3, 0)->text(), "0010h");
  // Called on the window, yet it also empties the list behind it.
  form.Clear();
  EXPECT_EQ(List.MsgCount(), 0);
  EXPECT_EQ(form.ListView1->rowCount(), 0);
}

TEST_F(ImportWarningsWindow, SaveButtonWritesTheChosenFileAndCancelWritesNothing) {
  const fs::path first = Folder.Path() / "first.log", second = Folder.Path() / "second.log";
  std::vector<std::pair<std::u16string, std::u16string>> asked;
  std::u16string answer;
  // Takes the place of the save dialog. It reads answer at the time of the call, so the test
  // steers each click by changing that variable; the empty text it starts with means cancel.
  SetSaveDialogHandler([&](const std::u16string& Filter, const std::u16string& Ext, const std::u16string&) {
    asked.emplace_back(Filter, Ext);
    return answer;
  });
  TImpWarnForm form(List);
  ASSERT_EQ(form.findChild<QToolButton*>("SaveWarningsBtn"), form.SaveWarningsBtn);
  EXPECT_EQ(form.SaveWarningsBtn->text(), "Save Warnings");
  EXPECT_EQ(form.SaveWarningsBtn->toolTip(), "Save Import Warnings");

  form.SaveWarningsBtn->click();  // cancelled
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, u"Import warnings(*.log)|*.log");
  EXPECT_EQ(asked[0].second, u".log");
  // A cancelled save leaves no file behind and does not touch the list's file name.
  EXPECT_TRUE(fs::is_empty(Folder.Path()));
  EXPECT_EQ(List.FileName(), "drive1.vxc2");

  answer = PathToWide(first);
  form.SaveWarningsBtn->click();
  const std::string log = FileText(first);
  // Looks for a part of the log, not the whole: something may stand before the configuration line,
  // and the last row is compared only up to its message. Its columns are the type, the UPID as in
  // the table, the path and the message.
  EXPECT_NE(log.find("\r\nConfiguration File Name: drive1.vxc2\r\n\r\nType of Message, UPID, Path, Message\r\n\r\n"
                     "Info,1A2Bh, Motion Control\\Unit, Unit changed!\r\n"
                     "Warning,0042h, Motion Control\\Old, Parameter does not exist in the destination system!\r\n"
                     "Change,12345h, Motion Control\\Speed, "),
            std::string::npos)
      << log;
  EXPECT_EQ(List.FileName(), WideToAnsi(PathToWide(first)));  // for the dialog that offers the log
  // A second save still names the configuration, not the first log.
  answer = PathToWide(second);
  form.SaveWarningsBtn->click();
  // The first save has replaced the list's file name with the path of the log, so the
  // configuration's name must come from somewhere other than the current FileName().
  EXPECT_NE(FileText(second).find("Configuration File Name: drive1.vxc2\r\n"), std::string::npos) << FileText(second);
  EXPECT_EQ(List.FileName(), WideToAnsi(PathToWide(second)));
}

TEST_F(ImportWarningsWindow, CloseButtonSitsRightOfTheMiddleAndEndsTheModalWindow) {
  TImpWarnForm form(List);
  form.show();
  // The odd width 841 is there for the rounding of the halved panel width.
  for (int width : {500, 841, 1200}) {
    form.resize(width, 300);
    // Lets the resize reach the panel and the button before their places are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.CloseBtn->x(), form.BottomPanel->width() / 2) << width;
    EXPECT_EQ(form.CloseBtn->text(), "Close");
  }
  form.hide();
  // Queued before exec(), which returns only once the window is closed; the click then runs inside
  // the modal loop. Queued afterwards it would never come, and the test would hang.
  QTimer::singleShot(0, &form, [&] { form.findChild<QPushButton*>("CloseBtn")->click(); });
  form.exec();
  EXPECT_FALSE(form.isVisible());
}

// The box of a load with warnings, in the user's language, over the program's list.
class ImportLogBox : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    LanguageManager = std::make_unique<TLanguageManager>();
    LanguageManager->InitWithFile(AnsiToWide(VT_DATA_DIR) + u"/LanguageDef/LanguageDef.csv");
    // This list belongs to the program and not to the fixture. Emptying it first makes the single
    // row expected below independent of tests that ran earlier.
    ImportWarnings().Clear();
    ImportWarnings().Add(iwChange, "Motion Control\\Speed", 0x1234, "Parameter value too small!");
  }
  void TearDown() override {
    ImportWarnings().Clear();
    // The hook refers to the loop variable of the test, which is gone by now, so it has to be
    // reset before other code asks for the language.
    OnGetInfoSysLang = nullptr;
    LanguageManager.reset();
  }
};

TEST_F(ImportLogBox, NamesTheLogFileAndItsShowButtonOpensTheWarnings) {
  // The box is given a full path but names only the file. The "&" marks the shortcut letter and is
  // part of the button's text.
  const struct {
    const char16_t* Language;
    const char* Text;
    const char* Button;
  } cases[] = {
      {u"English", "The import finished with warnings, see the log file: ImpLog_20260101_120000.log", "&Show Log File"},
      {u"German", "Der Import wurde mit Warnungen beendet, siehe Protokolldatei: ImpLog_20260101_120000.log",
       "&Protokoll anzeigen"},
  };
  for (const auto& c : cases) {
    OnGetInfoSysLang = [&] { return WideString(c.Language); };
    QString text, button;
    // Stays -1 if the warnings window never opens, which tells that case apart from an empty
    // table.
    int rows = -1;
    // Set up before the box is executed, as the call below does not return until the box has been
    // answered.
    WhenShown("ShowWarnForm", [&](QWidget* box) {
      text = box->findChild<QLabel*>("MsgLabel")->text();
      auto* show = box->findChild<QPushButton*>("ShowBtn");
      button = show->text();
      KeepScreenshot(box, "ImportLogBox");
      // The same order one level deeper: the reaction to the warnings window must be in place
      // before the click that opens it.
      WhenShown("ImpWarnForm", [&](QWidget* window) {
        rows = window->findChild<QTableWidget*>("ListView1")->rowCount();
        window->findChild<QPushButton*>("CloseBtn")->click();
      });
      show->click();
    });
    // True means that the show button was used; closing the box gives false, as the next test
    // checks.
    EXPECT_TRUE(ExecuteImportLogBox(u"/home/user/LOG/ImpLog_20260101_120000.log"));
    EXPECT_EQ(text.toStdString(), c.Text);
    EXPECT_EQ(button.toStdString(), c.Button);
    EXPECT_EQ(rows, 1);
  }
}

TEST_F(ImportLogBox, OkClosesWithoutTheWarnings) {
  bool windowShown = false;
  WhenShown("ShowWarnForm", [](QWidget* box) { box->findChild<QPushButton*>("CloseBtn")->click(); });
  // Looks every 5 ms for a warnings window that should not appear. It also closes one it finds, so
  // a wrong opening ends as a failed check and does not hold up the run.
  auto* watch = new QTimer(qApp);
  QObject::connect(watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "ImpWarnForm" && w->isVisible()) {
        windowShown = true;
        w->close();
      }
  });
  watch->start(5);
  EXPECT_FALSE(ExecuteImportLogBox(u"ImpLog_20260101_120000.log"));
  // Deleting the timer ends the connection, whose function refers to the local windowShown.
  delete watch;
  EXPECT_FALSE(windowShown);
}

}  // namespace
