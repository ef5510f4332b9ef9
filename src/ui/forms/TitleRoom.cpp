// Room for a dialog's title; see TitleRoom.h.
#include "ui/forms/TitleRoom.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QSpacerItem>
#include <QWidget>

namespace vt {

namespace {

// What a title bar takes besides the title: the window's icon and three buttons.
constexpr int TitleBarControls = 130;

// A row of no height below the window's controls, as wide as its title needs.
class TTitleRoom : public QObject {
 public:
  explicit TTitleRoom(QWidget* Window) : QObject(Window), FWindow(Window) {
    if (auto* grid = qobject_cast<QGridLayout*>(Window->layout()))
      grid->addItem(FRoom = NewRoom(), grid->rowCount(), 0, 1, grid->columnCount());
    else if (auto* box = qobject_cast<QBoxLayout*>(Window->layout()))
      box->addItem(FRoom = NewRoom());
    Window->installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::WindowTitleChange || Event->type() == QEvent::FontChange) Fit();
    return false;
  }

 private:
  void Fit() {
    if (!FRoom) {
      FWindow->setMinimumWidth(TitleBarWidth(FWindow));
      return;
    }
    FRoom->changeSize(TitleBarWidth(FWindow), 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    FWindow->layout()->invalidate();
  }

  static QSpacerItem* NewRoom() { return new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed); }

  QWidget* const FWindow;
  QSpacerItem* FRoom = nullptr;  // owned by the layout; none without a box or grid layout
};

}  // namespace

int TitleBarWidth(const QWidget* Window) {
  QFont bold = Window->font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(Window->windowTitle()) + TitleBarControls;
}

void KeepTitleRoom(QWidget* Window) { new TTitleRoom(Window); }

}  // namespace vt
