// The offline-configuration dialog; see ConfWizard.h.
#include "config/forms/ConfWizard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "platform/TextConversion.h"
#include "ui/forms/DialogButtons.h"

namespace vt {

namespace {

// Lets the user narrow a release catalogue down to one drive, interface and application, then
// computes the configuration from them. Initialize loads the catalogue and lists the families; a
// family change refills the drive types, and a type change refills interfaces and applications.
// Items of the last three boxes carry the address of their catalogue entry, which OK reads back
// and hands to Compute. ShowModal runs the dialog, or passes it to a handler that all instances
// share.
TConfWizardHandler& Handler() {
  static TConfWizardHandler handler;
  return handler;
}

QComboBox* NewCombo(QWidget* Parent, const char* Name) {
  auto* box = new QComboBox(Parent);
  box->setObjectName(QString::fromLatin1(Name));
  return box;
}

// The catalogue entry kept with a combo box item; the block holds it.
TSLDictionary* EntryAt(const QComboBox* Box, int Index) {
  // Index -1 means nothing is selected. A disabled box also yields null, which is how a drive
  // without interfaces or applications reaches Compute.
  if (Index < 0 || !Box->isEnabled()) return nullptr;
  return reinterpret_cast<TSLDictionary*>(Box->itemData(Index).value<quintptr>());
}

// The pointer travels as a quintptr and EntryAt must read the same type back. The item does not
// own the entry, so it is valid only as long as the block.
QVariant Keep(TSLDictionary* Entry) { return QVariant::fromValue(reinterpret_cast<quintptr>(Entry)); }

// A user's choice runs this: a catalogue entry it cannot read is shown, never thrown
// through the window system.
void Shown(const std::function<void()>& Step) {
  try {
    Step();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace

// Replaces the handler for every dialog; an empty one makes ShowModal use exec again.
void SetConfWizardHandler(TConfWizardHandler AHandler) { Handler() = std::move(AHandler); }

TConfWizard::TConfWizard(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("ConfWizard"));
  setWindowTitle(QStringLiteral("Create Configuration Offline"));
  setProperty("HelpKeyword", QStringLiteral("Create Offline Configuration"));
  auto* grid = new QGridLayout;
  // The table holds the addresses of the member pointers, so the loop below both creates each box
  // and stores it in its member.
  const struct {
    const char* Caption;
    QComboBox** Box;
    const char* Name;
  } rows[] = {{"Drive Family:", &DriveFamilyCbo, "DriveFamilyCbo"},
              {"Drive Type:", &ControllersCbo, "ControllersCbo"},
              {"Interface:", &InterfaceCbo, "InterfaceCbo"},
              {"Application:", &ApplicationCbo, "ApplicationCbo"}};
  for (int i = 0; i < 4; ++i) {
    *rows[i].Box = NewCombo(this, rows[i].Name);
    grid->addWidget(new QLabel(QString::fromLatin1(rows[i].Caption), this), i, 0);
    grid->addWidget(*rows[i].Box, i, 1);
  }
  grid->setColumnStretch(1, 1);
  QHBoxLayout* buttons = OkCancelRow(this, OKBtn, CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
  setFixedSize(288, 206);

  connect(DriveFamilyCbo, &QComboBox::currentIndexChanged, this, [this] { Shown([this] { DriveFamilyCboChange(); }); });
  connect(ControllersCbo, &QComboBox::currentIndexChanged, this, [this] { Shown([this] { ControllersCboChange(); }); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { Button1Click(true); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { Button1Click(false); });
}

void TConfWizard::Initialize(TSLBlock* InfoBlock, std::int32_t FirmwareScriptVersion) {
  {
    // The old items point into the previous block, so they go before the new catalogue is loaded.
    // Unblocked, clearing would run ControllersCboChange.
    const QSignalBlocker blockTypes(ControllersCbo);
    ControllersCbo->clear();
  }
  TReleaseCatalogue::Initialize(InfoBlock, FirmwareScriptVersion);
  // Adding the first item to an empty box selects it, which would start the refill while the list
  // is still growing.
  const QSignalBlocker blockFamilies(DriveFamilyCbo);
  for (const AnsiString& family : Families())
    if (DriveFamilyCbo->findText(AnsiToQString(family)) < 0)
      DriveFamilyCbo->addItem(AnsiToQString(family));
  if (DriveFamilyCbo->count() == 0) return;
  DriveFamilyCbo->setCurrentIndex(0);
  // Called directly because the signal is still blocked. An exception from here reaches the caller
  // of Initialize, as Shown guards only the user's choices.
  DriveFamilyCboChange();
}

void TConfWizard::DriveFamilyCboChange() {
  {
    const QSignalBlocker block(ControllersCbo);
    ControllersCbo->clear();
    for (const TDriveType& type : TypesOfFamily(QStringToAnsi(DriveFamilyCbo->currentText())))
      ControllersCbo->addItem(AnsiToQString(type.Name), Keep(type.Dict));
  }
  if (ControllersCbo->count() == 0) return;
  ControllersCbo->setCurrentIndex(0);
  // The first item added is already current, so setting index 0 again emits no signal and the
  // dependent boxes need this call.
  ControllersCboChange();
}

void TConfWizard::ControllersCboChange() {
  const TSLDictionary* drive = EntryAt(ControllersCbo, ControllersCbo->currentIndex());
  if (!drive) return;
  FillEntries(InterfaceCbo, *drive, u"Interfaces");
  FillEntries(ApplicationCbo, *drive, u"Applications");
}

// A missing key leaves the box empty and disabled; a key without listed entries leaves it enabled
// with index -1. EntryAt returns null for both. The box is enabled first because the previous
// drive may have disabled it.
void TConfWizard::FillEntries(QComboBox* Box, const TSLDictionary& Drive, const char16_t* Key) {
  Box->clear();
  Box->setEnabled(true);
  if (!Drive.NameExists(Key)) {
    Box->setEnabled(false);
    return;
  }
  for (TSLDictionary* entry : ListedEntries(Drive, Key))
    Box->addItem(ToQString(entry->GetStrWithName(u"Caption")), Keep(entry));
  if (Box->count() > 0) Box->setCurrentIndex(0);
}

void TConfWizard::Button1Click(bool Ok) {
  // Nobody reads a cancelled choice, so Cancel neither computes nor complains.
  if (!Ok) return reject();
  // A family kept from an earlier catalogue offers no type: the trees of the previous
  // choice would be handed on under an empty drive type.
  if (ControllersCbo->currentIndex() < 0) return ShowMessage(u"No drive type selected.");
  // Shown swallows the exception, so this flag is what tells success from failure. If Compute
  // throws, it stays false and the dialog remains open for another choice.
  bool named = false;
  Shown([&] {
    Compute(EntryAt(ControllersCbo, ControllersCbo->currentIndex()),
            EntryAt(InterfaceCbo, InterfaceCbo->currentIndex()),
            EntryAt(ApplicationCbo, ApplicationCbo->currentIndex()));
    named = true;
  });
  // A choice the catalogue cannot name must not create a device.
  if (named) accept();
}

TModalResult TConfWizard::ShowModal() {
  // Without this reset, a handler that returns without closing the dialog would report the result
  // of an earlier showing.
  setResult(QDialog::Rejected);
  if (Handler())
    Handler()(*this);
  else
    exec();
  return result() == QDialog::Accepted ? mrOk : mrCancel;
}

}  // namespace vt
