// See Canvas.h.
#include "runtime/pagelayout/Canvas.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

#include "runtime/pagelayout/PixelCopy.h"
#include "runtime/pagelayout/ThinLines.h"

namespace vt {

QColor ColorToQColor(TColor Color) {
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

void ClearVectorUpperHalves() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool avx = __builtin_cpu_supports("avx");
  // The low halves survive, but no value may live across it in a register.
  if (avx)
    asm volatile("vzeroupper" ::: "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                 "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
}

namespace {

// The resolution whose pixels the dash patterns are made for.
constexpr double ScreenDotsPerInch = 96;

// The fonts the shaped-text cache holds texts of: a few cover a plot's labels or a report.
constexpr std::size_t MaxShapedFonts = 8;

// The line strips kept: a grid needs one per direction.
constexpr std::size_t MaxLineStrips = 8;

// A line break or tab is drawn by drawText as it always was; a static text would lay
// it out differently.
bool DrawsAsOneLine(const QString& Text) {
  return std::none_of(Text.begin(), Text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

Qt::PenStyle ToQtPenStyle(TPenStyle Style) {
  switch (Style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    case psSolid: break;
  }
  return Qt::SolidLine;
}

}  // namespace

// A new canvas draws like a fresh platform canvas: black pen one pixel wide, solid
// white brush, black text.
TPLCanvas::TPLCanvas() : FPen(Qt::black, 0), FBrush(Qt::white, Qt::SolidPattern), FFontColor(Qt::black) {
  // Wide lines end and join round, as the platform pens do.
  FPen.setCapStyle(Qt::RoundCap);
  FPen.setJoinStyle(Qt::RoundJoin);
}

TPLCanvas::~TPLCanvas() = default;

void TPLCanvas::SetDevice(QPaintDevice* Device) {
  FDevice = Device;
  FMetrics.reset();
  FShapedByFont.clear();
  FShaped = nullptr;
}

void TPLCanvas::BeginDraw(QPainter* Painter) {
  FPainter = Painter;
  if (!FPainter) return;
  ApplyPen();
  ApplyBrush();
  FPainter->setFont(FFont);
}

void TPLCanvas::EndDraw() { FPainter = nullptr; }

void TPLCanvas::SetPen(TColor Color, int Width, TPenStyle Style, TPenMode Mode) {
  FPen.setColor(ColorToQColor(Color));
  FPen.setWidth(std::max(Width, 0));
  SetPenStyle(Style);
  FPenMode = Mode;
  ApplyPen();
}

void TPLCanvas::SetPenColor(TColor Color) {
  FPen.setColor(ColorToQColor(Color));
  ApplyPen();
}

void TPLCanvas::SetPenWidth(int Width) {
  FPen.setWidth(std::max(Width, 0));
  SetPenStyle(FPenStyle);
  ApplyPen();
}

void TPLCanvas::SetBrush(TColor Color, TBrushStyle Style) {
  FBrush = Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(Color), Qt::SolidPattern);
  ApplyBrush();
}

void TPLCanvas::SetFont(const QFont& Font) {
  if (FMetrics && Font == FFont) return;
  FFont = Font;
  FMetrics.reset();
  FShaped = nullptr;
  if (FPainter) FPainter->setFont(FFont);
}

void TPLCanvas::SetFontColor(TColor Color) {
  FFontColor = ColorToQColor(Color);
  FTextPen = false;
}

const QFontMetrics& TPLCanvas::FontMetrics() {
  if (!FMetrics) {
    if (FDevice)
      FMetrics.emplace(FFont, FDevice);
    else
      FMetrics.emplace(FFont);
  }
  return *FMetrics;
}

void TPLCanvas::SelectShapedTexts() {
  for (auto& [font, texts] : FShapedByFont)
    if (font == FFont) {
      FShaped = &texts;
      return;
    }
  if (FShapedByFont.size() >= MaxShapedFonts) FShapedByFont.clear();
  FShaped = &FShapedByFont.emplace_back(FFont, TShapedTexts()).second;
}

std::uint64_t TPLCanvas::TShapedTexts::HashOf(const QString& Text) {
  // FNV-1a over the UTF-16 units: a fraction of the cost of QString's own hash for a
  // layout's short texts.
  std::uint64_t hash = 14695981039346656037ull;
  for (const QChar c : Text) hash = (hash ^ c.unicode()) * 1099511628211ull;
  return hash;
}

TPLCanvas::TShapedText& TPLCanvas::TShapedTexts::operator[](const QString& Text) {
  const std::uint64_t hash = HashOf(Text);
  const std::uint64_t tag = hash >> 32 << 32;
  if (!FSlots.empty()) {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask; FSlots[i]; i = (i + 1) & mask) {
      if ((FSlots[i] >> 32 << 32) != tag) continue;
      TEntry& entry = FEntries[(FSlots[i] & 0xFFFFFFFFu) - 1];
      if (entry.Hash == hash && entry.Text == Text) return entry.Shaped;
    }
  }
  FEntries.push_back({Text, hash, {}});
  // At most half the slots are taken, so that a probe mostly ends at its first slot.
  if (FEntries.size() * 2 > FSlots.size())
    Reindex(std::max<std::size_t>(64, FSlots.size() * 4));
  else
    Index(FEntries.size() - 1);
  return FEntries.back().Shaped;
}

void TPLCanvas::TShapedTexts::Index(std::size_t Entry) {
  const std::uint64_t hash = FEntries[Entry].Hash;
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = hash & mask;
  while (FSlots[i]) i = (i + 1) & mask;
  FSlots[i] = (hash >> 32 << 32) | (Entry + 1);
}

void TPLCanvas::TShapedTexts::Reindex(std::size_t SlotCount) {
  FSlots.assign(SlotCount, 0);
  for (std::size_t e = 0; e < FEntries.size(); ++e) Index(e);
}

template <class TPredicate>
void TPLCanvas::TShapedTexts::RemoveIf(TPredicate Remove) {
  const std::size_t before = FEntries.size();
  std::erase_if(FEntries, [&](const TEntry& E) { return Remove(E.Shaped); });
  if (FEntries.size() == before) return;
  std::size_t count = 64;
  while (count < FEntries.size() * 2) count *= 2;
  Reindex(count);
}

TPLCanvas::TShapedText& TPLCanvas::Shaped(const QString& Text) {
  if (!FShaped) SelectShapedTexts();
  TShapedText& shaped = (*FShaped)[Text];
  shaped.Passes[FPassKind] = FPasses[FPassKind];
  return shaped;
}

void TPLCanvas::BeginPass(TPassKind Kind) {
  FPassKind = Kind;
  ++FPasses[Kind];
  const auto old = [this](const TShapedText& T, TPassKind K) { return !T.Passes[K] || T.Passes[K] + 1 < FPasses[K]; };
  for (auto& [font, texts] : FShapedByFont)
    texts.RemoveIf([&](const TShapedText& T) { return old(T, pkLayout) && old(T, pkDrawing); });
}

std::size_t TPLCanvas::ShapedTextCount() const {
  std::size_t count = 0;
  for (const auto& [font, texts] : FShapedByFont) count += texts.Size();
  return count;
}

int TPLCanvas::TextWidth(const QString& Text) {
  TShapedText& shaped = Shaped(Text);
  if (shaped.Width < 0) shaped.Width = FontMetrics().horizontalAdvance(Text);
  return shaped.Width;
}

int TPLCanvas::TextHeight() { return FontMetrics().height(); }

TPLFontMetrics TPLCanvas::Metrics() {
  const QFontMetrics& fm = FontMetrics();
  TPLFontMetrics m;
  m.Height = fm.height();
  m.Ascent = fm.ascent();
  m.Descent = fm.descent();
  // Qt has no internal leading: it is what the cell holds above the em square.
  const int em = FFont.pixelSize() > 0 ? FFont.pixelSize() : m.Height;
  m.IntLead = std::max(m.Height - em, 0);
  return m;
}

void TPLCanvas::MoveTo(int X, int Y) { FPenPos = QPoint(X, Y); }

void TPLCanvas::LineTo(int X, int Y) {
  const QPoint to(X, Y);
  if (FPainter && !DrawFromStrip(FPenPos, to)) LinePen().drawLine(FPenPos, to);
  FPenPos = to;
}

// Only where a copy gives the very pixels the line would: a raster device at its own
// scale, the line wholly on it, a thin pen that copies, no smoothing. Such a pen's pattern
// starts afresh at each line's start, so a line is the same wherever it lies.
bool TPLCanvas::DrawFromStrip(QPoint From, QPoint To) {
  const QPoint delta = To - From;
  const Qt::PenStyle style = FPen.style();
  const QPaintDevice* device = FPainter->device();
  if (style == Qt::SolidLine || style == Qt::NoPen || FPen.width() > 1 || FPenMode != pmCopy ||
      (delta.x() != 0 && delta.y() != 0) || delta.isNull() || FPainter->paintEngine()->type() != QPaintEngine::Raster ||
      device->devicePixelRatio() != 1 || !FPainter->worldTransform().isIdentity() ||
      FPainter->testRenderHint(QPainter::Antialiasing))
    return false;
  const QRect onDevice(0, 0, device->width(), device->height());
  if (!onDevice.contains(From) || !onDevice.contains(To)) return false;
  auto strip = std::find_if(FStrips.begin(), FStrips.end(),
                            [&](const TLineStrip& S) { return S.Delta == delta && S.Pen == FPen; });
  if (strip == FStrips.end()) {
    if (FStrips.size() >= MaxLineStrips) FStrips.clear();
    strip = FStrips.insert(FStrips.end(), TLineStrip{FPen, delta, {}, {}});
    // Room for the pen's caps at the ends; a thin pen's pixels keep to the line's own
    // row or column, and a column one pixel wide copies fastest.
    constexpr int room = 2;
    const QPoint along(delta.x() ? room : 0, delta.y() ? room : 0);
    strip->Origin = along + QPoint(std::max(-delta.x(), 0), std::max(-delta.y(), 0));
    strip->Image = QImage(std::abs(delta.x()) + 1 + 2 * along.x(), std::abs(delta.y()) + 1 + 2 * along.y(),
                          QImage::Format_ARGB32_Premultiplied);
    strip->Image.fill(Qt::transparent);
    QPainter painter(&strip->Image);
    painter.setPen(FPen);
    painter.drawLine(strip->Origin, strip->Origin + delta);
  }
  FPainter->drawImage(From - strip->Origin, strip->Image);
  return true;
}

void TPLCanvas::TextOut(int X, int Y, const QString& Text) {
  if (!FPainter) return;
  if (!FTextPen) FPainter->setPen(FFontColor);
  FTextPen = true;
  if (DrawsAsOneLine(Text)) {
    TShapedText& shaped = Shaped(Text);
    if (!shaped.Static) {
      shaped.Static.emplace(Text);
      shaped.Static->setTextFormat(Qt::PlainText);
    }
    FPainter->drawStaticText(X, Y, *shaped.Static);
  } else {
    FPainter->drawText(X, Y + FontMetrics().ascent(), Text);
  }
}

void TPLCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  const QRect r = Normalized(X1, Y1, X2, Y2);
  if (FPainter && !r.isEmpty()) LinePen().drawRect(r);
}

void TPLCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  const QRect r = Normalized(X1, Y1, X2, Y2);
  if (FPainter && !r.isEmpty()) LinePen().drawEllipse(r);
}

