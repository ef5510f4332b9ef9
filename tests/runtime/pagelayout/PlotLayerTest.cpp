// A plot box that keeps its grid and axes as a layer, painted on a window's sheet into
// images: the pixels are those of the box drawn without, at each device pixel ratio, and
// under a painter that scales (a copy would be resampled) the box draws directly.
#include <gtest/gtest.h>

#include <QPainter>

#include <functional>
#include <utility>

#include "RuntimeTestUtil.h"
#include "runtime/pagelayout/Document.h"
#include "runtime/pagelayout/TextBox.h"
#include "runtime/pagelayout/PlotBox.h"
#include "runtime/pagelayout/ViewContext.h"

using namespace vt;

namespace {

constexpr QSize ViewSize(600, 400);
constexpr int LogBase = 1000, PixBase = 28;

struct TFrame {
  QImage Image;
  bool Copied;
};

class PlotLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    Doc->CreateFont("Sans", 300, 0);
    for (const int width : {0, 10}) Doc->CreatePen(width);
    Doc->FWidth = ViewSize.width() * LogBase / PixBase;
    Doc->FHeight = ViewSize.height() * LogBase / PixBase;
    Doc->FLeftBorder = Doc->FTopBorder = 300;
    Box->FWidth = Doc->FWidth - 1000;
    Box->FHeight = Doc->FHeight - 1000;
    Box->DefaultVertAxis()->FCaption = "mm";
    Box->DefaultVertAxis()->FDivWidth = 0.1;
    Box->DefaultHorzAxis()->FDivWidth = 0.125;
    Box->Grid().FYCursor1.FShow = true;
    Box->Grid().FYCursor1.FXPosition = 0.3;
    Doc->GetBodyTextBox()->AddFrame(Box);
  }
  // Three frames (the look held, the layer made, then copied); the last, and whether the
  // box copied a layer in it. Change, if any, comes before the last, laid out.
  TFrame Paint(double Ratio, bool Scaled, bool Layer, const std::function<void()>& Change = {}) {
    QImage image(ViewSize * Ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(Ratio);
    TPLCanvas canvas;
    canvas.SetDevice(&image);
    TPLViewContext context;
    context.SetCanvas(&canvas);
    context.SetupView(LogBase, PixBase, ViewSize.width(), ViewSize.height());
    context.SetDocument(Doc.get());
    context.Render();
    QPainter painter(&image);
    if (Scaled) painter.scale(1.5, 1.5);
    canvas.BeginDraw(&painter);
    Box->FStaticLayer = Layer;
    for (int i = 0; i < 3; ++i) {
      if (i == 2 && Change) {
        Change();
        context.Render();
      }
      painter.fillRect(QRect(QPoint(), ViewSize), Qt::gray);
      context.Paint();
    }
    canvas.EndDraw();
    return {image, !context.LayerAreas().empty()};
  }

  QCoreApplication& App = TestApp();  // fonts need it
  TRef<TPLDocument> Doc{new TPLDocument};
  TPLPlotBox* Box = new TPLPlotBox;
};

TEST_F(PlotLayer, FramesAreThoseDrawnWithoutAtEachPixelRatio) {
  for (const double ratio : {1.0, 2.0}) {
    const TFrame kept = Paint(ratio, false, true);
    EXPECT_TRUE(kept.Copied) << ratio;
    EXPECT_TRUE(kept.Image == Paint(ratio, false, false).Image) << ratio;
  }
}

// The sheet under a copied layer is filled along with it: where the box no longer lies
// a frame later, the sheet is whole all the same.
TEST_F(PlotLayer, WhereTheBoxNoLongerLiesTheSheetIsWhole) {
  const int height = Box->FHeight;
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"shrunk", [&] { Box->FHeight = height / 2; }}, {"hidden", [&] { Box->SetVisible(false); }}};
  for (const auto& [what, change] : changes) {
    Box->FHeight = height;
    Box->SetVisible(true);
    const TFrame changed = Paint(1, false, true, change);
    EXPECT_TRUE(changed.Image == Paint(1, false, false).Image) << what;
  }
}

// The rest of the sheet, filled apart from the layer's area, keeps the outline that lies
// right of and below a filled rectangle.
TEST_F(PlotLayer, ASheetEndingOnTheViewKeepsItsOutline) {
  for (int* size : {&Doc->FWidth, &Doc->FHeight, &Box->FWidth, &Box->FHeight}) *size -= 600;
  for (const double ratio : {1.0, 2.0})
    EXPECT_TRUE(Paint(ratio, false, true).Image == Paint(ratio, false, false).Image);
}

TEST_F(PlotLayer, AScalingPainterDrawsTheBoxDirectly) {
  const TFrame scaled = Paint(1, true, true);
  EXPECT_FALSE(scaled.Copied);
  EXPECT_TRUE(scaled.Image == Paint(1, true, false).Image);
}

}  // namespace
