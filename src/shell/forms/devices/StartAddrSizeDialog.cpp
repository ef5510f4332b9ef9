// The dialog of "Save Image..."; see StartAddrSizeDialog.h.
#include "shell/forms/devices/StartAddrSizeDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/NumberText.h"
#include "platform/TextConversion.h"
#include "ui/forms/DialogButtons.h"

namespace vt {

namespace {

// The integer parser reads "$" and hexadecimal digits.
std::int64_t HexNumber(const QLineEdit* Edit) { return StrToInt64("$" + QStringToAnsi(Edit->text().trimmed())); }

}  // namespace

TStartAddrSizeDialog::TStartAddrSizeDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("StartAddrSizeDialog");
  setWindowTitle("Save Image");
  StartAddrEdit = new QLineEdit(this);
  StartAddrEdit->setObjectName("StartAddrEdit");
  SizeEdit = new QLineEdit(this);
  SizeEdit->setObjectName("SizeEdit");
  FileTypeExtCbo = new QComboBox(this);
  FileTypeExtCbo->setObjectName("FileTypeExtCbo");
  FileTypeExtCbo->addItems({"HX2", "BIN"});
  // The box is hidden and in no layout, so it takes no room.
  FileTypeExtCbo->hide();
  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  // OK does not read the numbers: a text that is not hexadecimal raises when the caller asks for
  // StartAddress or Size, so the caller must be ready for it.
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* fields = new QFormLayout;
  fields->addRow("Start Address (HEX)", StartAddrEdit);
  fields->addRow("Size (HEX, Bytes)", SizeEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  setFixedWidth(300);
}

// The edit is read anew at each call, with spaces around the text dropped: " FF " is parsed as
// "$FF" and gives 255.
std::int64_t TStartAddrSizeDialog::StartAddress() const { return HexNumber(StartAddrEdit); }
// The digits are hexadecimal here too: "100" means 256 bytes. No range is checked.
std::int64_t TStartAddrSizeDialog::Size() const { return HexNumber(SizeEdit); }

}  // namespace vt
