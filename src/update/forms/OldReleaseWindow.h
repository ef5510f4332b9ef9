// The window "Older Releases": every release of the older-release matrix with a check
// box, the installed ones grey, the sum of the ticked ones' sizes (red above 200 MB), and
// "OK", which installs the ticked releases one after the other. prepareShow reads the
// matrix before each showing; the window shows without blocking the program.
//
// Also the login's compatible-release download, which the tree dialog calls through the
// devices' installer handler.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/UrlDownload.h"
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
  // Set while OK installs: closing then would free the matrix data in use.
  bool FInstalling = false;
  // The downloads' client, which keeps the last certificate's verdict.
  TDownloadURL UpdateHTTPClient;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void SetAllChecked(bool Checked);
};

// Makes the tree dialog's "Check for compatible version" install through the matrix.
void InstallReleaseDownload();

}  // namespace vt
