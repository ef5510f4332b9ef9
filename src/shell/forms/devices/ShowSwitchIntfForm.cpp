// The interface switch's choice window; see ShowSwitchIntfForm.h.
#include "shell/forms/devices/ShowSwitchIntfForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "runtime/forms/Captions.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

// Lets the user pick an interface and an application, and warns beside each pick whose caption
// differs from the installed one. The caller fills the combo boxes and the two installed-value
// labels through the public members, best before the window is shown, because showing it evaluates
// both pairs. After that a pair is evaluated again when the index of its combo box changes; a new
// text in an installed-value label alone does not refresh the warning. The buttons end the dialog
// with ContinueResult or CancelResult.
QLabel* KeyLabel(QWidget* Parent, const char* Name, std::u16string_view Key, bool Wrap = true) {
  auto* label = new QLabel(Parent);
  label->setObjectName(Name);
  label->setWordWrap(Wrap);
  SetLabelCaption(label, Key);
  return label;
}

// The picture is the widget style's own warning icon, so it needs no image file.
QLabel* WarnImage(QWidget* Parent, const char* Name) {
  auto* image = new QLabel(Parent);
  image->setObjectName(Name);
  image->setPixmap(Parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
  return image;
}

// A warning and its text shown while the choice differs from what is installed.
void ShowDifference(const QComboBox* Choice, const QLabel* Installed, QLabel* Image, QLabel* Text) {
  // The captions are compared exactly, letter case and spaces included. An empty combo box matches
  // an empty label and gives no warning.
  const bool differs = Choice->currentText() != Installed->text();
  Image->setVisible(differs);
  Text->setVisible(differs);
}

}  // namespace

TShowSwitchIntfForm::TShowSwitchIntfForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ShowSwitchIntfForm");
  setWindowTitle(ToQString(GetInfoSysText(u"FormTi_MISwitchIntf")));
  InterfaceCbo = new QComboBox(this);
  InterfaceCbo->setObjectName("InterfaceCbo");
  ApplicationCbo = new QComboBox(this);
  ApplicationCbo->setObjectName("ApplicationCbo");
  ActInstalledIntfValue = new QLabel(this);
  ActInstalledIntfValue->setObjectName("ActInstalledIntfValue");
  ActInstalledApplValue = new QLabel(this);
  ActInstalledApplValue->setObjectName("ActInstalledApplValue");
  IntfWarnImage = WarnImage(this, "IntfWarnImage");
  ApplWarnImage = WarnImage(this, "ApplWarnImage");
  IntfDefParLbl = KeyLabel(this, "IntfDefParLbl", u"LblCap_MISwitchDefParIntf");
  ApplDefParLbl = KeyLabel(this, "ApplDefParLbl", u"LblCap_MISwitchDefParAppl");
  ContinueBtn = new QPushButton("Continue", this);
  ContinueBtn->setObjectName("ContinueBtn");
  // Enter chooses Continue.
  ContinueBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  // ContinueResult equals QDialog::Accepted, but Escape or the window's close button ends with
  // QDialog::Rejected (0), not with CancelResult. A caller should therefore test for
  // ContinueResult.
  connect(ContinueBtn, &QPushButton::clicked, this, [this] { done(ContinueResult); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(CancelResult); });
  // The first item added to an empty combo box moves the index from -1 to 0 and already runs this
  // handler.
  connect(InterfaceCbo, &QComboBox::currentIndexChanged, this, [this] { InterfaceCboChange(); });
  connect(ApplicationCbo, &QComboBox::currentIndexChanged, this, [this] { ApplicationCboChange(); });

  auto* choices = new QGridLayout;
  choices->addWidget(KeyLabel(this, "InstalledIntfLbl", u"LblCap_MISwitchInstalledIntf", false), 0, 0);
  // The values span columns 1 and 2, so that below them the narrow column 1 can hold the warning
  // picture and the stretching column 2 its text.
  choices->addWidget(ActInstalledIntfValue, 0, 1, 1, 2);
  choices->addWidget(KeyLabel(this, "ChosenIntfLbl", u"LblCap_MISwitchChosenIntf", false), 1, 0);
  choices->addWidget(InterfaceCbo, 1, 1, 1, 2);
  choices->addWidget(IntfWarnImage, 2, 1);
  choices->addWidget(IntfDefParLbl, 2, 2);
  choices->addWidget(KeyLabel(this, "InstalledApplLbl", u"LblCap_MISwitchInstalledAppl", false), 3, 0);
  choices->addWidget(ActInstalledApplValue, 3, 1, 1, 2);
  choices->addWidget(KeyLabel(this, "ChosenApplLbl", u"LblCap_MISwitchChosenAppl", false), 4, 0);
  choices->addWidget(ApplicationCbo, 4, 1, 1, 2);
  choices->addWidget(ApplWarnImage, 5, 1);
  choices->addWidget(ApplDefParLbl, 5, 2);
  choices->setColumnStretch(2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ContinueBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(KeyLabel(this, "WarnLbl", u"LblCap_MISwitchIntfWrn"));
  layout->addWidget(KeyLabel(this, "MsgLbl", u"LblCap_MISwitchIntfMsg"));
  layout->addLayout(choices);
  layout->addWidget(KeyLabel(this, "StopWarnLbl", u"LblCap_MISwitchIntfStopWrn"));
  layout->addLayout(buttons);
  setMinimumWidth(460);
}

void TShowSwitchIntfForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FormShow();
}

// Brings both warnings up to date even if the installed values were set after the choices, which
// sends no index change.
void TShowSwitchIntfForm::FormShow() {
  InterfaceCboChange();
  ApplicationCboChange();
}

void TShowSwitchIntfForm::InterfaceCboChange() {
  ShowDifference(InterfaceCbo, ActInstalledIntfValue, IntfWarnImage, IntfDefParLbl);
}

void TShowSwitchIntfForm::ApplicationCboChange() {
  ShowDifference(ApplicationCbo, ActInstalledApplValue, ApplWarnImage, ApplDefParLbl);
}

}  // namespace vt
