// The rendering context: maps logical units onto a device through integer fractions
// with power-of-two denominators, carries the logical offset that nested boxes shift,
// and offers the drawing primitives in logical units.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "runtime/pagelayout/Canvas.h"
#include "runtime/pagelayout/LayoutObjects.h"

namespace vt {

class TPLDocument;
class TPLFont;
class TPLPen;
struct TPenDef;

// The screen's pixels per inch; the commander window records it at its first resize.
// Fonts use it in every context but a printer's.
inline int ScreenPixelsPerInch = 96;

struct TPLFraction {
  long long Num = 1;
  long long Den = 1;
  double Inverse = 1;  // 1 / Den, exact as Den is a power of two
};

// Rounds to the nearest integer, ties to even, for magnitudes below 2^51: adding and
// taking away 1.5 x 2^52 leaves the rounded value (the default rounding mode).
inline double RoundHalfEven(double V) {
  constexpr double Shift = 6755399441055744.0;
  return (V + Shift) - Shift;
}

// The mapping of one logical axis onto device units, copied out of a context for loops
// over many points: round(((V + LogOffs) x Num) / Den) with ties to even, plus DevOffs.
// Scale is Num / Den, exact in a double as Den is a power of two, so the one product
// below is the exact product rounded once.
struct TPLAxisMapping {
  int LogOffs = 0;
  double Scale = 1;
  int DevOffs = 0;

  int Map(int V) const { return static_cast<int>(RoundHalfEven(static_cast<double>(V + LogOffs) * Scale)) + DevOffs; }
  bool operator==(const TPLAxisMapping&) const = default;
};

// A part of a drawing that seldom changes, drawn over the bare sheet and kept as the
// pieces of it that differ from the sheet, with what the drawing depended on besides its
// owner's state.
struct TPLLayer {
  struct TSetting {
    QRect Area;  // device units
    TPLAxisMapping X, Y;
    const QPaintDevice* Device;
    QPainter::RenderHints Hints;
    TColor Sheet;
    double Ratio;
    QImage::Format Format;
    bool operator==(const TSetting&) const = default;
  };
  struct TPiece {
    QPointF At;  // device units
    QImage Image;
  };
  TSetting Setting{};
  std::vector<TPiece> Pieces;
  bool Made = false;
};

// The fraction Num/Den with the smallest power-of-two Den whose relative error against
// Ratio is below Tolerance. Raises EPLError for a ratio of 0, one that is not finite,
// or one that needs a denominator above the limit.
TPLFraction CompFract(double Ratio, double Tolerance);

class TPLContext {
 public:
  TPLContext();
  virtual ~TPLContext();
  TPLContext(const TPLContext&) = delete;
  TPLContext& operator=(const TPLContext&) = delete;

  virtual void SetDocument(TPLDocument* Document);
  TPLDocument* GetDocument() const { return FDocument.get(); }
  // Lays the document out (gaRender), recomputing the scale first when it changed.
  virtual void Render();
  // Draws the document's current page (gaDraw).
  void Draw();
  // The colour of the bare sheet under a device area, where the context draws one that
  // covers it; none where it does not (a printer's paper is not drawn).
  virtual std::optional<TColor> SheetColor(const QRect& Area) const;
  // What Draw draws in the innermost clipping area, which holds nothing but the bare
  // sheet: drawn into Layer when Stale or when the area, the mapping or the device
  // changed, then its pieces that differ from the sheet copied. Answers false, drawing
  // nothing but the sheet left for it (FillSheetUnderLayer), where a copy would not give
  // the pixels a drawing would: no sheet or no clipping area there, or a device transform
  // that is not a move by whole pixels at the device's own scale. A copy leaves the canvas
  // as it was; a drawing, as Draw left it.
  bool DrawLayer(TPLLayer& Layer, bool Stale, const std::function<void()>& Draw);
  // The device areas layers were copied to since the drawing began.
  const std::vector<QRect>& LayerAreas() const { return FLayerAreas; }
  // Where the sheet under the innermost clipping area was left for a layer to fill, it is
  // filled now, for a drawing made directly there.
  void FillSheetUnderLayer();
  // The resolution fonts are sized for.
  virtual int PixelsPerInch() const;

