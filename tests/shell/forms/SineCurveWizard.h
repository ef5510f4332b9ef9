// The curve wizard's pages as a user fills them for a new sine curve in the running
// program's tests.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "curves/forms/WizardForm.h"

namespace vt::test {

// Fills the shown wizard's pages for a sine curve and finishes it. An ID of its own, 3,
// beside the drive's sample curves: the drive takes no two curves of one ID.
inline void FinishASineCurve(TWizardForm& Wizard) {
  Wizard.NextBtn->click();
  const int sine = Wizard.WizardTypeCbo->findText("Sine");
  Wizard.WizardTypeCbo->setCurrentIndex(sine);
  emit Wizard.WizardTypeCbo->activated(sine);
  Wizard.FParEditList[0]->setText("1000");
  Wizard.CurveIDEdt->setValue(3);
  for (int page = 0; page < 3 && Wizard.NextBtn->text() == "Next >"; ++page) Wizard.NextBtn->click();
  Wizard.NextBtn->click();
}

}  // namespace vt::test
