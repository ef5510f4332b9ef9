// The choice window of "Show / Switch Interface": the interface and application the
// drive carries, the ones to install instead, and a warning beside each choice that
// differs from what is installed, whose parameters the drive will default. Continue (1)
// or Cancel (2). GUI thread only.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace vt {

class TShowSwitchIntfForm : public QDialog {
 public:
  static constexpr int ContinueResult = 1, CancelResult = 2;

  explicit TShowSwitchIntfForm(QWidget* Parent = nullptr);

  // The warnings follow the choices: shown exactly while a chosen caption differs from
  // the installed one.
  void FormShow();
  void InterfaceCboChange();
  void ApplicationCboChange();

  QComboBox* InterfaceCbo;
  QComboBox* ApplicationCbo;
  QLabel* ActInstalledIntfValue;
  QLabel* ActInstalledApplValue;
  QLabel* IntfWarnImage;
  QLabel* IntfDefParLbl;
  QLabel* ApplWarnImage;
  QLabel* ApplDefParLbl;
  QPushButton* ContinueBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
};

}  // namespace vt
