// The window "Older Releases": every release of the older-release matrix with a check
// box, the installed ones grey, the sum of the ticked ones' sizes (red above 200 MB), and
// "OK", which installs the ticked releases one after the other. prepareShow reads the
// matrix each time the window shows; the window shows without blocking the program. While
// the matrix or a release downloads only "Cancel" answers: it ends the download and
// closes the window once the work has let go.
//
// Also the login's compatible-release download, which the tree dialog calls through the
// devices' installer handler.
//
// Threads: the GUI thread; the downloads run on a worker thread.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "update/DownloadSession.h"
#include "update/UpdateReleases.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vt {

inline constexpr char16_t OldReleasesErrorCode[] = u"Error code 4F6C6452656C6561736573";
// The text of the list's own handlers, without the blank.
inline constexpr char16_t OldReleasesListErrorCode[] = u"ErrorCode 4F6C6452656C6561736573";

class TOldReleaseWindow : public QDialog {
 public:
  explicit TOldReleaseWindow(QWidget* Parent = nullptr);
  ~TOldReleaseWindow() override;

  void prepareShow();
  void SearchPresent(const WideString& Folder);
  void FillRelListView();
  void CalcStorage();
  void OKBtnClick();

  QLabel* StorageLbl;
  QListWidget* RelListView;
  QProgressBar* ProgressBar1;
  QLabel *BlackLbl, *GreyLbl;
  QPushButton *SelectAllBtn, *UnselAllBtn, *CancelBtn, *OKBtn;

  std::unique_ptr<TUpdateReleases> FUpdateReleasesData;
  std::vector<TPath> FList;
  QStringList FPresentList;
  double FStorageSum = 0;
  // Set while the matrix is read or OK installs: closing then cancels, and the close waits
  // until the work has let go of the matrix data.
  bool FBusy = false;
  // The downloads, which keep the last certificate's verdict.
  TDownloadSession UpdateHTTPClient;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void SetAllChecked(bool Checked);
  void ShowDownloadProgress(std::uint64_t Bytes, std::uint64_t Total);
  // Closes the window when a close came while it was busy, deleting the work folder; true
  // when it did.
  bool ClosePending();

  std::optional<int> FPendingClose;
  int FProgressBase = 0;  // the bar's position before the download at hand
};

// Makes the tree dialog's "Check for compatible version" install through the matrix.
void InstallReleaseDownload();

}  // namespace vt
