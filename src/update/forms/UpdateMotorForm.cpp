// The motor-data update window; see UpdateMotorForm.h.
#include "update/forms/UpdateMotorForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "runtime/files/FileFunctions.h"
#include "runtime/files/TextLinesFile.h"
#include "ui/forms/NamedControl.h"
#include "update/PackageDownload.h"
#include "update/UpdateHost.h"
#include "update/forms/AddRepoForm.h"
#include "update/forms/BusyWindow.h"
#include "update/forms/HandlerGuard.h"
#include "update/forms/UpdateDialogs.h"

namespace vt {

namespace fs = std::filesystem;

namespace {

// A button that remembers the modifier keys of the click, as "Add Repository" deletes
// when Shift is held.
class TModifierButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // Holds the keys of the latest mouse or key release; a clicked() handler reads it during that
  // same release.
  Qt::KeyboardModifiers Modifiers;

 protected:
  // The keys are stored before the base call because QPushButton emits clicked() from inside it.
  // In the other order the handler would see the keys of the click before.
  void mouseReleaseEvent(QMouseEvent* Event) override {
    Modifiers = Event->modifiers();
    QPushButton::mouseReleaseEvent(Event);
  }
  // The space bar clicks a button on its release, so Shift with the space bar is noticed as well.
  void keyReleaseEvent(QKeyEvent* Event) override {
    Modifiers = Event->modifiers();
    QPushButton::keyReleaseEvent(Event);
  }
};

// Date 0 stands for "no update yet" and is shown as "-"; other dates appear as the plain number.
QString DateText(std::int32_t Date) { return Date == 0 ? QString("-") : QString::number(Date); }

QString Joined(const std::vector<AnsiString>& Names) {
  QStringList list;
  for (const AnsiString& name : Names) list << AnsiToQString(name);
  return list.join(", ");
}

// The folder that holds "trunk/MotorLog.txt": the local package itself or its "Motoren_7/".
WideString LocalPackageRoot(const WideString& Path) {
  // The "Motoren_7/" form wins when both exist. Without it Path comes back unchecked, so the
  // caller still has to test for the change log.
  if (FileExists(Path + u"Motoren_7/trunk/MotorLog.txt")) return Path + u"Motoren_7/";
  return Path;
}

}  // namespace