  void SetCanvas(TPLCanvas* Canvas) { FCanvas = Canvas; }
  TPLCanvas& Canvas() const { return *FCanvas; }

  void SetPage(QPoint Size, QPoint Min, QPoint Max);
  void SetView(QPoint P1, QPoint P2);
  void ComputeScale();

  // Returns the offset before the shift.
  QPoint ShiftLogicalOffset(int Dx, int Dy);
  void RestoreLogicalOffset(QPoint Saved) { FLogOffs = Saved; }

  TPLAxisMapping MappingX() const { return {FLogOffs.x(), FScaleX.Num * FScaleX.Inverse, FDevOffs.x()}; }
  TPLAxisMapping MappingY() const { return {FLogOffs.y(), FScaleY.Num * FScaleY.Inverse, FDevOffs.y()}; }
  int LcToDcX(int X) const { return MappingX().Map(X); }
  int LcToDcY(int Y) const { return MappingY().Map(Y); }
  int LsToDsX(int S) const { return static_cast<int>(S * FScaleX.Num / FScaleX.Den); }
  int LsToDsY(int S) const { return static_cast<int>(S * FScaleY.Num / FScaleY.Den); }
  int DsToLsX(int S) const { return static_cast<int>(S * FScaleX.Den / FScaleX.Num); }
  int DsToLsY(int S) const { return static_cast<int>(S * FScaleY.Den / FScaleY.Num); }
  const TPLFraction& ScaleX() const { return FScaleX; }
  const TPLFraction& ScaleY() const { return FScaleY; }

  void MoveTo(int X, int Y);
  void LineTo(int X, int Y);
  void TextOut(int X, int Y, const QString& Text);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void SetFont(int Index);
  void SelectFont(const TPLFont& Font);
  void SetPen(int Index);
  void SetPenDef(const TPenDef& Def);
  int GetTextWidth(const QString& Text);
  QPoint GetTextExtent(const QString& Text);
  // Clipping nests: a box inside a clipped box draws only where both allow, and ending
  // its clipping gives the outer box's back.
  void SetClipRect(int X1, int Y1, int X2, int Y2);
  void CancelClipping();
  TPLFont* GetFont(int Index) const;
  TPLPen* GetPen(int Index) const;

  int FCurrentPageIndex = 0;
  QPoint FPageSize{100, 100};
  QPoint FPageMin{0, 0};
  QPoint FPageMax{100, 100};
  QPoint FViewMin{0, 0};
  QPoint FViewMax{100, 100};
  QPoint FInitLogOffs;
  QPoint FLogOffs;
  QPoint FDevOffs;
  bool ScaleChanged = false;

 protected:
  // The device corners of a logical rectangle: the first corner mapped, the size
  // converted and laid off toward the second, so equal sizes stay equal anywhere.
  struct TDeviceCorners {
    int X1, Y1, X2, Y2;
  };
  TDeviceCorners DeviceCorners(int X1, int Y1, int X2, int Y2) const;
  // Device areas of the sheet left unfilled: a layer copied to one fills it along with its
  // pieces, band by band, so that its thin lines are written while the band's rows are
  // still in the cache, not after a fill of the whole sheet has pushed them out.
  std::vector<QRect> FUnfilled;

 private:
  void MakeLayer(TPLLayer& Layer, TPLLayer::TSetting Setting, QSize Pixels, const std::function<void()>& Draw);
  bool TakeUnfilled(const QRect& Area);
  void FillBands(const TPLLayer& Layer, TColor Sheet);

  TRef<TPLDocument> FDocument;
  TPLCanvas FOwnCanvas;  // used until a canvas is set
  TPLCanvas* FCanvas = &FOwnCanvas;
  TPLFraction FScaleX;
  TPLFraction FScaleY;
  std::vector<QRect> FClipStack;  // device rectangles, the innermost last
  std::vector<QRect> FLayerAreas;
};

}  // namespace vt
