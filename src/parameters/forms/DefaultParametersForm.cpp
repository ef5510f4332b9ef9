// The default-parameters dialog; see DefaultParametersForm.h.
#include "parameters/forms/DefaultParametersForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

#include "devices/SoftwareInstances.h"
#include "platform/Dialogs.h"
#include "parameters/forms/TranslatedText.h"
#include "ui/forms/NamedControl.h"
#include "ui/forms/ResultButton.h"

namespace vt {

namespace {

// Builds a modal dialog that warns the user and turns the choice of software instances into a bit
// mask. The caller first calls OfferInstances, which settles whether safety can be picked, then
// runs the dialog and reads InstanceMask after OK. The radio buttons hold the mode and the check
// boxes the single instances; ticking a box pulls the mode over to the selected instances. A mask
// of 0 means that nothing was chosen, and ExecuteDefaultParameters treats it like a cancel.
constexpr int WarningImageSize = 32;
constexpr int TextWidth = 420;

QLabel* WarningImage(QWidget* Form, const char* Name) {
  auto* image = Named(new QLabel(Form), Name);
  image->setPixmap(
      Form->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(WarningImageSize, WarningImageSize));
  // Keeps the icon level with the first line when the text beside it wraps over several lines.
  image->setAlignment(Qt::AlignTop);
  return image;
}

QLabel* WrappedLabel(QWidget* Form, const char* Name, const char* Text) {
  auto* label = Named(new QLabel(QString::fromLatin1(Text), Form), Name);
  label->setWordWrap(true);
  // A wrapping label can be squeezed narrow and tall by its layout; the minimum keeps the long
  // warnings at a readable line length.
  label->setMinimumWidth(TextWidth);
  return label;
}

// A warning image beside its text.
QHBoxLayout* Warning(QLabel* Image, QLabel* Text) {
  // Made without a parent: the row gets its owner when the constructor adds it to the dialog's
  // layout.
  auto* row = new QHBoxLayout;
  row->addWidget(Image);
  row->addWidget(Text, 1);
  return row;
}

}  // namespace

// The children are made in the order the header declares the members, which Qt also takes as the
// tab order, so "Continue" comes before "Cancel". The radio buttons share this dialog as parent,
// so Qt makes them exclusive: checking one unchecks the other.
TDefParsForm::TDefParsForm(QWidget* Parent)
    : QDialog(Parent),
      AllInstancesRB(Named(new QRadioButton("All Instances", this), "AllInstancesRB")),
      SelectedInstRB(Named(new QRadioButton("Selected Instances", this), "SelectedInstRB")),
      OSSoftwareCB(Named(new QCheckBox("OS Software", this), "OSSoftwareCB")),
      MCSoftwareCB(Named(new QCheckBox("MC Software", this), "MCSoftwareCB")),
      IntfSoftwareCB(Named(new QCheckBox("INTF Software", this), "IntfSoftwareCB")),
      AppSoftwareCB(Named(new QCheckBox("APP Software", this), "AppSoftwareCB")),
      SafetyCB(Named(new QCheckBox("Safety Parameters", this), "SafetyCB")),
      VirtualImage2(WarningImage(this, "VirtualImage2")),
      Label1(WrappedLabel(this, "Label1",
                          "The Default Parameters Procedure will delete the actual parameter settings and reset the "
                          "controller to the factory settings. It is recommended to  save the configuration before "
                          "starting the procedure!   ")),
      Label2(WrappedLabel(this, "Label2",
                          "If you have decided to continue anyway please select the instances that have to be "
                          "defaulted! ")),
      VirtualImage1(WarningImage(this, "VirtualImage1")),
      Label3(WrappedLabel(this, "Label3",
                          "The firmware will be stopped at the beginning of the Default Parameters procedure! ")),
      Button2(ResultButton(this, "Button2", "Continue", mrOk)),
      Button1(ResultButton(this, "Button1", "Cancel", mrCancel)) {
  setObjectName("DefParsForm");
  setWindowTitle("Default Parameter Procedure");
  AllInstancesRB->setChecked(true);
  // clicked comes from the user's clicks and not from setChecked, so the untick in OfferInstances
  // does not run the handler.
  for (QCheckBox* box : {OSSoftwareCB, MCSoftwareCB, IntfSoftwareCB, AppSoftwareCB, SafetyCB})
    connect(box, &QCheckBox::clicked, this, [this, box] { OSSoftwareCBClick(box); });

  auto* boxes = new QGridLayout;
  // The left margin indents the boxes, to show that they belong to "Selected Instances" above
  // them.
  boxes->setContentsMargins(24, 0, 0, 0);
  boxes->addWidget(OSSoftwareCB, 0, 0);
  boxes->addWidget(MCSoftwareCB, 0, 1);
  boxes->addWidget(IntfSoftwareCB, 1, 0);
  boxes->addWidget(AppSoftwareCB, 1, 1);
  // Safety has a row of its own, so hiding it leaves no hole among the other boxes.
  boxes->addWidget(SafetyCB, 2, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button2);
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(Warning(VirtualImage2, Label1));
  layout->addSpacing(8);
  layout->addWidget(Label2);
  layout->addWidget(AllInstancesRB);
  layout->addWidget(SelectedInstRB);
  layout->addLayout(boxes);
  layout->addSpacing(8);
  layout->addLayout(Warning(VirtualImage1, Label3));
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // Enter cancels unless the focus is on the other button, so a stray key press does not start a
  // reset.
  Button1->setDefault(true);
}

void TDefParsForm::OfferInstances(bool OfferSafety) {
  SelectedInstRB->setEnabled(true);
  for (QCheckBox* box : {OSSoftwareCB, MCSoftwareCB, IntfSoftwareCB, AppSoftwareCB}) box->setEnabled(true);
  SafetyCB->setVisible(OfferSafety);
  SafetyCB->setEnabled(OfferSafety);
  // InstanceMask looks at the tick alone, not at whether the box is visible; a tick left from an
  // earlier showing would still add the safety bit.
  if (!OfferSafety) SafetyCB->setChecked(false);
}

std::uint8_t TDefParsForm::InstanceMask() const {
  // The boxes are not looked at here: ticks left over from "Selected Instances" have no effect
  // once the user goes back to all.
  if (AllInstancesRB->isChecked()) return DefaultAllInstances;
  if (!SelectedInstRB->isChecked()) return 0;
  // In the order of SoftwareInstances.
  const QCheckBox* boxes[] = {OSSoftwareCB, MCSoftwareCB, IntfSoftwareCB, AppSoftwareCB, SafetyCB};
  // Catches an instance added to one list and not to the other. It compares the lengths only, so
  // the order has to be kept by hand.
  static_assert(std::size(boxes) == std::size(SoftwareInstances));
  std::uint8_t mask = 0;
  // Box i gives the bit of entry i. With OS and INTF ticked the mask is 1 | 4 = 5; with no box
  // ticked it stays 0.
  for (std::size_t i = 0; i < std::size(boxes); ++i)
    if (boxes[i]->isChecked()) mask |= SoftwareInstances[i].Bit;
  return mask;
}

void TDefParsForm::showEvent(QShowEvent* Event) {
  // Each text is handed over together with the one now shown, and replaced before the base class
  // handles the event. This runs at every showing, not just the first.
  setWindowTitle(TranslatedText(u"FormTi_ParDef", windowTitle()));
  Label1->setText(TranslatedText(u"LblCap_ParDefWrn", Label1->text()));
  Label2->setText(TranslatedText(u"LblCap_ParDefInstanceMsg", Label2->text()));
  AllInstancesRB->setText(TranslatedText(u"RBtCap_ParDefAllInstances", AllInstancesRB->text()));
  SelectedInstRB->setText(TranslatedText(u"RBtCap_ParDefSelInstances", SelectedInstRB->text()));
  Label3->setText(TranslatedText(u"LblCap_ParDefstopWrn", Label3->text()));
  QDialog::showEvent(Event);
}

void TDefParsForm::OSSoftwareCBClick(QCheckBox* Box) {
  // The click has already changed the box, so isChecked gives the new state. Ticking MC under "All
  // Instances" thus moves from mask 31 to 2, plus the bits of boxes still ticked from before.
  if (Box->isChecked() && !SelectedInstRB->isChecked()) SelectedInstRB->setChecked(true);
}

}  // namespace vt
