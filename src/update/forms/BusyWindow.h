// A window whose handler waits for downloads: while a TBusyWindow lives the window still
// answers, but only its cancel button acts, the cursor says the program works and the
// window's Busy flag is set; the controls come back as they were, also when the handler
// raises. It begins a new piece of work of the window's download session.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "update/DownloadSession.h"

namespace vt {

class TBusyWindow {
 public:
  TBusyWindow(QWidget* Window, const QWidget* Cancel, bool& Busy, TDownloadSession& Session) : FBusy(Busy) {
    Session.Restart();
    FBusy = true;
    for (QWidget* w : Window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w != Cancel && !w->isWindow() && w->isEnabled()) {
        FWaiting.emplace_back(w);
        w->setEnabled(false);
      }
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  ~TBusyWindow() {
    FBusy = false;
    for (const QPointer<QWidget>& w : FWaiting)
      if (w) w->setEnabled(true);
    QApplication::restoreOverrideCursor();
  }
  TBusyWindow(const TBusyWindow&) = delete;
  TBusyWindow& operator=(const TBusyWindow&) = delete;

 private:
  bool& FBusy;
  std::vector<QPointer<QWidget>> FWaiting;
};

}  // namespace vt