TUpdateMotorForm::TUpdateMotorForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("UpdateMotorForm");
  setWindowTitle("Motor files update");
  setProperty("HelpKeyword", "Update_motor_files");
  const auto button = [this](const char* Name, const char* Caption) {
    return Named(new QPushButton(Caption, this), Name);
  };
  RepoLbl = Named(new QLabel("Repository:", this), "RepoLbl");
  RepoComboBox = Named(new QComboBox(this), "RepoComboBox");
  RepoComboBox->setMinimumWidth(220);
  RepoAdvChkBox = Named(new QCheckBox(this), "RepoAdvChkBox");
  // The member is a plain QPushButton pointer, but AddOrDeleteRepository casts it back to
  // TModifierButton, so the object must stay of that class.
  AddRepoBtn = Named(new TModifierButton("Add Repository", this), "AddRepoBtn");
  EditRepoBtn = button("EditRepoBtn", "Edit Repository");
  MotorLbl = Named(new QLabel("Motors:", this), "MotorLbl");
  MotListView = Named(new QListWidget(this), "MotListView");
  MotListView->setMinimumSize(520, 260);
  ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setTextVisible(false);
  InfoLbl = Named(new QLabel(this), "InfoLbl");
  InfoLbl->setWordWrap(true);
  DownloadBtn = button("DownloadBtn", "Check for Updates");
  SelAllBtn = button("SelAllBtn", "Select All");
  DeSelAllBtn = button("DeSelAllBtn", "Deselect All");
  LastUpdateTextLbl = Named(new QLabel("Last update:", this), "LastUpdateTextLbl");
  LastUpdateValueLbl = Named(new QLabel("-", this), "LastUpdateValueLbl");
  ResetBtn = button("ResetBtn", "Reset Date");
  CancelBtn = button("CancelBtn", "Cancel");
  OkBtn = button("OkBtn", "Ok");
  // Both dialogs are children of this window: Qt deletes them with it, and the same objects serve
  // for each call.
  AddRepoForm = new TAddRepo(this);
  UpdateProbForm = new TUpdateProbForm(this);

  auto* repoRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{RepoLbl, RepoComboBox, RepoAdvChkBox, AddRepoBtn, EditRepoBtn})
    repoRow->addWidget(w);
  repoRow->addStretch();
  auto* checkRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{DownloadBtn, SelAllBtn, DeSelAllBtn}) checkRow->addWidget(w);
  checkRow->addStretch();
  auto* dateRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{LastUpdateTextLbl, LastUpdateValueLbl, ResetBtn})
    dateRow->addWidget(w);
  dateRow->addStretch();
  dateRow->addWidget(OkBtn);
  dateRow->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(repoRow);
  layout->addWidget(MotorLbl);
  layout->addWidget(MotListView, 1);
  layout->addWidget(ProgressBar1);
  layout->addWidget(InfoLbl);
  layout->addLayout(checkRow);
  layout->addLayout(dateRow);

  // Qt does not support exceptions that leave a slot, and handlers here can throw, as
  // CopyCheckedFiles does; hence the clicks pass through Guarded.
  const auto on = [this](QAbstractButton* Button, auto Handler) {
    connect(Button, &QAbstractButton::clicked, this, [Handler] { Guarded(UpdateMotorErrorCode, Handler); });
  };
  connect(RepoAdvChkBox, &QCheckBox::toggled, this, [this](bool Checked) {
    AddRepoBtn->setVisible(Checked);
    EditRepoBtn->setVisible(Checked);
  });
  // activated fires for the user's choice but not for index changes made in code, so code that
  // refills the box has to call GetDate() itself.
  connect(RepoComboBox, &QComboBox::activated, this, [this] {
    if (!Guarded(UpdateMotorErrorCode, [this] { GetDate(); })) FRepoDate = 0;
  });
  on(AddRepoBtn, [this] { AddOrDeleteRepository(); });
  on(EditRepoBtn, [this] { EditRepository(); });
  on(DownloadBtn, [this] { CheckForUpdates(); });
  on(SelAllBtn, [this] { SetAllChecked(true); });
  on(DeSelAllBtn, [this] { SetAllChecked(false); });
  on(ResetBtn, [this] { ResetDate(); });
  on(OkBtn, [this] { Ok(); });
  // reject() leads to done(), which decides between closing at once and first cancelling a running
  // download.
  on(CancelBtn, [this] {
    MotListView->clear();
    reject();
  });
  FDownload.OnProgress = [this](std::uint64_t Bytes, std::uint64_t Total) {
    // Total 0 means an unknown size and would divide by zero, so the bar creeps forward instead.
    // With a known size it shows percent: 512 of 2048 bytes give 25.
    if (Total == 0) return SetProgressBar1();
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(static_cast<int>(Bytes * 100 / Total));
  };
}

TUpdateMotorForm::~TUpdateMotorForm() = default;

WideString TUpdateMotorForm::RepoFileName() const { return UpdateHost().RepositoryFolder + u"Repos.txt"; }

WideString TUpdateMotorForm::WorkFolder() const { return UpdateHost().MotorFilesFolder + u"Temp/"; }

void TUpdateMotorForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The same window is shown again and again, so the entries, the copy chain, the list and the
  // date flag of the last showing are cleared here.
  Guarded(UpdateMotorErrorCode, [this] {
    FNewMotorPathList.clear();
    FCopyChain.reset();
    MotListView->clear();
    // The key must be read before UpdateComboBox(), which hands it to ReadRepoFile.
    FKey = GetKey();
    OkBtn->setEnabled(false);
    UpdateComboBox();
    ProgressBar1->setValue(0);
    // Needs the filled combo box, as the date comes from the selected repository.
    GetDate();
    // Stays set until done() really closes the window.
    UpdateHost().UpdateRunningFlag = true;
    SetCaptions();
    RepoAdvChkBox->setChecked(false);
    // Hidden explicitly, because setChecked(false) on a box that is already clear emits no toggled
    // signal.
    AddRepoBtn->setVisible(false);
    EditRepoBtn->setVisible(false);
    FNewDateFlag = false;
  });
}

