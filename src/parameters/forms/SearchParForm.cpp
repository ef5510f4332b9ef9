// The parameter search dialog; see SearchParForm.h.
#include "parameters/forms/SearchParForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

#include "parameters/forms/TranslatedText.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "runtime/settings/ApplicationState.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"
#include "ui/forms/TitleRoom.h"

namespace vt {

namespace {

// Runs a small dialog that yields either a number checked against 0 to 65535 or a caption text.
// FUPID is the state the steps share: ShowUPID writes it into the edit, in decimal or hexadecimal
// as UPIDsInHex() says, and FormCloseQuery parses the edit back into it through SearchTextToUPID.
// The radio buttons switch title, label and edit through their toggled signals. A close with OK
// passes through done, which leaves the dialog open when the text does not parse.
constexpr std::int64_t MaxSearchUPID = 0xFFFF;

// SearchTextToUPID reads this form back: 26 shows as "26" or as "001Ah". Even eight hexadecimal
// digits with the "h" and the terminator fit into the 16 bytes.
QString UPIDEditText(std::int32_t UPID) {
  if (!UPIDsInHex()) return QString::number(UPID);
  char text[16];
  std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(UPID));
  return text;
}

}  // namespace

std::int32_t SearchTextToUPID(const AnsiString& Text, bool Hex) {
  if (!Hex) {
    const std::int64_t number = StrToInt64(Text);
    // Compared in 64 bits, before the narrowing: 4294967297 would otherwise come out as 1.
    if (number < 0 || number > MaxSearchUPID)
      throw Exception("Value out of range! UPID must be between 0 and 65535!");
    return static_cast<std::int32_t>(number);
  }
  AnsiString text = TrimBlanksAndTabs(Text);
  if (text.empty()) throw Exception("Invalid Hexadecimal Value!");
  if (text.back() == 'h' || text.back() == 'H') text.pop_back();
  // The "$" makes StrToInt64 read hexadecimal: " 1Ah" is trimmed to "1Ah", loses its suffix,
  // becomes "$1A" and gives 26.
  if (text.empty() || text.front() != '$') text.insert(0, "$");
  const std::int64_t number = StrToInt64(text);
  if (number < 0 || number > MaxSearchUPID)
    throw Exception("Value out of range! UPID must be between 0 and  FFFFh!");
  return static_cast<std::int32_t>(number);
}

TSearchParForm::TSearchParForm(QWidget* Parent)
    : QDialog(Parent),
      Label2(Named(new QLabel("Search with:", this), "Label2")),
      UPIDTypeChk(Named(new QRadioButton("UPID", this), "UPIDTypeChk")),
      CapTypeChk(Named(new QRadioButton("Caption", this), "CapTypeChk")),
      SearchTypeLbl(Named(new QLabel("UPID (HEX)", this), "SearchTypeLbl")),
      UPIDEdit(Named(new QLineEdit(this), "UPIDEdit")),
      Button1(ResultButton(this, "Button1", "OK", mrOk)),
      Button2(ResultButton(this, "Button2", "Cancel", mrCancel)) {
  setObjectName("SearchParForm");
  setWindowTitle("Search Parameter/Variable");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  // Ticked before the signals are connected, so UPIDTypeChkClick does not run during construction.
  UPIDTypeChk->setChecked(true);
  Button1->setDefault(true);  // Enter in the edit is OK, Escape is Cancel
  // One change of choice toggles both buttons; the test of On lets only the newly ticked one act.
  // A tick set from code arrives here as well.
  connect(UPIDTypeChk, &QRadioButton::toggled, this, [this](bool On) {
    if (On) UPIDTypeChkClick();
  });
  connect(CapTypeChk, &QRadioButton::toggled, this, [this](bool On) {
    if (On) CapTypeChkClick();
  });
  auto* layout = new QGridLayout(this);
  layout->addWidget(Label2, 0, 0);
  layout->addWidget(UPIDTypeChk, 0, 1);
  layout->addWidget(CapTypeChk, 0, 2);
  layout->addWidget(SearchTypeLbl, 1, 0);
  layout->addWidget(UPIDEdit, 1, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons, 2, 0, 1, 3);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  KeepTitleRoom(this);
}

void TSearchParForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

void TSearchParForm::FormShow() {
  // SetUPID stores its value unchecked, so the range is enforced here before the value can reach
  // the edit.
  if (FUPID < 0 || FUPID > MaxSearchUPID) FUPID = 0;
  if (CapTypeChk->isChecked())
    SearchTypeLbl->setText(TranslatedText(u"Search_Type_Cap", SearchTypeLbl->text()));
  else
    ShowUPID();
  CapTypeChk->setText(TranslatedText(u"Search_Caption_Chk", CapTypeChk->text()));
  // In caption mode the edit still holds the text of the last use; selected, it is replaced by the
  // first key typed.
  UPIDEdit->selectAll();
  UPIDEdit->setFocus();
}

void TSearchParForm::ShowUPID() {
  SearchTypeLbl->setText(UPIDsInHex() ? "UPID (HEX)" : "UPID (DEC)");
  UPIDEdit->setText(UPIDEditText(FUPID));
}

void TSearchParForm::UPIDTypeChkClick() {
  setWindowTitle(TranslatedText(u"Search_Caption_UPID", windowTitle()));
  ShowUPID();
}

void TSearchParForm::CapTypeChkClick() {
  setWindowTitle(TranslatedText(u"Search_Caption_Cap", windowTitle()));
  SearchTypeLbl->setText(TranslatedText(u"Search_Type_Cap", SearchTypeLbl->text()));
  // FUPID stays as it is, so a switch back to UPID shows the stored number again.
  UPIDEdit->clear();
}

bool TSearchParForm::FormCloseQuery() {
  const AnsiString text = QStringToAnsi(UPIDEdit->text());
  if (CapTypeChk->isChecked()) {
    FCaption = text;
    return true;
  }
  try {
    // FUPID changes only when the parse returns; after an exception it still holds the last good
    // number, which the handler puts back into the edit.
    FUPID = SearchTextToUPID(text, UPIDsInHex());
    return true;
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
    UPIDEdit->setText(UPIDEditText(FUPID));
    UPIDEdit->selectAll();
    UPIDEdit->setFocus();
    return false;
  }
}

void TSearchParForm::done(int Result) {
  // Returning without the base call is what keeps the dialog open.
  if (Result == mrOk && !FormCloseQuery()) return;
  QDialog::done(Result);
}

}  // namespace vt
