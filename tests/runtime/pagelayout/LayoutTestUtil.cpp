// See LayoutTestUtil.h.
#include "LayoutTestUtil.h"

#include "RuntimeTestUtil.h"
#include "runtime/pagelayout/TextBox.h"

using namespace vt;

// Splits the height so that ascent and descent add up to it exactly despite integer division: 400
// gives 300 and 100, with an internal leading of 40.
TPLFontMetrics TTestCanvas::Metrics() {
  TPLFontMetrics m;
  m.Height = Font().pixelSize();
  m.Ascent = m.Height * 3 / 4;
  m.Descent = m.Height - m.Ascent;
  m.IntLead = m.Height / 10;
  return m;
}

void TTestCanvas::MoveTo(int X, int Y) {
  FPos = QPoint(X, Y);
  TPLCanvas::MoveTo(X, Y);
}

// Records the line from the tracked position, so a MoveTo or an earlier line must have set its
// start; the end then becomes the next start.
void TTestCanvas::LineTo(int X, int Y) {
  Drawn.push_back({TDrawn::Line, Pen().color(), {FPos, QPoint(X, Y)}, {}});
  FPos = QPoint(X, Y);
  TPLCanvas::LineTo(X, Y);
}

void TTestCanvas::TextOut(int X, int Y, const QString& Text) {
  // QRect's bottom() is top + height - 1, so with top 0 and height 101 a text at Y 99 shows and
  // one at 100 counts as clipped.
  const bool clipped = FClip && (Y < FClip->top() || Y >= FClip->bottom());
  Drawn.push_back({TDrawn::Text, Pen().color(), {QPoint(X, Y)}, Text, clipped});
  TPLCanvas::TextOut(X, Y, Text);
}

void TTestCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  Drawn.push_back({TDrawn::Rect, Pen().color(), {QPoint(X1, Y1), QPoint(X2, Y2)}, {}});
  TPLCanvas::Rectangle(X1, Y1, X2, Y2);
}

void TTestCanvas::Polyline(const QPoint* Points, int Count) {
  Drawn.push_back({TDrawn::Polyline, Pen().color(), std::vector<QPoint>(Points, Points + Count), {}});
  if (Count > 0) FPos = Points[Count - 1];
  TPLCanvas::Polyline(Points, Count);
}

void TTestCanvas::Lines(const QLine* Lines, int Count) {
  std::vector<QPoint> ends;
  // Flattens each line into two consecutive points, so readers step through them in pairs.
  for (int i = 0; i < Count; ++i) ends.insert(ends.end(), {Lines[i].p1(), Lines[i].p2()});
  Drawn.push_back({TDrawn::Lines, Pen().color(), std::move(ends), {}});
  if (Count > 0) FPos = Lines[Count - 1].p2();
  TPLCanvas::Lines(Lines, Count);
}

void TTestCanvas::SetClipRect(const QRect& Rect) {
  // Replaces the recorded clipping rather than intersecting with it; texts recorded earlier keep
  // their flag.
  FClip = Rect;
  TPLCanvas::SetClipRect(Rect);
}

void TTestCanvas::CancelClipping() {
  FClip.reset();
  TPLCanvas::CancelClipping();
}

std::vector<QString> TTestCanvas::VisibleTexts() const {
  std::vector<QString> texts;
  for (const TDrawn& d : Drawn)
    if (d.Kind == TDrawn::Text && !d.Clipped) texts.push_back(d.Words);
  return texts;
}

std::vector<QString> TTestCanvas::Texts() const {
  std::vector<QString> texts;
  for (const TDrawn& d : Drawn)
    if (d.Kind == TDrawn::Text) texts.push_back(d.Words);
  return texts;
}

int TTestCanvas::Count(TDrawn::TKind Kind) const {
  int n = 0;
  for (const TDrawn& d : Drawn) n += d.Kind == Kind;
  return n;
}

void LayoutTest::SetUp() {
  // The application object has to exist before fonts are used.
  TestApp();
  Doc = TRef<TPLDocument>(new TPLDocument);
  Font = Doc->CreateFont("Sans", 400, 0);
  Doc->CreatePen(0);
  // The second pen matters: a document holding a plot box is refused at render with only one.
  Doc->CreatePen(10);
  Context.SetCanvas(&Canvas);
  Context.SetDocument(Doc.get());
}

void LayoutTest::RenderFontsAndPens() {
  Doc->FFonts->Execute(gaRender, Context);
  Doc->FPens->Execute(gaRender, Context);
}

void LayoutTest::RenderAndDraw(int Page) {
  Context.Render();
  Context.FCurrentPageIndex = Page;
  Context.Draw();
}

std::vector<std::string> LayoutTest::PageWords(int Page) const {
  const TPLFlowBox& body = *Doc->GetBodyTextBox();
  const TPLFlowPage& page = body.GetPage(Page);
  std::vector<std::string> words;
  // FLast is inclusive, and items that are not texts are skipped.
  for (int i = page.FFirst; i <= page.FLast; ++i)
    if (auto* text = dynamic_cast<TPLText*>(body.FItems->GetItem(i))) words.push_back(text->FText);
  return words;
}

int InkCount(const QImage& Image, const QRect& Area) {
  int n = 0;
  // Cutting the area to the image keeps pixel reads in bounds; without overlap the loops don't run
  // and the count is 0. The mask below ignores alpha.
  const QRect r = Area.intersected(Image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += (Image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}
