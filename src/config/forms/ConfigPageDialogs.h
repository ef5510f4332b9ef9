// The two modal dialogs of the configuration page: the leave-page dialog, which switches
// the motor off when the last page of a configuration service is hidden and offers to
// keep the new controller gains or write the old ones back, and the move warning asked
// before the page moves the motor. One instance of each lives as long as the windows.
//
// Threads: the GUI thread only. The leave-page dialog stays open, modal, while the
// service carries out the switch-off; the service's idle pass closes it.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vt {

class TConfigService;

class TConfigPageCloseWindow : public QDialog {
 public:
  TConfigPageCloseWindow();
  // Shows the dialog modally for the service; returns when it has closed.
  void ShowFor(TConfigService* Service);
  // The service's switch-off has ended, or the service is freed: closes the dialog when
  // it is open for it.
  void CloseFor(const TConfigService* Service);

  QLabel* InfoLbl;
  QCheckBox* SwitchOffChkBox;
  QLabel *OldPLbl, *OldDLbl, *OldILbl, *NewPLbl, *NewDLbl, *NewILbl;
  QPushButton *OldValuesBtn, *NewValuesBtn, *OKBtn;
  TConfigService* FConfigService = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  void FormShow();
  void StopMotorClose();
  void SetButtonsEnabled(bool Enabled);
};

class TMoveWarningForm : public QDialog {
 public:
  TMoveWarningForm();
  // True when the user confirmed with OK.
  bool ShowModal();

  QCheckBox* DisableWarningChkBox;
  QPushButton *OKBtn, *CancelBtn;
  // The check box's state when the dialog last closed.
  bool FDisableWarning = false;

 protected:
  void done(int Result) override;
};

}  // namespace vt
