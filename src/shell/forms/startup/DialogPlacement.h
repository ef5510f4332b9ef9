// Dialogs without a parent window appear on the monitor of the commander the user works
// in: Qt would centre them on the primary screen or under the pointer, so with the
// commander on a second monitor a question could open where nobody looks.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace vt {

class TTreeAppForm;

// Where a dialog of Size goes: centred over Commander and kept inside Screen (the
// commander's monitor's available area).
QRect DialogOnCommander(const QRect& Commander, const QRect& Screen, const QSize& Size);

// Watches the application's windows: remembers the commander last activated and moves a
// parentless dialog that is about to show elsewhere onto that commander's monitor.
class TDialogPlacement : public QObject {
 public:
  explicit TDialogPlacement(QObject* Parent = nullptr);
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Place(QWidget* Dialog) const;

  QPointer<QWidget> FCommander;
};

}  // namespace vt
