// Parentless dialogs on the commander's monitor; see DialogPlacement.h.
#include "shell/forms/startup/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>

#include <algorithm>

#include "shell/forms/commander/CommanderWindow.h"

namespace vt {

QRect DialogOnCommander(const QRect& Commander, const QRect& Screen, const QSize& Size) {
  QRect placed(QPoint(), Size);
  placed.moveCenter(Commander.center());
  // A dialog larger than the monitor keeps its top left corner on it.
  placed.moveLeft(std::max(Screen.left(), std::min(placed.left(), Screen.right() + 1 - Size.width())));
  placed.moveTop(std::max(Screen.top(), std::min(placed.top(), Screen.bottom() + 1 - Size.height())));
  return placed;
}

TDialogPlacement::TDialogPlacement(QObject* Parent) : QObject(Parent) { qApp->installEventFilter(this); }

bool TDialogPlacement::eventFilter(QObject* Watched, QEvent* Event) {
  if (!Watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(Watched);
  // Activation reaches every child of the window too: only the window itself counts.
  if (!widget->isWindow()) return false;
  if (Event->type() == QEvent::WindowActivate && dynamic_cast<TTreeAppForm*>(widget)) FCommander = widget;
  // The show event comes before the window is mapped: a move now is where it appears.
  if (Event->type() == QEvent::Show && !widget->parentWidget() && qobject_cast<QDialog*>(widget)) Place(widget);
  return false;
}

void TDialogPlacement::Place(QWidget* Dialog) const {
  if (!FCommander || !FCommander->isVisible()) return;
  const QScreen* screen = FCommander->screen();
  if (!screen || Dialog->screen() == screen) return;
  Dialog->move(DialogOnCommander(FCommander->frameGeometry(), screen->availableGeometry(), Dialog->size()).topLeft());
}

}  // namespace vt
