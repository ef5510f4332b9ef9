// The portable-copy dialog; see PortAppDlgForm.h.
#include "shell/forms/startup/PortAppDlgForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/PathResolver.h"
#include "runtime/files/FileFunctions.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/Translations.h"
#include "shell/forms/startup/MainForm.h"
#include "shell/startup/PortableCopy.h"

namespace vt {

namespace {

// Asks for a target folder and fills it with a copy of the program, all on the GUI thread. Showing
// the dialog resets its state and texts; OkBtnClick then checks or creates the folder, sets FPath
// and calls GenerateApp, which relies on it. Problems with the folder are shown in WarnLbl and
// leave the dialog open for another try, whereas a problem during the copy gives a message box and
// the dialog closes.
constexpr int CopySteps = 6;

// The language's text, Default while the table lacks it.
QString Caption(const char16_t* Key, const char* Default) {
  // Empty text and the key itself both count as missing, so a raw key such as "Portable_App_Title"
  // is not shown. A translation that equals its key, as "Path" may, falls back to the same word.
  const WideString text = GetInfoSysText(Key);
  return text.empty() || text == Key ? QString(Default) : ToQString(text);
}

}  // namespace

TPortAppDlgForm::TPortAppDlgForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("PortAppDlgForm");
  // Returns the widget in its own type, so that creating, naming and assigning to the typed member
  // fit in one line.
  const auto named = [](auto* Widget, const char* Name) {
    Widget->setObjectName(Name);
    return Widget;
  };
  InfoLbl = named(new QLabel(this), "InfoLbl");
  InfoLbl->setWordWrap(true);
  WarnLbl = named(new QLabel(this), "WarnLbl");
  WarnLbl->setStyleSheet("color: #c00000");
  WarnLbl->setWordWrap(true);
  PathLbl = named(new QLabel(this), "PathLbl");
  PathEdt = named(new QLineEdit(this), "PathEdt");
  NewFolderChkBox = named(new QCheckBox(this), "NewFolderChkBox");
  BrowseBtn = named(new QPushButton(this), "BrowseBtn");
  OkBtn = named(new QPushButton("Ok", this), "OkBtn");
  // Return in the path edit then acts like a click on Ok.
  OkBtn->setDefault(true);
  CancelBtn = named(new QPushButton(this), "CancelBtn");
  PortAppProgBar = named(new QProgressBar(this), "PortAppProgBar");
  // The bar stands at 1 when shown and at 2 when the copy begins; each progress call adds one, so
  // four calls fill it to 6.
  PortAppProgBar->setRange(0, CopySteps);
  connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* path = new QHBoxLayout;
  path->addWidget(PathLbl);
  path->addWidget(PathEdt, 1);
  path->addWidget(BrowseBtn);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(InfoLbl);
  layout->addLayout(path);
  layout->addWidget(NewFolderChkBox);
  layout->addWidget(WarnLbl);
  layout->addWidget(PortAppProgBar);
  layout->addLayout(buttons);
  setMinimumWidth(480);
}

void TPortAppDlgForm::showEvent(QShowEvent* Event) {
  setWindowTitle(Caption(u"Portable_App_Title", "Portable App"));
  InfoLbl->setText(Caption(u"Portable_App_InfoMsg",
                           "The program and its data are copied into the folder, from which the copy runs by itself."));
  PathLbl->setText(Caption(u"Path", "Path"));
  NewFolderChkBox->setText(Caption(u"ForcePath", "Create the folder"));
  BrowseBtn->setText(Caption(u"Browse", "Browse"));
  CancelBtn->setText(Caption(u"Cancel", "Cancel"));
  WarnLbl->clear();
  FIndex = 0;
  PortAppProgBar->setValue(1);
  PortAppProgBar->show();
  // Cleared on each show, so that after a cancel the caller does not see the result of an earlier
  // run.
  FResult = false;
  // A path from an earlier show is kept; the proposal in the documents folder fills only an empty
  // edit.
  if (PathEdt->text().isEmpty())
    PathEdt->setText(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Vorlix_PortApp");
  // The wrapped texts keep all their lines.
  adjustSize();
  QDialog::showEvent(Event);
}

void TPortAppDlgForm::Warn(const char16_t* Key, const QString& Default, const QString& Tail) {
  // The default passes through UTF-8 because Caption takes a plain char pointer. The temporary
  // bytes live until the end of the statement, long enough for Caption to make its own string.
  // Tail follows the translation and the default alike.
  WarnLbl->setText(Caption(Key, Default.toUtf8().constData()) + Tail);
  adjustSize();
}

void TPortAppDlgForm::BrowseBtnClick() {
  const QString folder = QFileDialog::getExistingDirectory(this, BrowseBtn->text(), PathEdt->text());
  // Cancelling the folder dialog returns an empty string, and the typed path then stays.
  if (!folder.isEmpty()) PathEdt->setText(folder);
}

void TPortAppDlgForm::OkBtnClick() {
  const WideString folder = FromQString(PathEdt->text().trimmed());
  const std::filesystem::path path = ResolvePath(folder);
  std::error_code ec;
  // The error_code overload reports failure without throwing. A path that names a file also gives
  // false and is treated like a missing folder.
  if (!std::filesystem::is_directory(path, ec)) {
    if (!NewFolderChkBox->isChecked()) return Warn(u"PortAppWarnExists", "The folder does not exist.");
    std::filesystem::create_directories(path, ec);
    // Tests the outcome instead of the return value of create_directories, which is also false
    // when nothing had to be created.
    if (!std::filesystem::is_directory(path, ec)) return Warn(u"PortAppWarnGen", "The folder could not be created.");
  }
  if (!IsDictionaryWritable(folder))
    return Warn(u"PortAppWarnNotWriteable", "The folder cannot be written: ", QString::number(FIndex));
  FPath = PortableTarget(folder);
  // Set before the copy, so it stays true when GenerateApp throws.
  FResult = true;
  try {
    GenerateApp();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
  accept();
}

void TPortAppDlgForm::GenerateApp() {
  PortAppProgBar->setValue(2);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Whatever the copy meets, the cursor comes back.
  struct TRestore {
    ~TRestore() { QApplication::restoreOverrideCursor(); }
  } restore;
  // A target below WorkDir would lie inside the very tree that serves as the source. The early
  // return still restores the cursor through the guard.
  if (InsideProgramFolder(FPath, WorkDir)) {
    ShowMessage(u"Do not generate the portable App in the Vorlix-Talk folder! Try it again.");
    return;
  }
  // The local data folder goes along only when the settings use it; otherwise an empty name is
  // passed.
  const WideString data = MainForm->Settings.AppDataFolder ? AppDataDirLocal : WideString();
  GeneratePortableCopy(FPath, WorkDir, data, [this] {
    PortAppProgBar->setValue(PortAppProgBar->value() + 1);
    // Lets the bar repaint during the copy, while leaving out user input keeps a second Ok or a
    // Cancel from arriving halfway through.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

}  // namespace vt
