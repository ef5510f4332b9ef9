// "Add userdefined variables"; see UserdefvarDialog.h.
#include "variables/forms/UserdefvarDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "devices/Device.h"
#include "devices/SiblingServices.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"
#include "variables/forms/VariableViewParts.h"

namespace vt {

namespace {

// Lets the user enter a name, an address and a type, and turns them into a memory variable in the
// device's user-defined section. Each show empties the name and address edits and refills the list
// from that section; choosing a caption copies its variable into the edits. Ok checks the address
// text, reuses or creates the variable and passes it to the device's extra-variable list. The
// device must be set before the dialog is shown, because the section is looked up through it on
// each use.
constexpr const char* VariableTypes[] = {"SInt8", "UInt8", "SInt16", "UInt16", "SInt32", "UInt32"};
// An index into VariableTypes, so it must move with the entry if the table is reordered.
constexpr int PresetType = 5;  // "UInt32"
constexpr std::size_t AddressDigits = 8;
constexpr const char* AddressNotCorrect = "Address is not correct";

// A half of the address: hexadecimal digits, blanks skipped; none for another character.
std::optional<std::uint32_t> HexHalf(std::string_view Half) {
  // A half has four characters, so the value stays within 16 bits. Skipped blanks add no digit:
  // "1F 4" gives 0x1F4, and four blanks give 0.
  std::uint32_t value = 0;
  for (const char c : Half) {
    if (c == ' ') continue;
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Null without a service, so callers need to test only the section.
TDirItem* UserSection(TVariableService* Service) {
  return Service ? Service->FindDirWithCaption(UserDefinedSection) : nullptr;
}

}  // namespace

std::optional<std::uint32_t> UserVariableAddress(const AnsiString& Text) {
  if (Text.size() != AddressDigits) return std::nullopt;
  // Example: "20001F40" splits into "2000" (8192) and "1F40" (8000), and 8192 * 65536 + 8000 is
  // 0x20001F40 again.
  const std::string_view text(Text);
  const auto high = HexHalf(text.substr(0, AddressDigits / 2));
  const auto low = HexHalf(text.substr(AddressDigits / 2));
  if (!high || !low) return std::nullopt;
  return *high * 65536 + *low;
}

TUserdefvarDialog::TUserdefvarDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("UserdefvarDialog");
  setWindowTitle("Add userdefined variables");
  auto* layout = new QHBoxLayout(this);
  UserDefListView = Named(new QListWidget(this), "UserDefListView");
  UserDefListView->setMinimumWidth(180);
  layout->addWidget(UserDefListView);
  auto* fields = new QGridLayout;
  VarNameLbl = Named(new QLabel("Name:", this), "VarNameLbl");
  VarNameEdt = Named(new QLineEdit(this), "VarNameEdt");
  VarAddrLbl = Named(new QLabel("Address [HEX]:", this), "VarAddrLbl");
  VarAddrEdt = Named(new QLineEdit(this), "VarAddrEdt");
  VarTypeLbl = Named(new QLabel("Variable Type:", this), "VarTypeLbl");
  VarTypeCmBox = Named(new QComboBox(this), "VarTypeCmBox");
  for (const char* type : VariableTypes) VarTypeCmBox->addItem(type);
  VarTypeCmBox->setCurrentIndex(PresetType);
  fields->addWidget(VarNameLbl, 0, 0);
  fields->addWidget(VarNameEdt, 0, 1);
  fields->addWidget(VarAddrLbl, 1, 0);
  fields->addWidget(VarAddrEdt, 1, 1);
  fields->addWidget(VarTypeLbl, 2, 0);
  fields->addWidget(VarTypeCmBox, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkButton = Named(new QPushButton("Ok", this), "OkButton");
  CancelButton = Named(new QPushButton("Cancel", this), "CancelButton");
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  fields->addLayout(buttons, 3, 0, 1, 2);
  fields->setRowStretch(4, 1);
  layout->addLayout(fields);
  // Fires on each change of the selection; showEvent blocks it while it refills the list.
  connect(UserDefListView, &QListWidget::itemSelectionChanged, this, [this] { UserDefListViewSelectItem(); });
  connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

TVariableService* TUserdefvarDialog::Service() const {
  return FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
}

void TUserdefvarDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  VarNameEdt->clear();
  VarAddrEdt->clear();
  FVarItem = nullptr;
  // Clearing and refilling must not run UserDefListViewSelectItem, which would write into the
  // edits just emptied.
  const QSignalBlocker blocker(UserDefListView);
  UserDefListView->clear();
  const TDirItem* section = UserSection(Service());
  for (int i = 0; section && i < section->GetCount(); ++i)
    new QListWidgetItem(AnsiToQString(section->GetVarItem(i)->FCaption), UserDefListView);
}

void TUserdefvarDialog::UserDefListViewSelectItem() {
  const QListWidgetItem* item = UserDefListView->currentItem();
  TDirItem* section = UserSection(Service());
  if (!item || !section) return;
  VarNameEdt->setText(item->text());
  // Looked up by caption, as the rows hold only text. The variable may be gone since the list was
  // filled; then the name stays in its edit and the other fields are left as they were.
  FVarItem = section->FindVarwithCaption(FromText(item->text()));
  if (!FVarItem) return;
  VarAddrEdt->setText(AnsiToQString(Format("%.4x", FVarItem->FAddress)));
  // A type that is not in the combo box gives -1 and leaves the current choice standing.
  const int type = VarTypeCmBox->findText(AnsiToQString(FVarItem->FVarType));
  if (type >= 0) VarTypeCmBox->setCurrentIndex(type);
}

void TUserdefvarDialog::OkButtonClick() {
  // Hidden first, so the error message appears without the dialog behind it; the edits keep their
  // texts while hidden and can still be read.
  hide();
  const std::optional<std::uint32_t> address = UserVariableAddress(FromText(VarAddrEdt->text()));
  TVariableService* service = Service();
  auto* extras = FDevice ? FDevice->Sibling<TExtraVariableList>("ControlPanelService") : nullptr;
  TDirItem* section = UserSection(service);
  // A missing service needs no test of its own, since it leaves the section null.
  if (!address || *address == 0 || !extras || !section) {
    ShowMessage(AnsiToWide(AddressNotCorrect));
    return;
  }
  const AnsiString name = FromText(VarNameEdt->text());
  TVarItem* found = section->FindVarwithCaption(name);
  // Caption and address must both match for reuse, and the type in the combo box then plays no
  // part. The same caption at another address creates a new variable.
  if (found && found->FAddress == *address) {
    FVarItem = found;
  } else {
    FVarItem = section->CreateVar(name, name, FromText(VarTypeCmBox->currentText()), -1, vstMemory);
    // The address is set before the variable is handed on below, so the receiver gets it complete.
    FVarItem->SetAddress(*address);
  }
  extras->AddVarToAddVarList(FVarItem);
}

}  // namespace vt
