// The small windows of the update functions: the ask-path dialog that makes a local
// folder the source of motor-data packages, the update problem dialog, and the window
// that explains the update server's key.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "platform/TextConversion.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

// Whether Path (joined with the names as it is, so ending with a separator) holds a
// motor-data package or the older-release matrix.
bool TryPath(const WideString& Path);

class TAskPathWindow : public QDialog {
 public:
  explicit TAskPathWindow(QWidget* Parent = nullptr);

  QLabel* MsgLbl;
  QLineEdit* PathEdt;
  QPushButton *BrowseBtn, *OkBtn, *CancelBtn;
  WideString FMsg;  // the last message shown

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Browse();
  void Ok();
};

// Shown without waiting; the caller sets FMessage first.
class TUpdateProbForm : public QDialog {
 public:
  explicit TUpdateProbForm(QWidget* Parent = nullptr);

  WideString FMessage;
  QLabel* MsgLbl;
  QPushButton *OkBtn, *ChangeToLocalBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
};

class TServerIdInfoForm : public QDialog {
 public:
  explicit TServerIdInfoForm(QWidget* Parent = nullptr);

  bool FServerIdRunning = false;
  QLabel *OverAllLbl, *Point1Lbl, *Point2Lbl, *TitleKeyLbl, *KeyLbl;
  QPushButton* OkBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;
};

// The keyword's text in the information language, Fallback while the table has none.
QString UpdateText(const char16_t* Keyword, const QString& Fallback = {});

}  // namespace vt
