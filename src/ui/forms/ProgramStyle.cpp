// The program's style; see ProgramStyle.h.
#include "ui/forms/ProgramStyle.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>

#include <utility>
#include <vector>

namespace vt {

namespace {

// Where Qt keeps the images of its common style.
constexpr char QtStyleImages[] = ":/qt-project.org/styles/commonstyle/images/";

using TNames = std::vector<const char*>;

QString ImagePath(const char* Name) { return QString::fromLatin1(QtStyleImages) + QLatin1String(Name); }

// The image Name as PNG alone; a null one where Qt has none.
QImage ReadPng(const char* Name) {
  QImageReader reader(ImagePath(Name), "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// The icon of the images Names, each at its own size; an empty one where Qt has none.
QIcon PngIcon(const TNames& Names) {
  QIcon icon;
  for (const char* name : Names)
    if (const QImage image = ReadPng(name); !image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

// The same icon, its images read when it is first asked for them: every tool bar and menu
// bar makes an extension button, which is seldom shown, and reading the first image of
// the run looks for the image plug-ins. It answers as the icon of the images read.
class TPngIconEngine final : public QIconEngine {
 public:
  explicit TPngIconEngine(TNames Names) : FNames(std::move(Names)) {}

  void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
    const QPaintDevice* device = Painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    Painter->drawPixmap(Rect, pixmap(Rect.size() * ratio, Mode, State));
  }
  // The size of the image the icon draws at Size: the fitting one, scaled down to Size.
  QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return pixmap(Size, Mode, State).size();
  }
  QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
    return Icon().pixmap(Size, 1.0, Mode, State);
  }
  QList<QSize> availableSizes(QIcon::Mode Mode, QIcon::State State) override {
    return Icon().availableSizes(Mode, State);
  }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("TPngIconEngine"); }
  QIconEngine* clone() const override { return new TPngIconEngine(*this); }

 private:
  const QIcon& Icon() {
    if (!FRead) FIcon = PngIcon(FNames);
    FRead = true;
    return FIcon;
  }

  TNames FNames;
  bool FRead = false;
  QIcon FIcon;
};

// The icon of Names read on first use; an empty one where Qt has none.
QIcon PngIconOnFirstUse(TNames Names) {
  if (Names.empty() || !QFile::exists(ImagePath(Names.front()))) return {};
  return QIcon(new TPngIconEngine(std::move(Names)));
}

}  // namespace

void PrepareImageReading() { static_cast<void>(ReadPng("toolbar-ext-h-16.png")); }

TProgramStyle::TProgramStyle(const QString& Key) : QProxyStyle(Key) {}

QIcon TProgramStyle::standardIcon(StandardPixmap Pixmap, const QStyleOption* Option, const QWidget* Widget) const {
  // As Qt's common style tells the directions apart.
  const bool rtl = Option ? Option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
  // Not asked whether it is null, which would read the images: an icon without images to
  // read is a default-made one, whose cache key is 0.
  const auto arrow = [this](std::size_t Index, TNames Names) {
    if (!FMade[Index]) FArrows[Index] = PngIconOnFirstUse(std::move(Names));
    FMade[Index] = true;
    return FArrows[Index];
  };
  QIcon icon;
  if (Pixmap == SP_ToolBarHorizontalExtensionButton && rtl)
    icon = arrow(1, {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png", "toolbar-ext-h-rtl-32.png"});
  else if (Pixmap == SP_ToolBarHorizontalExtensionButton)
    icon = arrow(0, {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"});
  else if (Pixmap == SP_ToolBarVerticalExtensionButton)
    icon = arrow(2, {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"});
  return icon.cacheKey() == 0 ? QProxyStyle::standardIcon(Pixmap, Option, Widget) : icon;
}

}  // namespace vt
