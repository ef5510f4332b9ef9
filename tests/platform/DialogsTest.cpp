#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

#include "TempFolder.h"
#include "platform/TextConversion.h"
#include "platform/forms/QtDialogs.h"

using namespace vt;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_platform";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// What the open dialog showed; Press names the button the test clicks.
struct TSeen {
  QString Name, Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  std::set<QString> Buttons;
  QString Default;  // the button Enter presses
};

// Waits for the modal dialog, records it and clicks the button named Press (or closes
// the dialog when Press is empty).
void AnswerNextDialog(TSeen& Seen, const QString& Press) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &Seen, Press] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll->stop();
    poll->deleteLater();
    Seen.Name = box->objectName();
    Seen.Title = box->windowTitle();
    Seen.Text = box->text();
    Seen.Icon = box->icon();
    for (QAbstractButton* b : box->buttons()) Seen.Buttons.insert(b->objectName());
    if (box->defaultButton()) Seen.Default = box->defaultButton()->objectName();
    if (Press.isEmpty())
      box->reject();
    else
      box->findChild<QAbstractButton*>(Press)->click();
  });
  poll->start(5);
}

// Waits for the save dialog, records its filters and default suffix and chooses Name,
// as typed by the user (relative to the dialog's folder), or cancels when Name is empty.
// Proposed: the name the dialog offers, and Opened its folder, when asked for.
void AnswerNextSaveDialog(QStringList& Filters, QString& Suffix, const QString& Folder, const QString& Name,
                          QString* Proposed = nullptr, QString* Opened = nullptr) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [=, &Filters, &Suffix] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    EXPECT_EQ(dialog->objectName(), "SaveDialog");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    Filters = dialog->nameFilters();
    Suffix = dialog->defaultSuffix();
    if (Proposed)
      *Proposed = dialog->findChild<QLineEdit*>("fileNameEdit")->text().isEmpty()
                      ? QString()
                      : QFileInfo(dialog->selectedFiles().value(0)).fileName();
    if (Opened) *Opened = dialog->directory().absolutePath();
    if (Name.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->setDirectory(Folder);
    // The dialog leaves alone a name that is being typed into it.
    if (QWidget* typing = dialog->focusWidget()) typing->clearFocus();
    dialog->selectFile(Name);
    static_cast<QDialog*>(dialog)->accept();  // its "Save" button
  });
  poll->start(5);
}

class Dialogs : public ::testing::Test {
 protected:
  void TearDown() override {
    SetShowMessageHandler(nullptr);
    SetMessageDlgHandler(nullptr);
    SetSaveDialogHandler(nullptr);
    SetOpenDialogHandler(nullptr);
    SetBeepHandler(nullptr);
    SetMessageWindowFactory(nullptr);
  }
};

QMessageBox* ShownMessageWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "MessageWindow" && w->isVisible()) return qobject_cast<QMessageBox*>(w);
  return nullptr;
}

TEST_F(Dialogs, WithoutAWindowNoButtonIsChosen) {
  EXPECT_EQ(MessageDlg(u"headless", mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)), mrNone);
  TMsgDlgType type = mtCustom;
  TMsgDlgButtons buttons = 0;
  SetMessageDlgHandler([&](const std::u16string& text, TMsgDlgType t, TMsgDlgButtons b) {
    type = t, buttons = b;
    return text == u"go" ? mrRetry : mrAbort;
  });
  EXPECT_EQ(MessageDlg(u"go", mtWarning, MsgDlgButton(mbRetry) | MsgDlgButton(mbAbort)), mrRetry);
  EXPECT_EQ(type, mtWarning);
  EXPECT_EQ(buttons, 0x30u);
  int beeps = 0;
  SetBeepHandler([&] { ++beeps; });
  Beep();
  EXPECT_EQ(beeps, 1);
}

