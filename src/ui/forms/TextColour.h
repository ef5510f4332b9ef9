// The colour of a control's text, set through its palette: a style sheet would keep a
// label's font from following its page's scale. Only a change is set, since each one
// repaints the control, and live views set colours on every read.
#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vt {

inline void SetTextColour(QWidget* Control, const QColor& Colour) {
  if (Control->palette().color(QPalette::WindowText) == Colour) return;
  QPalette palette = Control->palette();
  palette.setColor(QPalette::WindowText, Colour);
  Control->setPalette(palette);
}

}  // namespace vt
