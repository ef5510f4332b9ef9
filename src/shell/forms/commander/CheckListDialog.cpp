// The check-list dialog; see CheckListDialog.h.
#include "shell/forms/commander/CheckListDialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "devices/ListIndex.h"

namespace vt {

namespace {

// Ends the dialog through done(Result), so the number given here is what exec() returns. The
// dialog is the connection's context and the button's parent, so neither outlives it.
QPushButton* ResultButton(QDialog* Dialog, const char* Name, const char* Caption, int Result) {
  auto* button = new QPushButton(Caption, Dialog);
  button->setObjectName(Name);
  QObject::connect(button, &QPushButton::clicked, Dialog, [Dialog, Result] { Dialog->done(Result); });
  return button;
}

}  // namespace

TCheckListDialog::TCheckListDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("CheckListDialog");
  setWindowTitle("Dialog");
  // Escape and the title bar's close button end the dialog with QDialog::Rejected, which is 0 and
  // not mrCancel; a caller should test for mrOk.
  setFixedSize(384, 300);
  Panel1 = new QLabel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Panel1->setWordWrap(true);
  CheckListBox = new QListWidget(this);
  CheckListBox->setObjectName("CheckListBox");
  OKBtn = ResultButton(this, "OKBtn", "OK", mrOk);
  OKBtn->setDefault(true);
  CancelBtn = ResultButton(this, "CancelBtn", "Cancel", mrCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(CheckListBox, 1);
  layout->addLayout(buttons);
}

QString TCheckListDialog::GetText() const { return Panel1->text(); }
void TCheckListDialog::SetText(const QString& Text) { Panel1->setText(Text); }

QStringList TCheckListDialog::GetItems() const {
  QStringList items;
  for (int i = 0; i < CheckListBox->count(); ++i) items << CheckListBox->item(i)->text();
  return items;
}

// The lines are copies of the texts. Constructing an item with the list as its parent appends it
// and makes the list its owner.
void TCheckListDialog::SetItems(const QStringList& Items) {
  Clear();
  for (const QString& text : Items) {
    auto* line = new QListWidgetItem(text, CheckListBox);
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A QListWidget draws a tick box only for an item that has a check state, so the flag alone
    // would show none.
    line->setCheckState(Qt::Unchecked);
  }
}

int TCheckListDialog::GetCount() const { return CheckListBox->count(); }

bool TCheckListDialog::GetChecked(int Index) const {
  // The index is checked first because item() gives null for an index outside the list.
  CheckListIndex(Index, GetCount());
  return CheckListBox->item(Index)->checkState() == Qt::Checked;
}

void TCheckListDialog::SetChecked(int Index, bool Checked) {
  CheckListIndex(Index, GetCount());
  CheckListBox->item(Index)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckListDialog::Clear() { CheckListBox->clear(); }

// The centre of rect() is the offset from the dialog's corner to its middle. With 1920 x 1040
// available from 0,0 the centres are 959,519 and 191,149, so the dialog goes to 768,370.
void TCheckListDialog::showEvent(QShowEvent* Event) {
  // Centred on the screen, not on its owner.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(Event);
}

}  // namespace vt
