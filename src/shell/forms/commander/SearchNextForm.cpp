// The caption search's result dialog; see SearchNextForm.h.
#include "shell/forms/commander/SearchNextForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"

namespace vt {

namespace {

// Builds a dialog that can show match after match: the constructor creates the controls and lays
// them out, and ShowMatch fills in the fields and runs it modally. Each button is made with its
// own result code, by which the caller learns what the user chose. The text fields are read-only,
// so their text can be selected and copied but not changed.
QLineEdit* ReadOnlyEdit(QWidget* Parent, const char* Name) {
  auto* edit = Named(new QLineEdit(Parent), Name);
  edit->setReadOnly(true);
  return edit;
}

}  // namespace

TSearchNextForm::TSearchNextForm(QWidget* Parent)
    : QDialog(Parent),
      TypeLbl(Named(new QLabel(this), "TypeLbl")),
      CaptionEdit(ReadOnlyEdit(this, "CaptionEdit")),
      PathEdit(ReadOnlyEdit(this, "PathEdit")),
      UPIDEdit(ReadOnlyEdit(this, "UPIDEdit")),
      OKBtn(ResultButton(this, "OKBtn", "OK", mrOk)),
      CancelBtn(ResultButton(this, "CancelBtn", "Cancel", mrCancel)),
      FindNextBtn(ResultButton(this, "FindNextBtn", "&Find Next", static_cast<TModalResult>(SearchFindNext))),
      FindPrevBtn(ResultButton(this, "FindPrevBtn", "&Find Previous", static_cast<TModalResult>(SearchFindPrevious))) {
  setObjectName("SearchNextForm");
  setWindowTitle("Search Result");
  // Enter steps to the next match, unless another button has the focus.
  FindNextBtn->setDefault(true);
  auto* fields = new QFormLayout;
  fields->addRow("Type:", TypeLbl);
  fields->addRow("Caption:", CaptionEdit);
  fields->addRow("Path:", PathEdit);
  fields->addRow("UPID:", UPIDEdit);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FindPrevBtn);
  buttons->addWidget(FindNextBtn);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  resize(520, sizeHint().height());
}

int TSearchNextForm::ShowMatch(const AnsiString& Type, const AnsiString& Caption, const AnsiString& Path,
                               const AnsiString& UPID) {
  TypeLbl->setText(AnsiToQString(Type));
  CaptionEdit->setText(AnsiToQString(Caption));
  PathEdit->setText(AnsiToQString(Path));
  PathEdit->setToolTip(PathEdit->text());
  // setText leaves the cursor at the end, which would scroll a long path to its tail; position 0
  // shows its start, and the tool tip has the whole.
  PathEdit->setCursorPosition(0);
  UPIDEdit->setText(AnsiToQString(UPID));
  // Escape closes the dialog through reject, which makes exec return 0.
  return exec();
}

}  // namespace vt
