// The control panel page of the whole program as the tests reach it: its controls by
// object name, clicked once they show, and a drive's actual position as the page last
// read it.
#pragma once

#include <QTest>
#include <QWidget>

#include <cstdint>
#include <string>

#include "ChildProgram.h"
#include "controlpanel/forms/ControlPanelView.h"
#include "devices/DeviceManager.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableService.h"

namespace vt::test {

inline QWidget* PageControl(const QString& Name) {
  TTreeAppForm* commander = TheCommander();
  auto* page = commander ? dynamic_cast<TMainScrollBox*>(ChildOf<TDashboardForm>(commander)) : nullptr;
  return page ? page->findChild<QWidget*>(Name) : nullptr;
}

inline bool Visible(const char* Name) {
  QWidget* control = PageControl(Name);
  return control && control->isVisible() && control->isEnabled();
}

// Clicks the control once it shows; false until then.
inline bool ClickWhenShown(const char* Name) {
  if (!Visible(Name)) return false;
  QTest::mouseClick(PageControl(Name), Qt::LeftButton);
  return true;
}

// The drive's actual position as the control panel last read it; -1 before a read.
inline std::int64_t ActualPosition(const char* Device) {
  auto* variables = DeviceManager()->GetDevice(Device)->Sibling<TVariableService>("VariableService");
  const TVarItem* position = variables ? variables->FindVariable("6007") : nullptr;
  return position && position->GetValid() ? std::stoll(position->GetRawDataStr("DEC")) : -1;
}

}  // namespace vt::test