void TUpdateMotorForm::SetCaptions() {
  setWindowTitle(UpdateText(u"UpdateMotForm", "Motor files update"));
  RepoAdvChkBox->setText(UpdateText(u"UpdateMotAdvChkBox", "Edit repositories"));
  AddRepoBtn->setText(UpdateText(u"UpdateMotAddRepo", "Add Repository"));
  EditRepoBtn->setText(UpdateText(u"UpdateMotEditRepo", "Edit Repository"));
  MotorLbl->setText(UpdateText(u"UpdateMotMotor", "Motors:"));
  InfoLbl->setText(UpdateText(u"UpdateMotHelp", ""));
  DownloadBtn->setText(UpdateText(u"DownloadMotInfo", "Check for Updates"));
  LastUpdateTextLbl->setText(UpdateText(u"UpdateMotDate", "Last update:"));
  ResetBtn->setText(UpdateText(u"Reset_Date", "Reset Date"));
  CancelBtn->setText(UpdateText(u"Cancel", "Cancel"));
}

// All ways of closing end here. While FBusy is set, the window stays open: the download is
// cancelled and the result kept, and CheckForUpdates calls done() again once the fetch has
// returned. Otherwise the work folder goes and the host's flag is cleared before the dialog
// closes.
void TUpdateMotorForm::done(int Result) {
  if (FBusy) {
    FDownload.Cancel();
    FPendingClose = Result;
    return;
  }
  try {
    ProgressBar1->setMaximum(100);
    ProgressBar1->setValue(0);
    FCopyChain.reset();  // a copy that still reports back finds nobody
    // With an empty motor folder WorkFolder() would be the relative "Temp/", so nothing is deleted
    // then.
    if (!UpdateHost().MotorFilesFolder.empty()) DeleteFolder(WorkFolder());
  } catch (const std::exception& e) {
    LogWarning(std::string("Update window: ") + e.what());
    ShowMessage(UpdateMotorErrorCode);
  }
  UpdateHost().UpdateRunningFlag = false;
  QDialog::done(Result);
}

// ---- The repository list ----

void TUpdateMotorForm::UpdateComboBox() {
  RepoComboBox->clear();
  RepoComboBox->setEnabled(true);
  const TRepoFile file = ReadRepoFile(RepoFileName(), FKey);
  // FRepos and the combo box are filled in the same order; SelectedRepo() and the deletion use one
  // index for both.
  FRepos = file.Repos;
  for (const TRepoObj& repo : FRepos) RepoComboBox->addItem(AnsiToQString(repo.Name));
  if (!FRepos.empty()) RepoComboBox->setCurrentIndex(0);
  if (!file.Exists) {
    ShowMessage(u"No repo file exists!");
    RepoComboBox->setEnabled(false);
  }
  // Thrown last, so the repositories that could be read are already in the list.
  if (!file.Error.empty()) throw Exception(file.Error);
}

void TUpdateMotorForm::RewriteRepoList() { RewriteRepoFile(RepoFileName(), FRepos, FKey); }

// The pointer leads into FRepos and is valid only until the vector changes, for example through
// UpdateComboBox(). Without a selection the index is -1 and the result null.
TRepoObj* TUpdateMotorForm::SelectedRepo() {
  const int index = RepoComboBox->currentIndex();
  return index >= 0 && index < static_cast<int>(FRepos.size()) ? &FRepos[index] : nullptr;
}

void TUpdateMotorForm::GetDate() {
  if (const TRepoObj* repo = SelectedRepo()) {
    FRepoDate = repo->Date;
    LastUpdateValueLbl->setText(DateText(FRepoDate));
  }
}

void TUpdateMotorForm::AddOrDeleteRepository() {
  // Shift held during the click means delete, otherwise a repository is added.
  if (static_cast<TModifierButton*>(AddRepoBtn)->Modifiers & Qt::ShiftModifier) {
    const TRepoObj* repo = SelectedRepo();
    // The maker's repository is ruled out before the question is asked, so Shift has no effect on
    // it.
    if (repo && repo->Name != MakerRepositoryName &&
        MessageDlg(u"Do you really want to delete the " + AnsiToWide(repo->Name) + u" repository?", mtConfirmation,
                   MsgDlgButton(mbYes) | MsgDlgButton(mbNo)) == mrYes) {
      // The index is taken before the removal, which changes the combo box's current index, and is
      // used for both lists to keep them in step.
      const int index = RepoComboBox->currentIndex();
      FRepos.erase(FRepos.begin() + index);
      RepoComboBox->removeItem(index);
      RewriteRepoList();
    }
  } else {
    TRepoObj repo;
    // The form gets a local entry, so its pointer is set back to null before the entry goes out of
    // scope. Only result 1 with both a name and a URL is saved; UpdateComboBox() then reads the
    // file again, which brings the entry into FRepos.
    AddRepoForm->RepoObj = &repo;
    AddRepoForm->ClearEdts();
    if (AddRepoForm->exec() == 1 && !repo.Name.empty() && !repo.URL.empty()) {
      SaveRepoInFile(RepoFileName(), repo, FKey);
      UpdateComboBox();
    }
    AddRepoForm->RepoObj = nullptr;
  }
  GetDate();
}