// A zoomed graph is a polyline of thousands of short slanted lines: on an image they are
// walked straight into its pixels (ThinLines.h) where that gives the painter's pixels.
void TPLCanvas::Polyline(const QPoint* Points, int Count) {
  if (Count <= 0) return;
  FPenPos = Points[Count - 1];
  if (!FPainter) return;
  QPainter& painter = LinePen();
  QPoint offset;
  QRect area, clip;
  if (QImage* image = StraightLineImage(offset, area, clip)) {
    TThinLines lines(*image, area, clip, offset, FPen.color().rgba());
    if (lines.Fits(Points, Count)) return lines.Polyline(Points, Count);
  }
  painter.drawPolyline(Points, Count);
}

// A graph's crowded pixel columns come as thousands of short vertical lines of a thin
// solid pen, whose pixels the stroker sets one call at a time: on an image they are
// written straight into its rows, the very pixels the stroker sets (a line covers both
// its ends), slanted ones are walked into its pixels (ThinLines.h), and lines the
// painter would cut at the edge of the area being painted go to it.
void TPLCanvas::Lines(const QLine* Lines, int Count) {
  if (Count <= 0) return;
  FPenPos = Lines[Count - 1].p2();
  if (!FPainter) return;
  QPainter& painter = LinePen();
  QPoint offset;
  QRect area, clip;
  QImage* image = StraightLineImage(offset, area, clip);
  if (!image) return painter.drawLines(Lines, Count);
  const QRgb pixel = FPen.color().rgba();
  uchar* bits = image->bits();
  const qsizetype stride = image->bytesPerLine();
  TThinLines thin(*image, area, clip, offset, pixel);
  std::vector<QLine> slanted;
  for (const QLine* line = Lines; line < Lines + Count; ++line) {
    if (line->x1() != line->x2() && line->y1() != line->y2()) {
      const QPoint ends[] = {line->p1(), line->p2()};
      if (thin.Fits(ends, 2))
        thin.Line(ends[0], ends[1]);
      else
        slanted.push_back(*line);
      continue;
    }
    const QRect r = QRect(QPoint(std::min(line->x1(), line->x2()), std::min(line->y1(), line->y2())),
                          QPoint(std::max(line->x1(), line->x2()), std::max(line->y1(), line->y2())))
                        .translated(offset) &
                    clip;
    if (r.isEmpty()) continue;
    uchar* at = bits + r.top() * stride + r.left() * qsizetype{sizeof(QRgb)};
    if (r.width() == 1) {
      for (int y = r.top(); y <= r.bottom(); ++y, at += stride) *reinterpret_cast<QRgb*>(at) = pixel;
    } else {
      std::fill_n(reinterpret_cast<QRgb*>(at), r.width(), pixel);  // one row
    }
  }
  if (!slanted.empty()) painter.drawLines(slanted.data(), static_cast<int>(slanted.size()));
}

