// What the running program's window tests look for: a shown top-level window by object
// name, a button of one by name, and an entry of the View menu list by caption.
#pragma once

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include "shell/forms/commander/MenuList.h"
#include "shell/forms/startup/MainForm.h"

namespace vt::test {

inline QWidget* Shown(const char* Name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == Name && w->isVisible()) return w;
  return nullptr;
}

// The button of that name in a shown top-level window (a script's form), none while there
// is none.
inline QPushButton* ShownButton(const char* Name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* button = w->findChild<QPushButton*>(Name); button && w->isVisible()) return button;
  return nullptr;
}

inline QAction* ViewEntry(TMainForm& Form, const char* Caption) {
  for (int i = 0; Form.ViewMenuList && i < Form.ViewMenuList->Count(); ++i)
    if (Form.ViewMenuList->Caption(i) == Caption) return Form.ViewMenuList->Item(i);
  return nullptr;
}

}  // namespace vt::test