void TUpdateMotorForm::EditRepository() {
  const int index = RepoComboBox->currentIndex();
  TRepoObj* repo = SelectedRepo();
  if (!repo || repo->Name == MakerRepositoryName) return;
  // The form works on the entry inside FRepos itself, so after result 1 only the combo box's text
  // and the file have to follow.
  AddRepoForm->RepoObj = repo;
  AddRepoForm->EditRepo();
  if (AddRepoForm->exec() == 1) {
    RepoComboBox->setItemText(index, AnsiToQString(repo->Name));
    RewriteRepoList();
  }
  AddRepoForm->RepoObj = nullptr;
  GetDate();
}

// The next check starts from date 0, and the stored entry is reset too. The label shows the host's
// ADPUpdateDate meanwhile, or "-" if that is null or 0.
void TUpdateMotorForm::ResetDate() {
  FRepoDate = 0;
  const std::int32_t* adp = UpdateHost().ADPUpdateDate;
  LastUpdateValueLbl->setText(DateText(adp ? *adp : 0));
  if (TRepoObj* repo = SelectedRepo()) {
    repo->Date = 0;
    RewriteRepoList();
  }
}

// ---- Folder deletion ----

void TUpdateMotorForm::StartDeleteFolder(const WideString& Path) {
  // Starts a new count of undeleted files. done() calls DeleteFolder() directly, so its count goes
  // on from the last one.
  FErrorCounter = 0;
  DeleteFolder(Path);
}

void TUpdateMotorForm::DeleteFolder(const WideString& Path) {
  TDeleteFolderHooks hooks;
  hooks.Step = [this] { SetProgressBar1(); };
  hooks.FileNotDeleted = [this](const WideString& Name, const WideString& FullName) {
    // The first three files get a message each; further ones are only counted, so a locked folder
    // does not bring a flood of windows.
    if (++FErrorCounter <= 3) ShowMessage(Name + u" not deleted!!!   " + ToSlashes(FullName));
  };
  hooks.WrongPath = u"Pfad ist falsch: ";
  // A failed deletion is logged and goes no further, so the caller carries on.
  try {
    DeleteFolderWith(Path, hooks);
  } catch (const std::exception& e) {
    LogWarning(std::string("Deleting a work folder: ") + e.what());
  }
}

// Moves the bar in ever smaller steps for work of unknown length. Step n adds 1 / base^n, and
// these sum up towards 1 / (base - 1): base 1.1 nears 10, 1.01 nears 100 and 1.001 nears 1000.
// With a maximum of 100 the bar thus slows down towards its end without running past it.
void TUpdateMotorForm::SetProgressBar1() {
  ++FProgressBarCounter;
  const int maximum = ProgressBar1->maximum();
  const double base = maximum < 11 ? 1.1 : maximum < 101 ? 1.01 : 1.001;
  const int position = ProgressBar1->value();
  // The bar was set back from outside. With a running value of 40 and the bar at 0, value and
  // counter both restart at 0, and the step below adds 1 / base^0 = 1.
  if (FProgressBarValue > position + 1) {
    FProgressBarValue = position;
    FProgressBarCounter = position;
  }
  FProgressBarValue += 1 / std::pow(base, FProgressBarCounter);
  ProgressBar1->setValue(static_cast<int>(std::nearbyint(FProgressBarValue)));
}

// ---- Check for Updates ----

