// The update windows' commands; see UpdateWindowActions.h.
#include "shell/forms/UpdateWindowActions.h"

#include <QWidget>

#include "ui/forms/NamedControl.h"
#include "update/forms/UpdateDialogs.h"
#include "update/forms/UpdateMotorForm.h"

namespace vt {

namespace {

template <class TWindow>
TWindow* WindowOf(QWidget* Commander) {
  auto* window = ChildOf<TWindow>(Commander);
  return window ? window : new TWindow(Commander);
}

}  // namespace

void WireUpdateWindowActions(QWidget* Commander, const TWireAction& On, const std::function<void()>& CheckUpdateOption) {
  On("CheckMotorUpdateAct", [Commander] { WindowOf<TUpdateMotorForm>(Commander)->exec(); });
  On("LocalOpt", [Commander, CheckUpdateOption] {
    WindowOf<TAskPathWindow>(Commander)->exec();
    CheckUpdateOption();
  });
  On("ServerIdInfoAct", [Commander] { WindowOf<TServerIdInfoForm>(Commander)->exec(); });
}

}  // namespace vt