TEST_F(Dialogs, ButtonsGiveTheirResults) {
  const std::pair<TMsgDlgBtn, TModalResult> cases[] = {{mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},
                                                       {mbCancel, mrCancel}, {mbAbort, mrAbort}, {mbRetry, mrRetry},
                                                       {mbIgnore, mrIgnore}};
  for (const auto& [button, result] : cases) EXPECT_EQ(ButtonResult(button), result) << button;
}

// A question whose Yes does harm is asked with No as its default, in the window and to
// a handler; a plain question and one asked from inside a handler name none.
TEST_F(Dialogs, DefaultButtonReachesTheWindowAndTheHandler) {
  App();
  InstallQtDialogs();
  TSeen named;
  AnswerNextDialog(named, "Yes");
  EXPECT_EQ(MessageDlg(u"Overwrite?", mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), mbNo), mrYes);
  EXPECT_EQ(named.Default, "No");

  std::vector<std::optional<TMsgDlgBtn>> defaults;
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    defaults.push_back(MessageDlgDefaultButton());
    if (Text == u"outer") MessageDlg(u"inner", mtWarning, MsgDlgButton(mbOK));
    defaults.push_back(MessageDlgDefaultButton());
    return mrOk;
  });
  MessageDlg(u"outer", mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbNo), mbNo);
  MessageDlg(u"plain", mtWarning, MsgDlgButton(mbOK));
  EXPECT_EQ(defaults, (std::vector<std::optional<TMsgDlgBtn>>{mbNo, std::nullopt, std::nullopt, mbNo, std::nullopt,
                                                               std::nullopt}));
}

TEST_F(Dialogs, QtDialogShowsKindAndButtonsAndAnswersWithThePressedOne) {
  App();
  InstallQtDialogs();
  TSeen seen;
  AnswerNextDialog(seen, "No");
  EXPECT_EQ(MessageDlg(u"Continue?", mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)), mrNo);
  EXPECT_EQ(seen.Name, "MessageDlg");
  EXPECT_EQ(seen.Title, "Confirm");
  EXPECT_EQ(seen.Text, "Continue?");
  EXPECT_EQ(seen.Icon, QMessageBox::Question);
  EXPECT_EQ(seen.Buttons, (std::set<QString>{"Yes", "No"}));

  TSeen all;
  AnswerNextDialog(all, "Ignore");
  EXPECT_EQ(MessageDlg(u"x", mtError, 0x7F), mrIgnore);
  EXPECT_EQ(all.Title, "Error");
  EXPECT_EQ(all.Buttons, (std::set<QString>{"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore"}));

  // Closed without a button that the dialog knows as its escape: no result.
  TSeen closed;
  AnswerNextDialog(closed, "");
  EXPECT_EQ(MessageDlg(u"x", mtWarning, MsgDlgButton(mbRetry)), mrNone);
  EXPECT_EQ(closed.Icon, QMessageBox::Warning);
}

TEST_F(Dialogs, QtMessageBoxWaitsForItsOkButton) {
  App();
  InstallQtDialogs();
  TSeen seen;
  AnswerNextDialog(seen, "OK");
  ShowMessage(u"ROS with version 2.0");
  EXPECT_EQ(seen.Text, "ROS with version 2.0");
  EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.Buttons, (std::set<QString>{"OK"}));
}

TEST_F(Dialogs, MessageWindowShowsWithoutButtonsUntilHidden) {
  App();
  TMessageWindow headless(u"Reading", mtInformation);
  headless.Show();
  EXPECT_TRUE(headless.Visible());
  EXPECT_EQ(ShownMessageWindow(), nullptr);

  // Made before the window layer exists, the window gets its face at its first Show.
  TMessageWindow window(u"Please wait", mtInformation);
  InstallQtDialogs();
  window.Show();
  QMessageBox* box = ShownMessageWindow();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Please wait");
  EXPECT_EQ(box->windowTitle(), "Information");
  EXPECT_FALSE(box->isModal());
  QApplication::processEvents();
  for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
    EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
  window.Hide();
  EXPECT_FALSE(window.Visible());
  EXPECT_EQ(ShownMessageWindow(), nullptr);
  window.Show();
  EXPECT_EQ(ShownMessageWindow(), box);
}

