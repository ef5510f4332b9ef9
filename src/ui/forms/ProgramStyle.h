// The program's style: the one the application was started with, except for the arrows
// of the tool bars' and menu bars' extension buttons. Qt reads those from its own PNG
// images in a way that asks every image-format plug-in whether it can read a PNG, and so
// loads them all (with the JPEG library) as the first menu bar is made; here they are
// read as PNG alone, the same images at the same sizes, once for the style and when first
// drawn: every tool bar asks for its arrow as it is made.
#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <array>

namespace vt {

// Reads one of the style's images. The first image read in a run looks up the image
// plug-ins and loads the PNG decoder: on any thread but the GUI thread, before the first
// window is drawn, that work is no longer in the window's way.
void PrepareImageReading();

class TProgramStyle final : public QProxyStyle {
 public:
  // Key: the style to follow, by its name ("fusion").
  explicit TProgramStyle(const QString& Key);

  QIcon standardIcon(StandardPixmap Pixmap, const QStyleOption* Option = nullptr,
                     const QWidget* Widget = nullptr) const override;

 private:
  // The arrows made so far, each read when first drawn: horizontal, horizontal right to
  // left, vertical.
  mutable std::array<QIcon, 3> FArrows;
  mutable std::array<bool, 3> FMade{};
};

}  // namespace vt
