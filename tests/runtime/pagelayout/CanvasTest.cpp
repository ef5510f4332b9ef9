// The canvas over a real painter: measured texts follow the selected font, and texts and
// lines keep their own colours however they alternate.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "RuntimeTestUtil.h"
#include "runtime/pagelayout/Canvas.h"

using namespace vt;

namespace {

QFont PointFont(int Points) {
  TestApp();  // fonts need the application
  QFont font;
  font.setPointSize(Points);
  return font;
}

// Pixels of exactly Color inside Area.
int PixelsOf(const QImage& Image, QRect Area, QRgb Color) {
  int count = 0;
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x) count += (Image.pixel(x, y) & 0xFFFFFF) == (Color & 0xFFFFFF);
  return count;
}

}  // namespace

TEST(CanvasTest, AMeasuredTextFollowsTheSelectedFontBackAndForth) {
  QImage image(200, 100, QImage::Format_RGB32);
  TPLCanvas canvas;
  canvas.SetDevice(&image);
  const QString text = QStringLiteral("-12.5 mm");
  for (int round = 0; round < 2; ++round)
    for (int points : {8, 24}) {
      canvas.SetFont(PointFont(points));
      EXPECT_EQ(canvas.TextWidth(text), QFontMetrics(PointFont(points), &image).horizontalAdvance(text)) << points;
    }
  EXPECT_GT(QFontMetrics(PointFont(24), &image).horizontalAdvance(text),
            QFontMetrics(PointFont(8), &image).horizontalAdvance(text));
}

// A canvas on a small image, in a 10-point font, and that font's own widths.
class ShapedTexts : public ::testing::Test {
 protected:
  ShapedTexts() {
    canvas.SetDevice(&image);
    canvas.SetFont(PointFont(10));
  }
  QImage image{10, 10, QImage::Format_RGB32};
  TPLCanvas canvas;
  const QFontMetrics metrics{PointFont(10), &image};
};

// However many texts a document has, each is shaped once for as long as passes over it
// ask for it, and keeps its own width as the table grows; those the last two passes did
// not ask for are let go.
TEST_F(ShapedTexts, TheShapedTextsFollowTheDocument) {
  const auto pass = [&](int Count) {
    canvas.BeginPass(TPLCanvas::pkLayout);
    for (int i = 0; i < Count; ++i) canvas.TextWidth(QString::number(i));
    for (int i = 0; i < Count; ++i)
      ASSERT_EQ(canvas.TextWidth(QString::number(i)), metrics.horizontalAdvance(QString::number(i))) << i;
  };
  pass(10000);
  EXPECT_EQ(canvas.ShapedTextCount(), 10000u);
  pass(10);
  EXPECT_EQ(canvas.ShapedTextCount(), 10000u);
  pass(10);
  EXPECT_EQ(canvas.ShapedTextCount(), 10u);
}

// Passes over overlapping texts let the oldest go from the middle of what is held: each
// text still held, and each asked for anew, keeps its own width, not a neighbour's.
TEST_F(ShapedTexts, TextsLetGoLeaveTheOthersTheirWidths) {
  // Texts of many widths, so that a mixed-up entry shows as a wrong width.
  const auto text = [](int I) { return QString::number(I) + "-" + QString(I % 7 + 1, QChar('W')); };
  const auto pass = [&](int First, int Count) {
    canvas.BeginPass(TPLCanvas::pkLayout);
    for (int i = First; i < First + Count; ++i)
      ASSERT_EQ(canvas.TextWidth(text(i)), metrics.horizontalAdvance(text(i))) << i;
  };
  for (int first = 0; first <= 3000; first += 500) pass(first, 1000);
  EXPECT_EQ(canvas.ShapedTextCount(), 1500u);
  pass(0, 4000);
  EXPECT_EQ(canvas.ShapedTextCount(), 4000u);
}

