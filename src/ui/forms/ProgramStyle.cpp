// The program's style; see ProgramStyle.h.
#include "ui/forms/ProgramStyle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QStyleOption>

#include <initializer_list>

namespace vt {

namespace {

// Where Qt keeps the images of its common style.
constexpr char QtStyleImages[] = ":/qt-project.org/styles/commonstyle/images/";

// The icon of the images Names, each at its own size; an empty one where Qt has none.
QIcon PngIcon(std::initializer_list<const char*> Names) {
  QIcon icon;
  for (const char* name : Names) {
    QImageReader reader(QString::fromLatin1(QtStyleImages) + QLatin1String(name), "png");
    reader.setAutoDetectImageFormat(false);
    if (const QImage image = reader.read(); !image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

}  // namespace

TProgramStyle::TProgramStyle(const QString& Key) : QProxyStyle(Key) {}

QIcon TProgramStyle::standardIcon(StandardPixmap Pixmap, const QStyleOption* Option, const QWidget* Widget) const {
  // As Qt's common style tells the directions apart.
  const bool rtl = Option ? Option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
  const auto arrow = [this](std::size_t Index, std::initializer_list<const char*> Names) {
    if (FArrows[Index].isNull()) FArrows[Index] = PngIcon(Names);
    return FArrows[Index];
  };
  QIcon icon;
  if (Pixmap == SP_ToolBarHorizontalExtensionButton && rtl)
    icon = arrow(1, {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png", "toolbar-ext-h-rtl-32.png"});
  else if (Pixmap == SP_ToolBarHorizontalExtensionButton)
    icon = arrow(0, {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"});
  else if (Pixmap == SP_ToolBarVerticalExtensionButton)
    icon = arrow(2, {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"});
  return icon.isNull() ? QProxyStyle::standardIcon(Pixmap, Option, Widget) : icon;
}

}  // namespace vt