void TUpdateMotorForm::CheckForUpdates() {
  const TUpdateHost& host = UpdateHost();
  const WideString motors = host.MotorFilesFolder;
  const WideString work = WorkFolder();
  ProgressBar1->setMaximum(100);
  ProgressBar1->setValue(0);
  FProgressBarCounter = 0;
  // An old package must go first, or its MotorLog.txt would be taken for the new one if the fetch
  // brings none.
  StartDeleteFolder(work);
  // Tested before the fetch, so no package is downloaded that could not be copied afterwards.
  if (!IsDictionaryWritable(motors)) {
    ShowMessage(u"The folder where you want to save the new files is not writable or does not exists! (" + motors +
                u")");
    return;
  }
  bool fetched = false;
  {
    // The inner block ends the busy state before the pending close is carried out; with FBusy
    // still set, done() would only put it off again.
    const TBusyWindow busy(this, CancelBtn, FBusy, FDownload);
    fetched = FetchPackage();
  }
  // exchange() empties the request before done() runs, so it cannot close the window after a later
  // check.
  if (FPendingClose) return done(*std::exchange(FPendingClose, std::nullopt));
  if (!fetched) return;
  const WideString description = work + u"trunk/Art_Description.csv";
  if (FileExists(description)) {
    std::error_code ec;
    // copy_file() without an overwrite option fails on an existing target, so the old description
    // is removed first. This happens during the check, before any motor is chosen.
    fs::remove(ResolvePath(motors + u"Art_Description.csv"), ec);
    fs::copy_file(ResolvePath(description), ResolvePath(motors + u"Art_Description.csv"), ec);
  }
  EvaluateMotorLog();
}

bool TUpdateMotorForm::FetchPackage() {
  const TUpdateHost& host = UpdateHost();
  const WideString work = WorkFolder();
  if (host.LocalUpdate && *host.LocalUpdate == 1) {
    const WideString local = LocalPackageRoot(host.LocalUpdatePath ? AnsiToWide(*host.LocalUpdatePath) : u"");
    // Without a change log nothing is copied and the result is still true; EvaluateMotorLog() then
    // misses the log in the work folder and opens the problem window.
    if (!local.empty() && FileExists(local + u"trunk/MotorLog.txt")) CopyAllFiles(local, work);
  } else if (const TRepoObj* repo = SelectedRepo()) {
    FDownload.Client.CAFile = host.CAFile;
    // Only a cancelled download gives false. Any other end goes on to EvaluateMotorLog(), which
    // judges by the change log whether a package has arrived.
    return Download_with_HTTP_GET(FDownload, repo->URL, work, MotorPackageDownload) != TDownloadEnd::Cancelled;
  }
  return true;
}

void TUpdateMotorForm::EvaluateMotorLog() {
  const std::int32_t repoDate = FRepoDate;
  FNewMotorPathList.clear();
  ProgressBar1->setMaximum(10);
  ProgressBar1->setValue(0);
  const WideString logFile = WorkFolder() + u"trunk/MotorLog.txt";
  if (!FileExists(logFile)) {
    // The message is set before show(), since the problem window copies it into its label when
    // shown. show() does not wait, so the check ends here while that window is open.
    UpdateProbForm->FMessage = FromQString(UpdateText(u"ErrorMotorLogFile"));
    UpdateProbForm->show();
    UpdateProbForm->raise();
    return;
  }
  const std::vector<AnsiString> lines = ReadTextLines(logFile);
  // With 40 lines the bar stands at 40 of 50; UpdateListView() then raises both numbers by one for
  // each entry.
  ProgressBar1->setMaximum(10 + static_cast<int>(lines.size()));
  ProgressBar1->setValue(static_cast<int>(lines.size()));
  // The qualifier is needed because the member function of the same name hides the free one.
  const TMotorLog log = vt::EvaluateMotorLog(lines, repoDate);
  FNewMotorPathList = log.Entries;
  // The newest date is only noted here; CopyFinished() writes it to the repository after a
  // complete copy.
  if (log.NewDate) {
    FRepoDate = log.NewestDate;
    FNewDateFlag = true;
  }
  if (!log.Refused.empty())
    ShowMessage(u"These entries of the change log point outside the package and were skipped: " +
                FromQString(Joined(log.Refused)));
  UpdateListView();
  // Counted after UpdateListView(), so a log whose entries all need an unsupported format also
  // reads as nothing new.
  InfoLbl->setText(MotListView->count() > 0 ? UpdateText(u"UpdateMotSelectHelp") : UpdateText(u"UpdateMotNoNewMot"));
}

