// The drawing surface of the page-layout library: a pen, a brush, a font and a pen
// position over a QPainter, the way the layout objects expect a canvas to behave.
// Fonts are measured on a paint device that need not be painting at the time.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

class QPaintDevice;
class QPainter;

namespace vt {

// Colours are 0x00BBGGRR: 255 is red, 0xFF0000 blue.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
QColor ColorToQColor(TColor Color);

// Qt's raster painting can leave the upper halves of the AVX registers in use; plain SSE
// code after it (a loop over many points) then runs at about half speed until they are
// cleared. Does nothing on processors without AVX.
void ClearVectorUpperHalves();

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TPenMode { pmCopy, pmXor };
enum TBrushStyle { bsSolid, bsClear };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// Text metrics of the selected font in device units; internal leading is the cell
// height less the em size.
struct TPLFontMetrics {
  int Height = 0;
  int Ascent = 0;
  int Descent = 0;
  int IntLead = 0;
  int Overhang = 0;
};

class TPLCanvas {
 public:
  TPLCanvas();
  virtual ~TPLCanvas();
  TPLCanvas(const TPLCanvas&) = delete;
  TPLCanvas& operator=(const TPLCanvas&) = delete;

  // Fonts are measured on Device (null: the screen). Drawing needs a painter, which is
  // only lent for a drawing pass; between passes the drawing operations do nothing.
  void SetDevice(QPaintDevice* Device);
  QPaintDevice* Device() const { return FDevice; }
  void BeginDraw(QPainter* Painter);
  void EndDraw();
  QPainter* Painter() const { return FPainter; }

  void SetPen(TColor Color, int Width, TPenStyle Style, TPenMode Mode);
  void SetPenColor(TColor Color);
  void SetPenWidth(int Width);
  const QPen& Pen() const { return FPen; }
  void SetBrush(TColor Color, TBrushStyle Style);
  void SetFont(const QFont& Font);
  const QFont& Font() const { return FFont; }
  void SetFontColor(TColor Color);

  // Measuring with the selected font, in device units.
  virtual int TextWidth(const QString& Text);
  virtual int TextHeight();
  virtual TPLFontMetrics Metrics();
  virtual void MoveTo(int X, int Y);
  virtual void LineTo(int X, int Y);
  // The text's cell has its top-left corner at (X, Y).
  virtual void TextOut(int X, int Y, const QString& Text);
  // Outlined with the pen, filled with the brush; corners in either order.
  virtual void Rectangle(int X1, int Y1, int X2, int Y2);
  virtual void Ellipse(int X1, int Y1, int X2, int Y2);
  // Lines through Count points with the pen; the pen position ends at the last point.
  virtual void Polyline(const QPoint* Points, int Count);
  // Count separate lines with the pen, each with its own ends; the pen ends at the last one's end.
  virtual void Lines(const QLine* Lines, int Count);
  // Clipping replaces any clip region before it.
  virtual void SetClipRect(const QRect& Rect);
  virtual void CancelClipping();

  // A pass over a document begins: the shaped texts that neither this pass nor the one
  // before of the same kind asked for are let go, so that the cache holds what the
  // document shows, however large, and no more. A layout measures texts a drawing may
  // never show (other pages) and a drawing shows texts a layout never measures (plot
  // labels): each kind keeps its own.
  enum TPassKind { pkLayout, pkDrawing };
  void BeginPass(TPassKind Kind);
  // The texts held shaped, over all fonts.
  std::size_t ShapedTextCount() const;

 protected:
  const QFontMetrics& FontMetrics();

 private:
  void SetPenStyle(TPenStyle Style);
  void ApplyPen();
  QPainter& LinePen();
  bool DrawFromStrip(QPoint From, QPoint To);
  QImage* StraightLineImage(QPoint& Offset, QRect& Area, QRect& Clip) const;
  void ApplyBrush();
  static QRect Normalized(int X1, int Y1, int X2, int Y2);

  // A dashed or dotted line of a thin pen along a row or column, drawn once into an image
  // and copied from there: the stroker sets such a line's pixels one by one, and a plot's
  // grid is made of them. Origin is the line's start in the image.
  struct TLineStrip {
    QPen Pen;
    QPoint Delta;
    QPoint Origin;
    QImage Image;
  };

  // A text as shaped with the selected font on the device: plot labels repeat from frame
  // to frame, and shaping them anew was most of a frame's text cost.
  struct TShapedText {
    int Width = -1;
    std::optional<QStaticText> Static;
    unsigned Passes[2] = {0, 0};  // the last of each kind that asked for it; 0: none
  };
  // The texts shaped with one font. A first layout of a large report asks for thousands
  // of texts, nearly all new: they are appended in the order asked for, in blocks that
  // never move, and found through an open-addressed table of 8-byte slots, each a part
  // of the text's hash beside the text's place, so that a look-up reads one slot and
  // reaches into a text only when its hash matches. A hashed table of nodes reached
  // through spans missed the processor's caches two or three times a text once it held a
  // report's texts, and copied them all as it grew.
  class TShapedTexts {
   public:
    // The text's entry, made empty if new; it stays in place until the next call.
    TShapedText& operator[](const QString& Text);
    template <class TPredicate>
    void RemoveIf(TPredicate Remove);
    std::size_t Size() const { return FEntries.size(); }

   private:
    struct TEntry {
      QString Text;
      std::uint64_t Hash;
      TShapedText Shaped;
    };
    static std::uint64_t HashOf(const QString& Text);
    void Index(std::size_t Entry);
    void Reindex(std::size_t SlotCount);

    std::deque<TEntry> FEntries;
    std::vector<std::uint64_t> FSlots;  // 0: free; else the hash's high half and the entry's place + 1
  };
  TShapedText& Shaped(const QString& Text);
  void SelectShapedTexts();

  QPaintDevice* FDevice = nullptr;
  QPainter* FPainter = nullptr;
  QPen FPen;
  TPenStyle FPenStyle = psSolid;
  TPenMode FPenMode = pmCopy;
  QBrush FBrush;
  QFont FFont;
  QColor FFontColor;
  bool FTextPen = false;  // the painter holds the text pen, not FPen
  std::optional<QFontMetrics> FMetrics;
  QPoint FPenPos;
  std::vector<TLineStrip> FStrips;
  std::vector<std::pair<QFont, TShapedTexts>> FShapedByFont;
  TShapedTexts* FShaped = nullptr;
  TPassKind FPassKind = pkLayout;
  unsigned FPasses[2] = {1, 1};  // the current pass of each kind, 1 before the first
};

}  // namespace vt
