// The loader's progress dialog: the action the loader's client reports, a percentage, a
// log of the job, and one button ("Abort" during a job, "Close" after it). The loader
// service makes it once (through InstallLoaderDialog's factory) and shows it modeless
// whenever it serves a client.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include "update/LoaderService.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vt {

class TLoaderDialog : public QDialog, public TLoaderDialogFace {
 public:
  TLoaderDialog();

  // TLoaderDialogFace
  void SetCaption(const AnsiString& Text) override;
  void SetActionText(const AnsiString& Text) override;
  void SetProgress(std::int32_t Value) override;
  void ClearLogText() override;
  // Appends a line and scrolls so that it is the top line shown.
  void AddLogText(const AnsiString& Text) override;
  void SetButtonText(const AnsiString& Text) override;
  void ShowDialog() override;
  void HideDialog() override { hide(); }

  AnsiString ActionText() const;
  AnsiString ButtonText() const;
  std::int32_t Progress() const;

  QLabel* LaAction;
  QLineEdit* EdAction;
  QLabel* LaProgress;
  QProgressBar* ProgressBar;
  QLabel* LaDisplay;
  QListWidget* ListBox;
  QPushButton* Button;

 private:
  void ButtonClick();
};

// Lets the loader services make this dialog.
void InstallLoaderDialog();

}  // namespace vt
