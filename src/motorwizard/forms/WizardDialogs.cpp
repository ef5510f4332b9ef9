// The small dialogs of the motor wizard; see WizardDialogs.h.
#include "motorwizard/forms/WizardDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "runtime/settings/Translations.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/TitleRoom.h"

namespace vt {

namespace {

// A button that closes Dialog with Result.
QPushButton* ResultButton(QDialog* Dialog, const char* Name, const QString& Caption, int Result) {
  auto* button = Named(new QPushButton(Caption, Dialog), Name);
  // Dialog is also the connection's context object, so the connection ends with it. done() hides
  // the dialog and makes exec() return Result; it does not delete the dialog.
  QObject::connect(button, &QPushButton::clicked, Dialog, [Dialog, Result] { Dialog->done(Result); });
  return button;
}

// The stretch comes first and takes the spare width, which pushes the buttons to the right in list
// order. The row has no parent until addLayout takes it, so each caller must add it to a layout.
QHBoxLayout* Footer(std::initializer_list<QPushButton*> Buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QPushButton* button : Buttons) row->addWidget(button);
  return row;
}

}  // namespace

TNoMotorFileForm::TNoMotorFileForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("NoMotorFileForm");
  setWindowTitle("No Motorfile found");
  InfoText = Named(new QLabel(this), "InfoText");
  InfoText->setWordWrap(true);
  // These captions hold until FormShow replaces them; the results stay as set here.
  UpdateBtn = ResultButton(this, "UpdateBtn", "Update", mrOk);
  otherADPBtn = ResultButton(this, "otherADPBtn", "Open", mrYes);
  CancelBtn = ResultButton(this, "CancelBtn", "Cancel", mrCancel);
  auto* layout = new QVBoxLayout(this);
  // Stretch 1 gives the text the spare height, so the footer stays at the bottom.
  layout->addWidget(InfoText, 1);
  layout->addLayout(Footer({UpdateBtn, otherADPBtn, CancelBtn}));
  resize(420, 160);
}

// A plain method that Qt does not call by itself. It reads FFileName when called, so SetFileName
// must come first.
void TNoMotorFileForm::FormShow() {
  InfoText->setText(ToQString(GetInfoSysTextFmt(u"ADF_not_Found", {WideToAnsi(FFileName)})));
  CancelBtn->setText(ToQString(GetInfoSysText(u"Cancel")));
  otherADPBtn->setText(ToQString(GetInfoSysText(u"open_other_ADF")));
  UpdateBtn->setText(ToQString(GetInfoSysText(u"Update_ADF")));
  setWindowTitle(ToQString(GetInfoSysText(u"ADF_not_Found_Title")));
}

TADFSourceDir::TADFSourceDir(QWidget* Parent) : QDialog(Parent) {
  setObjectName("ADFSourceDir");
  setWindowTitle("ADF Source Directory");
  UserADFRadio = Named(new QRadioButton("User Module Definition File Directory", this), "UserADFRadio");
  NativeADFRadio = Named(new QRadioButton("Standard Actuator File Directory", this), "NativeADFRadio");
  // Radio buttons with the same parent exclude each other, so checking this one means exactly one
  // is chosen from the start.
  UserADFRadio->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Please select the ADF files source directory.", this));
  layout->addWidget(UserADFRadio);
  layout->addWidget(NativeADFRadio);
  layout->addLayout(
      Footer({ResultButton(this, "OKBtn", "OK", mrOk), ResultButton(this, "CancelBtn", "Cancel", mrCancel)}));
}

// False means NativeADFRadio is chosen. The answer outlives the closing and is the same after OK
// or Cancel, so the dialog's result must be looked at too.
bool TADFSourceDir::IsUserADFRadioChecked() const { return UserADFRadio->isChecked(); }

TSelPartForm::TSelPartForm(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SelPartForm");
  setWindowTitle("Select the part you want to configure.");
  ComboBox1 = Named(new QComboBox(this), "ComboBox1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ComboBox1);
  // The & makes the next letter the button's Alt shortcut: O and C.
  layout->addLayout(
      Footer({ResultButton(this, "OKBtn", "&OK", mrOk), ResultButton(this, "CancelBtn", "&Cancel", mrCancel)}));
  KeepTitleRoom(this);
  resize(360, 100);
}

}  // namespace vt
