// The window "Motor files update": the repositories, "Check for Updates", which fetches a
// motor-data package (from the selected repository or the local package folder) into the
// work folder M + "Temp/" and lists the change log's entries newer than the repository's
// last update, and "Ok", which copies the checked ones into the motor data folder M. One
// instance for the whole run, shown modally again and again; closing deletes the work
// folder. While a check runs only "Cancel" answers: it ends the download and closes the
// window once the check has let go.
//
// Threads: the GUI thread; the download runs on a worker thread.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

#include "update/DownloadSession.h"
#include "update/MotorCopyList.h"
#include "update/MotorLog.h"
#include "update/Repositories.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vt {

class TAddRepo;
class TUpdateProbForm;

class TUpdateMotorForm : public QDialog {
 public:
  explicit TUpdateMotorForm(QWidget* Parent = nullptr);
  ~TUpdateMotorForm() override;

  // The repository list.
  void UpdateComboBox();
  void RewriteRepoList();
  WideString RepoFileName() const;
  // Folder deletion with this window's progress and messages.
  void StartDeleteFolder(const WideString& Path);
  void DeleteFolder(const WideString& Path);
  void SetProgressBar1();
  // The steps of "Check for Updates".
  void CheckForUpdates();
  void EvaluateMotorLog();
  void UpdateListView();
  void GetDate();
  // "Ok": the copy of the checked entries.
  void CopyCheckedFiles();
  TRepoObj* SelectedRepo();

  QLabel* RepoLbl;
  QComboBox* RepoComboBox;
  QCheckBox* RepoAdvChkBox;
  QPushButton *AddRepoBtn, *EditRepoBtn;
  QLabel* MotorLbl;
  QListWidget* MotListView;
  QProgressBar* ProgressBar1;
  QLabel* InfoLbl;
  QPushButton *DownloadBtn, *SelAllBtn, *DeSelAllBtn, *ResetBtn, *CancelBtn, *OkBtn;
  QLabel *LastUpdateTextLbl, *LastUpdateValueLbl;
  TAddRepo* AddRepoForm;
  TUpdateProbForm* UpdateProbForm;

  std::vector<TRepoObj> FRepos;  // in the combo box's order
  std::vector<TMotorLogEntry> FNewMotorPathList;
  std::int32_t FKey = 0;
  std::int32_t FRepoDate = 0;
  std::int32_t FProgressBarCounter = 0;
  double FProgressBarValue = 0;
  std::int32_t FErrorCounter = 0;
  bool FNewDateFlag = false;
  // The downloads, which keep the last certificate's verdict.
  TDownloadSession FDownload;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void AddOrDeleteRepository();
  void EditRepository();
  void ResetDate();
  void Ok();
  void CopyFinished(const std::vector<AnsiString>& Failed, const std::vector<AnsiString>& Refused);
  void SetAllChecked(bool Checked);
  void SetCaptions();
  WideString WorkFolder() const;
  // Fetches the selected repository's package, or copies the local one, into the work
  // folder; false when the check was cancelled.
  bool FetchPackage();

  std::shared_ptr<TMotorCopyChain> FCopyChain;
  bool FBusy = false;
  // A close asked for while the check runs, done once it has let go.
  std::optional<int> FPendingClose;
};

}  // namespace vt
