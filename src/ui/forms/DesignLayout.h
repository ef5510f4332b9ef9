// Controls at the pixel rectangles they were designed with at 100 % and sized by a scale
// factor, as a form designed at one monitor scale is shown at another: every edge and the
// font grow with the factor, rounded up to whole pixels. GUI thread only.
#pragma once

#include <QFont>
#include <QRect>

#include <vector>

class QWidget;

namespace vt {

class TDesignLayout {
 public:
  // Root's font as it is now is the design font of Root and of every child that has no
  // font of its own; without a root the controls keep the fonts they inherit.
  explicit TDesignLayout(QWidget* ARoot = nullptr);

  // Control is placed at Place times the scale; a width or a height of 0 keeps the
  // control's own size for its font (a label's text).
  void Add(QWidget* Control, QRect Place);
  // Fonts first, so that a control sized by its text takes the scaled font's size.
  void Apply(double Scale) const;
  // The design rectangle of a control added before.
  QRect Place(const QWidget* Control) const;

  static QRect Scaled(QRect Place, double Scale);

 private:
  struct TItem {
    QWidget* Control;
    QRect Place;
  };
  QWidget* const FRoot;
  const QFont FDesignFont;
  std::vector<TItem> FItems;
};

// Font at Scale times its point size.
QFont ScaledFont(QFont Font, double Scale);

}  // namespace vt
