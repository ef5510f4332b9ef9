// The script class "FileDialog" offscreen: its filters as Qt's, a name typed into the
// dialog, cancelling, "Clear", and the refused type.
#include <QFileDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "ScriptWindowsFixture.h"

namespace vt::test {
namespace {

class ScriptFileDialogTest : public ScriptWindowsTest {
 protected:
  // Answers the dialog once it shows: the name typed, or a cancel without one; keeps
  // the filters and title it showed.
  void Answer(const std::string& Typed) {
    WhenShown("ScriptFileDialog", [this, Typed](QWidget* w) {
      auto* dialog = dynamic_cast<QFileDialog*>(w);
      Filters = dialog->nameFilters();
      Title = dialog->windowTitle();
      Suffix = dialog->defaultSuffix();
      if (Typed.empty()) return dialog->reject();
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Typed));
      QMetaObject::invokeMethod(dialog, "accept");
    });
  }

  QStringList Filters;
  QString Title;
  QString Suffix;
};

TEST_F(ScriptFileDialogTest, FiltersBecomeQtsAndATypedNameIsTaken) {
  const std::string typed = (Folder / "report.txt").string();
  Answer(typed);
  EXPECT_EQ(RunBlock("/d 1 FileDialog def '*.txt' 'Text files' d.AddFilter '*.*' 'All files' d.AddFilter "
                     "'txt' d.SetDefExt 'Save report' d.SetTitle d.Execute d.GetFileName"),
            "1 '" + typed + "'");
  EXPECT_EQ(Filters, QStringList({"Text files (*.txt)", "All files (*.*)"}));
  EXPECT_EQ(Title, "Save report");
  EXPECT_EQ(Suffix, "txt");
}

TEST_F(ScriptFileDialogTest, CancelGivesZeroAndKeepsTheNameSetBefore) {
  Answer("");
  EXPECT_EQ(RunBlock("/d 0 FileDialog def 'old.txt' d.SetFileName d.Execute d.GetFileName"), "0 'old.txt'");
}

TEST_F(ScriptFileDialogTest, ClearKeepsOnlyTheTitle) {
  Answer("");
  EXPECT_EQ(RunBlock("/d 1 FileDialog def '*.txt' 'Text' d.AddFilter 'txt' d.SetDefExt 'x.txt' d.SetFileName "
                     "'Title' d.SetTitle d.Clear d.Execute d.GetFileName"),
            "0 ''");
  EXPECT_EQ(Title, "Title");
  EXPECT_EQ(Suffix, "");
  EXPECT_TRUE(Filters.isEmpty());
}

TEST_F(ScriptFileDialogTest, AnotherTypeMakesNoObject) {
  EXPECT_EQ(RunBlock("2 FileDialog"), "Runtime error: invalid FileDialog type");
}

}  // namespace
}  // namespace vt::test