// The image the painter's engine draws on where its straight lines of the pen of now can
// be written into its pixels, with the move from the painter's points to the image's
// pixels, the area being painted there (the engine's, where it cuts lines) and the part
// of it the lines may cover; null where only the painter knows how the pixels come out.
// A window's painter draws into its backing store's image, moved to the widget's place.
QImage* TPLCanvas::StraightLineImage(QPoint& Offset, QRect& Area, QRect& Clip) const {
  QPaintEngine* engine = FPainter->paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
      engine->paintDevice()->devType() != QInternal::Image)
    return nullptr;
  auto* image = static_cast<QImage*>(engine->paintDevice());
  const QImage::Format format = image->format();
  if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
       format != QImage::Format_ARGB32_Premultiplied) ||
      image->devicePixelRatio() != 1 || !image->isDetached())
    return nullptr;
  const QTransform& move = FPainter->deviceTransform();
  if (FPen.style() != Qt::SolidLine || FPen.width() > 1 || FPen.capStyle() == Qt::FlatCap ||
      FPen.color().alpha() != 255 || FPenMode != pmCopy ||
      FPainter->compositionMode() != QPainter::CompositionMode_SourceOver ||
      FPainter->testRenderHint(QPainter::Antialiasing) || FPainter->opacity() != 1 ||
      move.type() > QTransform::TxTranslate || !IsWhole(move.dx()) || !IsWhole(move.dy()))
    return nullptr;
  Offset = QPoint(static_cast<int>(move.dx()), static_cast<int>(move.dy()));
  Area = image->rect();
  const QRegion painted = engine->systemClip();
  if (!painted.isEmpty()) {
    if (painted.rectCount() > 1) return nullptr;
    Area &= painted.boundingRect();
  }
  Clip = Area;
  if (FPainter->hasClipping()) {
    const QRegion region = FPainter->clipRegion();
    if (region.rectCount() > 1) return nullptr;
    Clip &= region.boundingRect().translated(Offset);
  }
  return image;
}

