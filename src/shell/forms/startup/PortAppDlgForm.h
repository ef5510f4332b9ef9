// The dialog "Get data to program folder": the folder a portable copy of the program goes
// to, created on request, checked for writing, then filled with the copy while the
// progress bar advances. Its warnings stay in the dialog. GUI thread only.
#pragma once

#include <QDialog>

#include "platform/TextConversion.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vt {

class TPortAppDlgForm : public QDialog {
 public:
  explicit TPortAppDlgForm(QWidget* Parent = nullptr);

  void BrowseBtnClick();
  // Checks the folder and, when it will do, copies and closes.
  void OkBtnClick();
  // The copy into FPath; the program's own folder and any folder below it are refused.
  void GenerateApp();

  WideString FPath;  // the target folder, ending with a separator
  int FIndex = 0;
  bool FResult = false;  // a copy was started

  QLabel* InfoLbl;
  QLabel* WarnLbl;
  QLabel* PathLbl;
  QLineEdit* PathEdt;
  QCheckBox* NewFolderChkBox;
  QPushButton* BrowseBtn;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  QProgressBar* PortAppProgBar;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Warn(const char16_t* Key, const QString& Default, const QString& Tail = {});
};

}  // namespace vt
