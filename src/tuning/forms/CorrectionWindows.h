// The correction-table windows of the program: each made at its first use and kept
// until the main form frees them at its end.
#pragma once

namespace vt {

class TCorTblGraphForm;
class TReadDriveForm;
class TRelFrictWizardForm;

TCorTblGraphForm& CorTblGraphForm();
TReadDriveForm& ReadDriveForm();
TRelFrictWizardForm& RelFrictWizardForm();
void FreeCorrectionTableWindows();

}  // namespace vt