void TUpdateMotorForm::UpdateListView() {
  MotListView->clear();
  OkBtn->setEnabled(false);
  for (const TMotorLogEntry& entry : FNewMotorPathList) {
    ProgressBar1->setMaximum(ProgressBar1->maximum() + 1);
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    // An entry with an unsupported Min is not listed but stays in FNewMotorPathList, and the bar
    // has already counted it.
    if (!SupportedFormatVersion(entry.Min)) continue;
    auto* item = new QListWidgetItem(AnsiToQString(entry.Path), MotListView);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  // Depends on the listed entries, not on their check marks, so "Ok" can also be pressed with none
  // checked.
  OkBtn->setEnabled(MotListView->count() > 0);
  ProgressBar1->setValue(ProgressBar1->maximum());
}

void TUpdateMotorForm::SetAllChecked(bool Checked) {
  for (int i = 0; i < MotListView->count(); ++i)
    MotListView->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

// ---- Ok: the copy ----

void TUpdateMotorForm::Ok() {
  // Disabled before the copy starts, so a second click cannot start another; UpdateListView()
  // enables it again after a new check.
  OkBtn->setEnabled(false);
  CopyCheckedFiles();
}

void TUpdateMotorForm::CopyCheckedFiles() {
  const TUpdateHost& host = UpdateHost();
  if (!host.CopyMotorFileToTarget) throw Exception("No copy service for motor files");
  const WideString work = WorkFolder();
  std::vector<QString> checked;
  for (int i = 0; i < MotListView->count(); ++i)
    if (MotListView->item(i)->checkState() == Qt::Checked) checked.push_back(MotListView->item(i)->text());
  // A checked entry "All" takes the whole "trunk/" folder, and the other check marks no longer
  // matter.
  const bool all = std::find(checked.begin(), checked.end(), QString("All")) != checked.end();
  TArtNameList artNames = FillArtNameList(work + u"trunk/Art_Description.csv");
  std::vector<TMotorObject> jobs;
  if (all) {
    CopyAllNewFiles(work + u"trunk/", u"", jobs, [](const AnsiString& File, const std::string& Error) {
      LogWarning("Motor file " + File + ": " + Error);
      ShowMessage(UpdateMotorErrorCode);
    });
  } else {
    for (const QString& caption : checked) {
      const WideString path = ToSlashes(FromQString(caption));
      // Splits at the last slash: "/A/B.x" and "A/B.x" both give the folder "trunk/A/" and the
      // file "B.x". Without a slash folderPart is empty, and npos + 1 wraps to 0 below, so the
      // whole caption is the file name.
      const std::size_t slash = path.rfind(u'/');
      const WideString folderPart = slash == WideString::npos ? WideString() : path.substr(0, slash);
      const WideString folder = work + u"trunk" + (folderPart.empty() || folderPart[0] != u'/' ? u"/" : u"") +
                                folderPart + u'/';
      Guarded(UpdateMotorErrorCode, [&] {
        if (auto job = AddToCopyList(folder, WideToAnsi(path.substr(slash + 1)))) jobs.push_back(std::move(*job));
      });
    }
  }
  // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation. The size is
  // taken here, before jobs is moved into the chain.
  ProgressBar1->setMaximum(std::max<int>(1, static_cast<int>(jobs.size())));
  ProgressBar1->setValue(0);
  auto chain = std::make_shared<TMotorCopyChain>(std::move(jobs), std::move(artNames), host.CopyMotorFileToTarget);
  chain->Progress = [this](int Index) { ProgressBar1->setValue(Index); };
  chain->Finished = [this](const std::vector<AnsiString>& Failed, const std::vector<AnsiString>& Refused) {
    Guarded(UpdateMotorErrorCode, [&] { CopyFinished(Failed, Refused); });
  };
  // The member keeps the chain alive after this method returns, for a copy that reports back
  // later. done() drops it, which also happens inside the chain's own Finished call, as
  // CopyFinished() closes the window.
  FCopyChain = chain;
  chain->CopyListWork();  // the local handle keeps the chain while the window drops it
}

void TUpdateMotorForm::CopyFinished(const std::vector<AnsiString>& Failed, const std::vector<AnsiString>& Refused) {
  // The repository counts as updated only when every file arrived, so that the next check
  // offers the missing ones again.
  if (FNewDateFlag && Failed.empty()) {
    if (TRepoObj* repo = SelectedRepo()) {
      repo->Date = FRepoDate;
      RewriteRepoList();
    }
  }
  ProgressBar1->setValue(ProgressBar1->maximum());
  // accept() runs done(), which deletes the work folder, so nothing after it may read from there.
  // The messages follow once the window is closed.
  accept();
  if (!Refused.empty())
    ShowMessage(u"These motor files were copied under their own names, as their motor names hold a path separator: " +
                FromQString(Joined(Refused)));
  if (!Failed.empty()) ShowMessage(u"These motor files could not be copied: " + FromQString(Joined(Failed)));
}

}  // namespace vt