void TPLCanvas::SetClipRect(const QRect& Rect) {
  if (FPainter) FPainter->setClipRect(Rect);
}

void TPLCanvas::CancelClipping() {
  if (FPainter) FPainter->setClipping(false);
}

// Dashes and dots are counted in pen widths; on a fine device (a 600 dpi printer) those
// of a thin pen would merge into a solid line, so they keep at least their screen size.
void TPLCanvas::SetPenStyle(TPenStyle Style) {
  FPenStyle = Style;
  const Qt::PenStyle style = ToQtPenStyle(Style);
  FPen.setStyle(style);
  if (style == Qt::SolidLine || style == Qt::NoPen) return;
  const double dpi = FDevice ? FDevice->logicalDpiX() : ScreenDotsPerInch;
  const double scale = dpi / ScreenDotsPerInch / std::max(FPen.width(), 1);
  if (scale <= 1) return;
  QPen probe(style);
  QList<qreal> pattern = probe.dashPattern();
  for (qreal& v : pattern) v *= scale;
  FPen.setDashPattern(pattern);
}

void TPLCanvas::ApplyPen() {
  if (!FPainter) return;
  FPainter->setPen(FPen);
  FTextPen = false;
  // Exclusive or exists on raster devices only; elsewhere the pen copies.
  FPainter->setCompositionMode(FPenMode == pmXor ? QPainter::RasterOp_SourceXorDestination
                                                 : QPainter::CompositionMode_SourceOver);
}

// Texts one after the other (a plot's labels) keep the text pen; the line pen comes
// back with the next line.
QPainter& TPLCanvas::LinePen() {
  if (FTextPen) FPainter->setPen(FPen);
  FTextPen = false;
  return *FPainter;
}

void TPLCanvas::ApplyBrush() {
  if (FPainter) FPainter->setBrush(FBrush);
}

// The area from the smaller to the larger corner; a rectangle of no width or height
// draws nothing. QRect's far corner is inclusive, hence the one less.
QRect TPLCanvas::Normalized(int X1, int Y1, int X2, int Y2) {
  return QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2) - 1, std::max(Y1, Y2) - 1));
}

}  // namespace vt
