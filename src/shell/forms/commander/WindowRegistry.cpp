// The registry of open windows; see WindowRegistry.h.
#include "shell/forms/commander/WindowRegistry.h"

#include <QWidget>

#include "shell/forms/commander/MenuList.h"

namespace vt {

// Files open windows under their upper-cased titles, appending _1, _2 and so on while Holds
// reports the title as taken, and keeps the window menu in step.
void TWindowRegistry::RegisterWindow(QWidget* Form, bool Commander) {
  const QString base = Form->windowTitle();
  QString caption = base;
  for (int n = 1; Holds(caption); ++n) caption = base + "_" + QString::number(n);
  Form->setWindowTitle(caption);
  FWindows[caption.toUpper()] = Form;
  if (Commander) FCommanders.insert(Form);
  if (FWindowMenu) FWindowMenu->Add(caption, {}, Form);
}

void TWindowRegistry::UnregisterWindow(QWidget* Form) {
  const auto it = FWindows.find(Form->windowTitle().toUpper());
  // Another form may be filed under this title; its entry then stays and OnUnregistered isn't
  // called.
  if (it != FWindows.end() && it->second == Form) {
    FWindows.erase(it);
    if (OnUnregistered) OnUnregistered();
  }
  if (FWindowMenu) FWindowMenu->RemoveObject(Form);
  FCommanders.erase(Form);
}

}  // namespace vt
