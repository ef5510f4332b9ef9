// The program's correction-table windows; see CorrectionWindows.h.
#include "tuning/forms/CorrectionWindows.h"

#include <memory>

#include "tuning/forms/CorTblGraphForm.h"
#include "tuning/forms/MotorReadForm.h"
#include "tuning/forms/ReadDriveForm.h"
#include "tuning/forms/RelFrictWizardForm.h"

namespace vt {

namespace {

template <class T>
std::unique_ptr<T>& Window() {
  static std::unique_ptr<T> window;
  return window;
}

template <class T>
T& Made() {
  if (!Window<T>()) Window<T>() = std::make_unique<T>();
  return *Window<T>();
}

}  // namespace

TCorTblGraphForm& CorTblGraphForm() { return Made<TCorTblGraphForm>(); }
TMotorReadForm& MotorReadForm() { return Made<TMotorReadForm>(); }
TReadDriveForm& ReadDriveForm() { return Made<TReadDriveForm>(); }
TRelFrictWizardForm& RelFrictWizardForm() { return Made<TRelFrictWizardForm>(); }

void FreeCorrectionTableWindows() {
  Window<TRelFrictWizardForm>().reset();
  Window<TMotorReadForm>().reset();
  Window<TReadDriveForm>().reset();
  Window<TCorTblGraphForm>().reset();
}

}  // namespace vt
