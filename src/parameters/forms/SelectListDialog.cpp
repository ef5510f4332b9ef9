// The select-list dialog; see SelectListDialog.h.
#include "parameters/forms/SelectListDialog.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"
#include "ui/forms/TitleRoom.h"

namespace vt {

// Offers a list of texts and closes with OK only while an entry is selected. SetItems fills FItems
// and ListBox in the same order, so the row from GetItemIndex also indexes the entries from
// GetItems. The OK button and a double click both end in done, which checks the selection, and
// Execute turns the result into a bool.
TSelectListDlg::TSelectListDlg(QWidget* Parent)
    : QDialog(Parent),
      ListBox(Named(new QListWidget(this), "ListBox")),
      OKBtn(ResultButton(this, "OKBtn", "OK", mrOk)),
      CancelBtn(ResultButton(this, "CancelBtn", "Cancel", mrCancel)) {
  setObjectName("SelectListDlg");
  setWindowTitle("Dialog");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  ListBox->setFrameShape(QFrame::NoFrame);
  OKBtn->setDefault(true);
  connect(ListBox, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* Item) {
    // Made current first, as done refuses OK while GetItemIndex finds no entry.
    ListBox->setCurrentItem(Item);
    done(mrOk);
  });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(ListBox, 1);
  layout->addLayout(buttons);
  buttons->setContentsMargins(8, 0, 8, 0);
  KeepTitleRoom(this);  // the callers' titles are longer than the list
}

bool TSelectListDlg::Execute() { return exec() == mrOk; }

void TSelectListDlg::SetItems(const TSelectListItems& Items) {
  FItems = Items;
  ListBox->clear();
  for (const auto& [text, object] : FItems) ListBox->addItem(AnsiToQString(text));
  ListBox->setCurrentRow(-1);
}

int TSelectListDlg::GetItemIndex() const {
  // An item can be current without being selected, so both are asked; a row that is merely current
  // does not count as chosen.
  return ListBox->currentItem() && ListBox->currentItem()->isSelected() ? ListBox->currentRow() : -1;
}

void TSelectListDlg::SetItemIndex(int Index) {
  // With an empty list count() is 0, so every index lands here.
  if (Index < 0 || Index >= ListBox->count()) {
    ListBox->setCurrentRow(-1);
    ListBox->clearSelection();
    return;
  }
  ListBox->setCurrentRow(Index);
}

// OK without a chosen entry does nothing; Cancel always closes.
void TSelectListDlg::done(int Result) {
  // The base call is skipped, so the dialog stays open.
  if (Result == mrOk && GetItemIndex() < 0) return;
  QDialog::done(Result);
}

}  // namespace vt
