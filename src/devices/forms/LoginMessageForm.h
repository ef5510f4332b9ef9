// The tree dialog of a login: why the drive's parameter trees cannot be used as they are
// (a top text), a choice (Yes and a second button, or the second button alone), and a
// details panel that lists the drive's trees and the description files found, hidden
// until "Show Details" is pressed; and "Check for compatible version", which installs the
// releases of the drive's trees through the update functions' installer, where there is
// one, and says in the top text whether it succeeded.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <optional>

#include "devices/CompatibleRelease.h"
#include "devices/LoginWindows.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vt {

class TLoginMsgForm : public QDialog {
 public:
  explicit TLoginMsgForm(QWidget* Parent = nullptr);

  // Texts may hold CR as line breaks.
  void Setup(const TTreeDialogRequest& Request);
  // mrYes (Button1), mrNo (Button2), mrNone when closed otherwise.
  TModalResult ShowModal();

  // The download of "Check for compatible version".
  void downloadBtnClick();
  void EvalandDownloadTrees(const TTreeInfo& OS, const TTreeInfo& MC, const TTreeInfo& Interface,
                            const TTreeInfo& Application);
  // One step of the download's progress bar.
  void SetProgBar();

  // Set when every release the download looked for was found and installed; cleared on show.
  bool FNewOldReleasesFlag = false;
  std::int32_t FProgBarCounter = 0;
  // Set while the download runs: the second button then cancels it, and a close waits
  // until it has ended.
  bool FDownloading = false;

  QLabel* Label1;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button4;
  QPushButton* downloadBtn;
  QFrame* MiddlePanel;
  QLabel* Label2;
  QWidget* TopPanel;
  QFrame* DownLoadPanel;
  QLabel* InfoLbl;
  QProgressBar* DownloadProgBar;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void ToggleDetails();
  void SetButtonsEnabled(bool Enabled);
  void CancelDownload();

  bool FCancelled = false;
  std::optional<int> FPendingClose;

  WideString FDetails;  // as given, with CR line ends
};

}  // namespace vt