TEST_F(Dialogs, WithoutAWindowNoFileIsChosen) {
  EXPECT_EQ(ExecuteSaveDialog(u"Text (*.txt)|*.txt", u"txt"), u"");
  SetSaveDialogHandler([](const std::u16string& Filter, const std::u16string& DefaultExt,
                          const std::u16string& FileName) { return Filter + DefaultExt + FileName; });
  EXPECT_EQ(ExecuteSaveDialog(u"A|*.a", u"a"), u"A|*.aa");
  EXPECT_EQ(ExecuteSaveDialog(u"A|*.a", u"a", u"name"), u"A|*.aaname");
}

TEST_F(Dialogs, QtSaveDialogShowsTheFiltersAndAddsTheDefaultExtension) {
  App();
  InstallQtDialogs();
  TempFolder dir;
  const QString folder = QString::fromStdString(dir.Path().string());
  QStringList filters;
  QString suffix;
  AnswerNextSaveDialog(filters, suffix, folder, "session");
  EXPECT_EQ(ExecuteSaveDialog(u"Debug Text (*.txt)|*.txt|All files|*.log;*.txt", u"txt"),
            FromQString(folder + "/session.txt"));
  EXPECT_EQ(filters, (QStringList{"Debug Text (*.txt)", "All files (*.log *.txt)"}));
  EXPECT_EQ(suffix, "txt");

  AnswerNextSaveDialog(filters, suffix, folder, "");
  EXPECT_EQ(ExecuteSaveDialog(u"Debug Text (*.txt)|*.txt", u"txt"), u"");

  // A proposed name stands in the dialog, with the default extension.
  QString proposed;
  AnswerNextSaveDialog(filters, suffix, folder, "", &proposed);
  EXPECT_EQ(ExecuteSaveDialog(u"Messages(*.asc)|*.asc", u".asc", u"VX2-SAFE-1_00011234"), u"");
  EXPECT_EQ(proposed, "VX2-SAFE-1_00011234.asc");

  // A folder proposed opens the dialog there, with no name: the folder's own name would
  // be taken for the file's.
  QString opened;
  AnswerNextSaveDialog(filters, suffix, folder, "", &proposed, &opened);
  EXPECT_EQ(ExecuteSaveDialog(u"Vorlix Workspace (*.vws)|*.vws", u".vws", FromQString(folder + "/")), u"");
  EXPECT_EQ(proposed, "");
  EXPECT_EQ(opened, folder);
}

// The open dialog takes an existing file, in the folder it is given first, with the
// filters of the save dialog's form; without a window it chooses nothing.
TEST_F(Dialogs, QtOpenDialogChoosesAnExistingFile) {
  EXPECT_EQ(ExecuteOpenDialog(u"Config File|*.*"), u"");
  App();
  InstallQtDialogs();
  TempFolder dir;
  std::ofstream(dir.Path() / "motion.cfg") << "[D ]";
  const QString folder = QString::fromStdString(dir.Path().string());
  QStringList filters;
  QString shown;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    poll->stop();
    poll->deleteLater();
    EXPECT_EQ(dialog->objectName(), "OpenDialog");
    filters = dialog->nameFilters();
    shown = dialog->directory().absolutePath();
    mode = dialog->fileMode();
    if (QWidget* typing = dialog->focusWidget()) typing->clearFocus();
    dialog->selectFile("motion.cfg");
    static_cast<QDialog*>(dialog)->accept();  // its "Open" button
  });
  poll->start(10);
  EXPECT_EQ(ExecuteOpenDialog(u"Config File|*.*", FromQString(folder)), FromQString(folder + "/motion.cfg"));
  EXPECT_EQ(filters, QStringList{"Config File (*.*)"});
  EXPECT_EQ(shown, folder);
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
}

}  // namespace
