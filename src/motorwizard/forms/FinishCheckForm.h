// The finish check of the motor wizard: every changed wizard parameter the drive has,
// the drive's value beside the wizard's, one check box each. Ok gives the checked ones
// the wizard's value as their tree value; the unchecked keep the drive's.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vt {

class TMotWizManager;
class TWizardParameter;

class TFinishChkForm final : public QDialog {
 public:
  explicit TFinishChkForm(QWidget* Parent = nullptr);

  // Fills texts and rows from the manager's change list; a parameter the drive takes
  // silently (its wizard run flag 0) gets its wizard value here. The number of rows.
  int Init(TMotWizManager& Manager);
  // The wizard parameter of a row.
  TWizardParameter* RowParameter(int Row) const { return FRows.at(Row); }

  void Button3Click();
  void SelectAllBtnClick() { CheckAll(true); }
  void DeselectAllBtnClick() { CheckAll(false); }

  QTreeWidget* ListView1;
  QLabel* InfoTextLabel;
  QCheckBox *SelectedChkBox, *NotSelectedChkBox;
  QPushButton *SelectAllBtn, *DeselectAllBtn, *Button3, *CancelBtn;

 private:
  void CheckAll(bool Checked);
  void AddRow(TMotWizManager& Manager, TWizardParameter& Par);
  std::vector<TWizardParameter*> FRows;
};

}  // namespace vt
