// The program's style gives the extension buttons the arrows the style it follows gives.
#include "ui/forms/ProgramStyle.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <memory>

#include "RuntimeTestUtil.h"

using namespace vt;

namespace {

// The icon painted into a square of Side at twice the pixels.
QImage Painted(const QIcon& Icon, int Side) {
  QImage image(2 * Side, 2 * Side, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Icon.paint(&painter, QRect(0, 0, Side, Side));
  return image;
}

// The icon's images, smallest first.
std::vector<QImage> Images(const QIcon& Icon) {
  std::vector<QImage> images;
  for (const QSize& size : Icon.availableSizes()) images.push_back(Icon.pixmap(size).toImage());
  return images;
}

TEST(ProgramStyle, ExtensionArrowsAndOtherIconsAreTheFollowedStyles) {
  TestApp();
  const std::unique_ptr<QStyle> qt(QStyleFactory::create("fusion"));
  const TProgramStyle ours("fusion");
  QStyleOption rtl;
  rtl.direction = Qt::RightToLeft;
  const struct {
    QStyle::StandardPixmap Pixmap;
    const QStyleOption* Option;
  } cases[] = {{QStyle::SP_ToolBarHorizontalExtensionButton, nullptr},
               {QStyle::SP_ToolBarHorizontalExtensionButton, &rtl},
               {QStyle::SP_ToolBarVerticalExtensionButton, nullptr},
               {QStyle::SP_MessageBoxWarning, nullptr}};
  // The second time the arrows are the ones the style read the first time.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : cases) {
      const QIcon expected = qt->standardIcon(c.Pixmap, c.Option);
      const QIcon icon = ours.standardIcon(c.Pixmap, c.Option);
      ASSERT_FALSE(expected.availableSizes().isEmpty()) << c.Pixmap;
      EXPECT_EQ(icon.availableSizes(), expected.availableSizes()) << c.Pixmap << " " << pass;
      EXPECT_TRUE(Images(icon) == Images(expected)) << c.Pixmap << " " << pass;
      // Read on first use, they answer every size as the style's do.
      for (const int side : {4, 8, 12, 16, 24, 40}) {
        const QSize size(side, side);
        EXPECT_EQ(icon.actualSize(size), expected.actualSize(size)) << c.Pixmap << " " << side;
        EXPECT_EQ(icon.pixmap(size).toImage(), expected.pixmap(size).toImage()) << c.Pixmap << " " << side;
        EXPECT_EQ(icon.pixmap(size, QIcon::Disabled).toImage(), expected.pixmap(size, QIcon::Disabled).toImage())
            << c.Pixmap << " " << side;
        EXPECT_EQ(Painted(icon, side), Painted(expected, side)) << c.Pixmap << " " << side;
      }
    }
  // The two directions point differently.
  EXPECT_FALSE(Images(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rtl)) ==
               Images(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
}

}  // namespace
