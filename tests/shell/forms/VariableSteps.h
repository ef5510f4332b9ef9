// Steps of the whole-program tests with the variable views: a drive's entry below its
// node, a view opened at an entry, and a UPID chosen in the UPID browser.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "ChildProgram.h"
#include "devices/EntryTree.h"
#include "variables/forms/UPIDBrowserForm.h"

namespace vt::test {

inline AnsiString DriveEntry(const char* Device, const char* Below) {
  return "Project:\\\\" + DeviceManager()->GetDevice(Device)->GetModelCaption() + "\\" + Below;
}

// The window goes to the entry; its view there once it shows one of class T (the tree
// follows the model only at its next update).
template <class T>
T* OpenView(TTreeAppForm* Commander, const AnsiString& Entry) {
  if (Commander->EntryManager()->GetPathStr() != Entry) Commander->EntryManager()->SetPathStr(Entry);
  return Commander->EntryManager()->GetPathStr() == Entry ? ShownIn<T>(Commander) : nullptr;
}

// The shown UPID browser takes the typed UPID and OK, a list (List) with the row it finds
// added; false while it is not up.
inline bool ChooseInBrowser(const char* UPID, bool List) {
  auto* browser = ShownModal<TUPIDBrowserForm>();
  if (!browser || !browser->findChild<QWidget*>("MainPanel")->isVisible()) return false;
  auto* edit = browser->findChild<QLineEdit*>("UPIDEdt");
  edit->setText(UPID);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  auto* rows = browser->findChild<QTreeWidget*>("ListView");
  if (List && !rows->selectedItems().isEmpty()) emit rows->itemDoubleClicked(rows->selectedItems().front(), 0);
  browser->findChild<QPushButton*>("OkBtn")->click();
  return true;
}

}  // namespace vt::test
