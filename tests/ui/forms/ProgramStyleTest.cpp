// The program's style gives the extension buttons the arrows the style it follows gives.
#include "ui/forms/ProgramStyle.h"

#include <QIcon>
#include <QImage>
#include <QStyleFactory>
#include <QStyleOption>
#include <gtest/gtest.h>

#include <memory>

#include "RuntimeTestUtil.h"

using namespace vt;

namespace {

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
    }
  // The two directions point differently.
  EXPECT_FALSE(Images(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rtl)) ==
               Images(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton)));
}

}  // namespace
