// The oscilloscope windows' actions; see OsciActions.h.
#include "oscilloscope/forms/OsciActions.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>

#include "ui/ImageList.h"
#include "ui/forms/NamedControl.h"

namespace vt {

QAction* NewAction(QWidget* Owner, const char* Name, const char* Hint, int Image) {
  auto* action = Named(new QAction(Hint, Owner), Name);
  action->setToolTip(Hint);
  action->setProperty("ImageIndex", Image);
  return action;
}

void SetImage(QAction* Action, const TImageList* Images, int Index) {
  Action->setProperty("ImageIndex", Index);
  const QImage image = Images ? Images->Image(Index) : QImage();
  // Qt takes every icon for a new one and repaints its buttons: the same image again
  // (the list hands out shared copies of one) is left as it is.
  const QVariant shown = Action->property("ImageKey");
  if (shown.isValid() && shown.toLongLong() == image.cacheKey()) return;
  Action->setProperty("ImageKey", image.cacheKey());
  Action->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

QToolButton* ToolButton(QToolBar* Bar, const char* Name, QAction* Action) {
  auto* button = Named(new QToolButton(Bar), Name);
  button->setDefaultAction(Action);
  button->setIconSize(QSize(32, 32));
  Bar->addWidget(button);
  return button;
}

}  // namespace vt
