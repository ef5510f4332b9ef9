// A general dialog with a line of text above a list of lines that can be ticked; its
// user fills it, shows it modally and reads the ticks back. OK gives 1, Cancel 2.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace vt {

class TCheckListDialog : public QDialog {
 public:
  static constexpr int mrOk = 1, mrCancel = 2;

  explicit TCheckListDialog(QWidget* Parent = nullptr);

  QString GetText() const;
  void SetText(const QString& Text);
  QStringList GetItems() const;
  // Replaces the lines by copies of Items, none ticked.
  void SetItems(const QStringList& Items);
  int GetCount() const;
  // Both raise "List index out of bounds (%d)" for an index that is no line.
  bool GetChecked(int Index) const;
  void SetChecked(int Index, bool Checked);
  void Clear();

  QLabel* Panel1;
  QListWidget* CheckListBox;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

 protected:
  void showEvent(QShowEvent* Event) override;
};

}  // namespace vt
