// The scan's adapter and progress forms; see AdapterForm.h.
#include "comm/forms/AdapterForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "runtime/settings/SettingsTree.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Dictionary.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/TextColour.h"
#include "ui/forms/ToggleSwitch.h"

namespace vt {

namespace {

constexpr int MaxGroupNumber = 65534;
const QColor ChosenColour(0, 0, 0);
const QColor OtherColour(128, 128, 128);

// Sets the key, adding it (and its section) when missing.
void WriteInt(TProgramRegistry& Settings, const char* Path, std::int64_t Value) {
  try {
    Settings.SetIntKey(Path, Value);
  } catch (const Exception&) {
    // An exception from the add is not caught here; it leaves Continue before accept is reached.
    Settings.AddIntKey(Path, Value);
  }
}

// Sets first and adds only on an exception, in the same way as WriteInt.
void WriteStr(TProgramRegistry& Settings, const char* Path, const AnsiString& Value) {
  try {
    Settings.SetStrKey(Path, Value);
  } catch (const Exception&) {
    Settings.AddStrKey(Path, Value);
  }
}

}  // namespace

// Builds the controls but leaves the adapter box empty; UpdateAdapterList must run to fill it and
// to restore the stored choices. The widgets are children of the form, so Qt deletes them with it.
TAdapterForm::TAdapterForm(TProgramRegistry& Settings, int LastIPVersion, QWidget* Parent)
    : QDialog(Parent), FLastIPVersion(LastIPVersion), FSettings(Settings) {
  setObjectName("AdapterForm");
  setWindowTitle("Choose the Interface");
  setProperty("HelpKeyword", QStringLiteral("Scanning Ethernet"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Interface:", this), 0, 0);
  AdapterCbo = Named(new QComboBox(this), "AdapterCbo");
  AdapterCbo->setMinimumWidth(260);
  grid->addWidget(AdapterCbo, 0, 1, 1, 3);
  grid->addWidget(new QLabel("Send To:", this), 1, 0);
  AllGroupsRadio = Named(new QRadioButton("All Groups", this), "AllGroupsRadio");
  // Both radio buttons have the form as parent, so Qt keeps them exclusive: checking one unchecks
  // the other, which RestoreLoginConfig relies on.
  AllGroupsRadio->setChecked(true);
  OnlyOneRadio = Named(new QRadioButton("Group Number.:", this), "OnlyOneRadio");
  GroupNumberSpin = Named(new QSpinBox(this), "GroupNumberSpin");
  GroupNumberSpin->setRange(0, MaxGroupNumber);
  grid->addWidget(AllGroupsRadio, 1, 1);
  grid->addWidget(OnlyOneRadio, 2, 1);
  grid->addWidget(GroupNumberSpin, 2, 2);
  IPv4Lbl = Named(new QLabel("IPv4", this), "IPv4Lbl");
  IPv6Lbl = Named(new QLabel("IPv6", this), "IPv6Lbl");
  IPVersionToggleSwitch = Named(new TToggleSwitch(this), "IPVersionToggleSwitch");
  // Any last version other than 6 starts as IPv4.
  IPVersionToggleSwitch->SetState(LastIPVersion == 6 ? tssOn : tssOff);
  auto* version = new QHBoxLayout;
  version->addWidget(IPv4Lbl);
  version->addWidget(IPVersionToggleSwitch);
  version->addWidget(IPv6Lbl);
  version->addStretch(1);
  grid->addLayout(version, 3, 1, 1, 3);
  auto* buttons = new QHBoxLayout;
  auto* ok = Named(new QPushButton("Continue", this), "ContinueBtn");
  auto* cancel = Named(new QPushButton("Cancel", this), "CancelBtn");
  ok->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 4, 0, 1, 4);
  // The toggle's signal is connected only below, so the first colours need this direct call.
  ShowVersionColours();
  connect(IPVersionToggleSwitch, &TToggleSwitch::toggled, this, [this] { ShowVersionColours(); });
  connect(ok, &QPushButton::clicked, this, [this] { Continue(); });
  // Cancel leaves the settings and the last IP version as they were, since only Continue writes
  // them.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TAdapterForm::IPv6Chosen() const { return IPVersionToggleSwitch->IsOn(); }

const TAdapterInfo* TAdapterForm::ChosenAdapter() const {
  const int index = AdapterCbo->currentIndex();
  // The box has no selection at index -1, which gives null. Otherwise the box index is used as the
  // list index, so both must keep the same order. The pointer goes into FAdapterInfoList and must
  // not be held across UpdateAdapterList, which refills that list.
  return index >= 0 && index < GetInterfaceCount() ? &FAdapterInfoList[static_cast<std::size_t>(index)] : nullptr;
}

bool TAdapterForm::AllGroupsChosen() const { return AllGroupsRadio->isChecked(); }

int TAdapterForm::GroupNumber() const { return GroupNumberSpin->value(); }

void TAdapterForm::ShowVersionColours() {
  SetTextColour(IPv4Lbl, IPv6Chosen() ? OtherColour : ChosenColour);
  SetTextColour(IPv6Lbl, IPv6Chosen() ? ChosenColour : OtherColour);
}

void TAdapterForm::UpdateAdapterList() {
  // Must be read before clear, which would lose the user's selection.
  const QString selected = AdapterCbo->currentText();
  AnsiString error;
  ReadAdapters(error, FAdapterInfoList);
  AdapterCbo->clear();
  for (const TAdapterInfo& a : FAdapterInfoList) AdapterCbo->addItem(QString::fromStdString(a.Caption));
  AdapterCbo->setEnabled(!FAdapterInfoList.empty());
  // Returns before FirstShow is touched, so the stored choices are still restored when a later
  // update first finds an adapter.
  if (FAdapterInfoList.empty()) {
    AdapterCbo->setCurrentIndex(-1);
    return;
  }
  if (FirstShow) {
    RestoreLoginConfig();
    FirstShow = false;
    return;
  }
  // findText gives -1 when the earlier adapter has gone; max turns that into 0, the first entry.
  AdapterCbo->setCurrentIndex(std::max(0, AdapterCbo->findText(selected)));
}

void TAdapterForm::RestoreLoginConfig() {
  // The first adapter is the fallback that stays when no stored name matches.
  AdapterCbo->setCurrentIndex(0);
  // The cast gives null for a null pointer or an object of another type, and the form then keeps
  // its defaults. Below, each value is optional on its own.
  auto* config = dynamic_cast<TSLNamedCollection*>(FSettings.RegData()->FindObjectAnsi("LoginConfig"));
  if (!config) return;
  if (config->NameExists(u"InterfaceName")) {
    const QString name = ToQString(config->GetStrWithName(u"InterfaceName"));
    const int index = AdapterCbo->findText(name);
    // FInterfaceName takes the stored name only if that adapter is in the list now.
    if (index >= 0) {
      AdapterCbo->setCurrentIndex(index);
      FInterfaceName = name.toStdString();
    }
  }
  if (config->NameExists(u"GroupSelEnabled")) {
    // Only 1 selects the single group; any other stored number selects all groups.
    FGroupSelActive = CheckedIntWithName<int>(*config, u"GroupSelEnabled");
    (FGroupSelActive == 1 ? OnlyOneRadio : AllGroupsRadio)->setChecked(true);
  }
  if (config->NameExists(u"GroupNumber")) {
    FGroupNumber = CheckedIntWithName<int>(*config, u"GroupNumber");
    // The spin box limits the value to its range: a stored 70000 shows as 65534, and Continue then
    // saves the shown number.
    GroupNumberSpin->setValue(FGroupNumber);
  }
}

// Copies the controls into the members, stores them under the names RestoreLoginConfig reads, and
// accepts last. The group number is stored even when all groups are chosen, so it returns next
// time. The IP version is kept only in FLastIPVersion, not in the settings.
void TAdapterForm::Continue() {
  FInterfaceName = AdapterCbo->currentText().toStdString();
  FGroupSelActive = OnlyOneRadio->isChecked() ? 1 : 0;
  FGroupNumber = GroupNumberSpin->value();
  WriteStr(FSettings, "LoginConfig\\InterfaceName", FInterfaceName);
  WriteInt(FSettings, "LoginConfig\\GroupSelEnabled", FGroupSelActive);
  WriteInt(FSettings, "LoginConfig\\GroupNumber", FGroupNumber);
  FLastIPVersion = IPv6Chosen() ? 6 : 4;
  accept();
}

TScanForm::TScanForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ScanForm");
  setWindowTitle("Scanning ...");
  auto* layout = new QVBoxLayout(this);
  Memo = Named(new QPlainTextEdit(this), "ScanMemo");
  // This stops typing by the user only; code can still add text to the memo.
  Memo->setReadOnly(true);
  layout->addWidget(Memo, 1);
  auto* close = Named(new QPushButton("Close", this), "CloseBtn");
  layout->addWidget(close, 0, Qt::AlignRight);
  // Closing only hides the form, as the constructor does not set Qt's delete-on-close attribute;
  // the memo keeps its text.
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(420, 300);
}

}  // namespace vt
