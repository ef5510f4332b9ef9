// The update windows' tests answer the dialogs they open as a user does.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// Acts once on the visible top-level window of that object name when it appears, also
// inside a modal loop: a timer of the application polls for it.
inline void WhenShown(const char* Name, std::function<void(QWidget*)> Act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, Name, Act = std::move(Act)] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == Name && w->isVisible()) {
        timer->stop();
        timer->deleteLater();
        Act(w);
        return;
      }
  });
  timer->start(10);
}
