// The canvas over a real painter: measured texts follow the selected font, and texts and
// lines keep their own colours however they alternate.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <vector>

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

// Random lines and polylines, the same each run: straight, slanted and single points,
// from the image's edge on; polylines of short and long steps, turning back, of a
// graph's steps a column or three on, closed.
struct TLineSet {
  std::vector<QLine> Lines;
  std::vector<std::vector<QPoint>> Polylines;

  TLineSet() {
    unsigned seed = 7;
    const auto next = [&seed](int Range) {
      seed = seed * 1103515245 + 12345;
      return static_cast<int>((seed >> 16) % Range);
    };
    for (int i = 0; i < 600; ++i) {
      const int a = next(140) - 10, b = next(110) - 10, d = next(41) - 20;
      switch (i % 4) {
        case 0: Lines.emplace_back(a, b, a, b + d); break;
        case 1: Lines.emplace_back(a, b, a + d, b); break;
        case 2: Lines.emplace_back(a, b, a, b); break;
        default: Lines.emplace_back(a, b, a + d, b + next(21) - 10); break;
      }
    }
    for (int i = 0; i < 400; ++i) {
      const int reach = i % 4 == 0 ? 2 : i % 4 == 1 ? 9 : 60;
      const bool graph = i % 4 == 3;
      std::vector<QPoint>& points = Polylines.emplace_back(1, QPoint(next(130) - 5, next(100) - 5));
      for (int n = 1 + next(12); n > 0; --n) {
        const QPoint last = points.back();
        points.emplace_back(graph ? last.x() + 1 + next(3) : last.x() + next(2 * reach + 1) - reach,
                            last.y() + next(2 * reach + 1) - reach);
      }
      if (i % 25 == 0) points.push_back(points.front());
    }
  }

  // Through a canvas on Painter with its pen, or with Painter and the same pen alone.
  void Draw(QPainter& Painter, bool ThroughCanvas, int Width, TPenMode Mode, bool AsPolylines) const {
    if (ThroughCanvas) {
      TPLCanvas canvas;
      canvas.SetDevice(Painter.device());
      canvas.BeginDraw(&Painter);
      canvas.SetPen(0xC04020, Width, psSolid, Mode);
      if (AsPolylines)
        for (const std::vector<QPoint>& points : Polylines)
          canvas.Polyline(points.data(), static_cast<int>(points.size()));
      else
        canvas.Lines(Lines.data(), static_cast<int>(Lines.size()));
      canvas.EndDraw();
      return;
    }
    QPen pen(QColor(0x20, 0x40, 0xC0), Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    Painter.setPen(pen);
    if (Mode == pmXor) Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (AsPolylines)
      for (const std::vector<QPoint>& points : Polylines)
        Painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    else
      Painter.drawLines(Lines.data(), static_cast<int>(Lines.size()));
  }
};

// Lines of a thin solid pen are written into an image's pixels: whatever the pen, the
// clipping and the image, lines and polylines come out pixel for pixel as the painter
// draws them: ends included, cut at the clip and the image's edges, straight and slanted,
// long and short, turning back, closed.
TEST(CanvasTest, LinesComeOutAsThePainterDrawsThem) {
  TestApp();
  const TLineSet set;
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
  for (const TCase& c : cases)
    for (const bool polylines : {false, true}) {
      QImage images[2];
      for (const bool canvas : {false, true}) {
        QImage& image = images[canvas] = QImage(120, 90, c.Format);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (!c.Clip.isNull()) painter.setClipRegion(c.Clip);
        set.Draw(painter, canvas, c.Width, c.Mode, polylines);
      }
      EXPECT_EQ(images[1], images[0]) << c.Format << " pen " << c.Width << " clip " << c.Clip.boundingRect().x()
                                      << (polylines ? " polylines" : " lines");
    }
}

// A window's widget paints into an image that holds the whole window, moved to the
// widget's place and held to the area being repainted: lines written into it land there
// as the painter's do, and nothing beyond the widget's repainted area changes.
TEST(CanvasTest, LinesInAWindowComeOutAsThePainterDrawsThem) {
  TestApp();
  class TLinesWidget : public QWidget {
   public:
    TLinesWidget(QWidget* Parent, const TLineSet& Set) : QWidget(Parent), FSet(Set) {}
    bool Canvas = false, Polylines = false, Clipped = false;

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.fillRect(rect(), Qt::white);
      if (Clipped) painter.setClipRect(13, 17, 70, 50);
      FSet.Draw(painter, Canvas, 1, pmCopy, Polylines);
    }

   private:
    const TLineSet& FSet;
  };
  const TLineSet set;
  QWidget window;
  window.resize(170, 130);
  auto* widget = new TLinesWidget(&window, set);
  widget->setGeometry(17, 11, 120, 90);
  const QRegion whole, part(30, 20, 70, 50), twoParts = QRegion(20, 15, 40, 40) + QRegion(80, 60, 50, 50);
  for (const QRegion& repainted : {whole, part, twoParts})
    for (const bool polylines : {false, true})
      for (const bool clipped : {false, true}) {
        QImage images[2];
        for (const bool canvas : {false, true}) {
          widget->Canvas = canvas;
          widget->Polylines = polylines;
          widget->Clipped = clipped;
          QImage& image = images[canvas] = QImage(window.size(), QImage::Format_RGB32);
          image.fill(Qt::gray);
          window.render(&image, QPoint(), repainted);
        }
        EXPECT_EQ(images[1], images[0]) << repainted.boundingRect().x() << (polylines ? " polylines" : " lines")
                                        << (clipped ? " clipped" : "");
      }
}
