/*
 * Tracks which keys are down in a set that one event filter on the application object updates.
 * WatchHeldKeys has to succeed before KeyHeld can answer true. The application owns the filter;
 * when it is destroyed the shared pointer is reset, so a later call can install a new one.
 */
#include "oscilloscope/forms/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <set>

namespace vt {

namespace {

class THeldKeyFilter : public QObject {
 public:
  std::set<int> Held;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(Event);
      // A key held down repeats as releases and presses; following them would drop it from the set
      // for moments.
      if (!key->isAutoRepeat()) {
        if (Event->type() == QEvent::KeyPress) Held.insert(key->key());
        else Held.erase(key->key());
      }
    } else if (Event->type() == QEvent::ApplicationDeactivate) {
      Held.clear();  // a release outside the program is never seen
    }
    return QObject::eventFilter(Watched, Event);
  }
};

THeldKeyFilter* Filter = nullptr;

}  // namespace

bool WatchHeldKeys() {
  if (Filter) return true;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  Filter = new THeldKeyFilter;
  Filter->setParent(app);
  QObject::connect(Filter, &QObject::destroyed, [] { Filter = nullptr; });
  app->installEventFilter(Filter);
  return true;
}

bool KeyHeld(int Key) { return Filter && Filter->Held.contains(Key); }

}  // namespace vt