// A window lays out its document and draws it in turns; the drawing shows texts no
// layout measures (a plot's labels), the layout measures texts no drawing shows (other
// pages): neither kind of pass lets go of what the other asked for.
TEST_F(ShapedTexts, LayoutsAndDrawingsInTurnsKeepEachOthersTexts) {
  const auto ask = [this](int First, int Count) {
    for (int i = First; i < First + Count; ++i) canvas.TextWidth(QString::number(i));
  };
  for (int frame = 0; frame < 3; ++frame) {
    canvas.BeginPass(TPLCanvas::pkLayout);
    ask(0, 100);
    canvas.BeginPass(TPLCanvas::pkDrawing);
    ask(1000, 10);
  }
  canvas.BeginPass(TPLCanvas::pkLayout);
  EXPECT_EQ(canvas.ShapedTextCount(), 110u);
  ask(0, 100);
  canvas.BeginPass(TPLCanvas::pkDrawing);
  EXPECT_EQ(canvas.ShapedTextCount(), 110u);
  // The second drawing without the labels lets them go.
  ask(2000, 10);
  canvas.BeginPass(TPLCanvas::pkDrawing);
  EXPECT_EQ(canvas.ShapedTextCount(), 110u);
}

TEST(CanvasTest, TextsAndLinesKeepTheirColoursInAnyOrder) {
  QImage image(300, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TPLCanvas canvas;
  canvas.SetDevice(&image);
  canvas.BeginDraw(&painter);
  canvas.SetFont(PointFont(14));
  canvas.SetFontColor(0x0000FF);  // red
  canvas.SetPen(0xFF0000, 3, psSolid, pmCopy);  // blue
  canvas.TextOut(10, 10, QStringLiteral("MMM"));
  canvas.MoveTo(10, 60);
  canvas.LineTo(290, 60);
  canvas.TextOut(150, 10, QStringLiteral("MMM"));
  canvas.SetFontColor(0x008000);  // green from here on
  canvas.TextOut(10, 80, QStringLiteral("MMM"));
  canvas.MoveTo(10, 115);
  canvas.LineTo(290, 115);
  canvas.EndDraw();
  painter.end();
  const int height = QFontMetrics(PointFont(14), &image).height();
  EXPECT_GT(PixelsOf(image, QRect(10, 10, 120, height), qRgb(255, 0, 0)), 10);
  EXPECT_GT(PixelsOf(image, QRect(150, 10, 120, height), qRgb(255, 0, 0)), 10);
  EXPECT_GT(PixelsOf(image, QRect(10, 80, 120, height), qRgb(0, 128, 0)), 10);
  for (int y : {60, 115}) {
    EXPECT_EQ(image.pixel(100, y) & 0xFFFFFF, 0x0000FFu) << y;
    EXPECT_EQ(PixelsOf(image, QRect(10, y - 1, 280, 3), qRgb(255, 0, 0)), 0) << y;
  }
  // The text's cell starts at its top: nothing of it above.
  EXPECT_EQ(PixelsOf(image, QRect(0, 0, 300, 10), qRgb(255, 0, 0)), 0);
}

// Dashed and dotted lines along rows and columns are copied from strips drawn once: each
// gives the pixels a plain line of its pen gives, in any direction, length and place,
// inside a clip or not, and one of another pen or length gets its own strip.
TEST(CanvasTest, ACopiedDashedLineIsTheDrawnOne) {
  const QRect clip(30, 25, 140, 90);
  for (const TPenStyle style : {psDash, psDot, psDashDot, psDashDotDot})
    for (const int width : {0, 1})
      for (const bool clipped : {false, true}) {
        QImage drawn(200, 150, QImage::Format_RGB32), copied(drawn.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        copied.fill(Qt::white);
        QPainter plain(&drawn), painter(&copied);
        TPLCanvas canvas;
        canvas.SetDevice(&copied);
        canvas.BeginDraw(&painter);
        canvas.SetPen(0x204080, width, style, pmCopy);
        plain.setPen(canvas.Pen());
        if (clipped) {
          plain.setClipRect(clip);
          canvas.SetClipRect(clip);
        }
        int row = 3;
        for (const int length : {1, 2, 3, 5, 8, 17, 64, 133}) {
          const int left = 3 + row % 7;
          const int x = row + 30;
          const QLine lines[] = {QLine(left, row, left + length, row), QLine(190, row + 1, 190 - length, row + 1),
                                 QLine(x, 5, x, 5 + length), QLine(x + 1, 145, x + 1, 145 - length)};
          for (const QLine& line : lines) {
            plain.drawLine(line);
            canvas.MoveTo(line.x1(), line.y1());
            canvas.LineTo(line.x2(), line.y2());
          }
          row += 3;
        }
        canvas.EndDraw();
        plain.end();
        painter.end();
        EXPECT_EQ(copied, drawn) << style << " " << width << " " << clipped;
      }
}

// Straight lines of a thin solid pen are written into an image's rows: whatever the pen,
// the clipping and the image, the lines come out pixel for pixel as the painter draws
// them: ends included, cut at the clip and the image's edges, slanted lines among them.
TEST(CanvasTest, LinesComeOutAsThePainterDrawsThem) {
  TestApp();
  std::vector<QLine> lines;
  unsigned seed = 7;
  const auto next = [&seed](int Range) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 16) % Range);
  };
  for (int i = 0; i < 600; ++i) {
    const int a = next(140) - 10, b = next(110) - 10, d = next(41) - 20;
    switch (i % 4) {
      case 0: lines.emplace_back(a, b, a, b + d); break;
      case 1: lines.emplace_back(a, b, a + d, b); break;
      case 2: lines.emplace_back(a, b, a, b); break;
      default: lines.emplace_back(a, b, a + d, b + next(21) - 10); break;
    }
  }
  struct TCase {
    QImage::Format Format;
    int Width;
    TPenMode Mode;
    QRegion Clip;  // empty: none
  };
  const QRegion twoRects = QRegion(5, 5, 40, 40) + QRegion(60, 50, 30, 30);
  const TCase cases[] = {
      {QImage::Format_RGB32, 1, pmCopy, {}},
      {QImage::Format_RGB32, 0, pmCopy, QRegion(13, 17, 70, 50)},
      {QImage::Format_ARGB32_Premultiplied, 1, pmCopy, QRegion(0, 0, 0, 0)},
      {QImage::Format_ARGB32, 1, pmCopy, QRegion(-5, 20, 200, 30)},
      {QImage::Format_RGB32, 1, pmCopy, twoRects},
      {QImage::Format_RGB32, 2, pmCopy, QRegion(13, 17, 70, 50)},
      {QImage::Format_RGB32, 1, pmXor, QRegion(13, 17, 70, 50)},
      {QImage::Format_RGB16, 1, pmCopy, {}},
  };
  for (const TCase& c : cases) {
    QImage ours(120, 90, c.Format), painted(120, 90, c.Format);
    ours.fill(Qt::white);
    painted.fill(Qt::white);
    {
      TPLCanvas canvas;
      canvas.SetDevice(&ours);
      QPainter painter(&ours);
      canvas.BeginDraw(&painter);
      canvas.SetPen(0xC04020, c.Width, psSolid, c.Mode);
      if (!c.Clip.isNull()) painter.setClipRegion(c.Clip);
      canvas.Lines(lines.data(), static_cast<int>(lines.size()));
      canvas.EndDraw();
    }
    {
      QPainter painter(&painted);
      QPen pen(QColor(0x20, 0x40, 0xC0), c.Width);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      painter.setPen(pen);
      if (c.Mode == pmXor) painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      if (!c.Clip.isNull()) painter.setClipRegion(c.Clip);
      painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    EXPECT_EQ(ours, painted) << c.Format << " pen " << c.Width << " clip " << c.Clip.boundingRect().x();
  }
}
