// The curve wizard's pages as a user fills them for a new sine curve in the running
// program's tests.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "curves/forms/WizardForm.h"

namespace vt::test {

// Fills the shown wizard's pages for a sine curve, up to its last page, whose Next button
// finishes it. An ID of its own, 3, beside the drive's sample curves: the drive takes no two
// curves of one ID.
inline void ASineCurveOnItsLastPage(TWizardForm& Wizard) {
  Wizard.NextBtn->click();
  const int sine = Wizard.WizardTypeCbo->findText("Sine");
  Wizard.WizardTypeCbo->setCurrentIndex(sine);
  emit Wizard.WizardTypeCbo->activated(sine);
  Wizard.FParEditList[0]->setText("1000");
  Wizard.CurveIDEdt->setValue(3);
  for (int page = 0; page < 3 && Wizard.NextBtn->text() == "Next >"; ++page) Wizard.NextBtn->click();
}

inline void FinishASineCurve(TWizardForm& Wizard) {
  ASineCurveOnItsLastPage(Wizard);
  Wizard.NextBtn->click();
}

}  // namespace vt::test
