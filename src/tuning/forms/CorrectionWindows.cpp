// The program's correction-table windows; see CorrectionWindows.h.
#include "tuning/forms/CorrectionWindows.h"

#include "runtime/objects/SoleInstance.h"
#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/MotorReadForm.h"
#include "tuning/forms/ReadDriveForm.h"
#include "tuning/forms/RelFrictWizardForm.h"

namespace vt {

// Gives access to the four correction-table windows, each held as a sole instance that is made
// when first asked for.
TCorTblGraphForm& CorTblGraphForm() { return MadeSoleInstance<TCorTblGraphForm>(); }
TMotorReadForm& MotorReadForm() { return MadeSoleInstance<TMotorReadForm>(); }
TReadDriveForm& ReadDriveForm() { return MadeSoleInstance<TReadDriveForm>(); }
TRelFrictWizardForm& RelFrictWizardForm() { return MadeSoleInstance<TRelFrictWizardForm>(); }

// The graph window goes last; the motor window uses it for its graph. References handed out
// earlier are dangling after this.
void FreeCorrectionTableWindows() {
  SoleInstance<TRelFrictWizardForm>().reset();
  SoleInstance<TMotorReadForm>().reset();
  SoleInstance<TReadDriveForm>().reset();
  SoleInstance<TCorTblGraphForm>().reset();
}

}  // namespace vt
