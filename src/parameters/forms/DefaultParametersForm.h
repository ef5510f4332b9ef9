// The "Default Parameter Procedure" dialog: the warning that defaulting resets the
// drive to its factory settings, and the choice of the software instances to default.
// Callers enable the choices they offer, show it modally and read the instance mask
// after OK.
//
// Threads: the GUI thread only.
#pragma once

#include <QDialog>
#include <cstdint>

#include "parameters/ParameterLimits.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vt {

class TDefParsForm : public QDialog {
 public:
  // Named "DefParsForm"; "All Instances" chosen, no box ticked.
  explicit TDefParsForm(QWidget* Parent = nullptr);

  // Enables "Selected Instances" and the instance boxes; the "Safety Parameters" box is
  // shown and enabled only with OfferSafety, else hidden and unticked.
  void OfferInstances(bool OfferSafety);
  // "All Instances": 31; "Selected Instances": the ticked boxes' bits summed (OS 1, MC 2,
  // INTF 4, APP 8, safety 16); 0 with neither chosen or nothing ticked.
  std::uint8_t InstanceMask() const;

  QRadioButton* AllInstancesRB;
  QRadioButton* SelectedInstRB;
  QCheckBox* OSSoftwareCB;
  QCheckBox* MCSoftwareCB;
  QCheckBox* IntfSoftwareCB;
  QCheckBox* AppSoftwareCB;
  QCheckBox* SafetyCB;

 protected:
  // The captions in the program's information language.
  void showEvent(QShowEvent* Event) override;

 private:
  // Ticking a box while "All Instances" is chosen switches to "Selected Instances";
  // unticking never changes the choice.
  void OSSoftwareCBClick(QCheckBox* Box);

  QLabel* VirtualImage2;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* VirtualImage1;
  QLabel* Label3;
  QPushButton* Button2;
  QPushButton* Button1;
};

}  // namespace vt
