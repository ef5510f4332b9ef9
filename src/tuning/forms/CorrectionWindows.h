// The correction-table windows of the program: each made at its first use and kept
// until the main form frees them at its end.
#pragma once

namespace vt {

class TCorTblGraphForm;
class TMotorReadForm;
class TReadDriveForm;
class TRelFrictWizardForm;

TCorTblGraphForm& CorTblGraphForm();
TMotorReadForm& MotorReadForm();
TReadDriveForm& ReadDriveForm();
TRelFrictWizardForm& RelFrictWizardForm();
void FreeCorrectionTableWindows();

}  // namespace vt
