// The few drawing operations the dashboard graphs use, over QPainter or recorded for a
// look at what was drawn. Coordinates are those of the graphs' logical frame (y down);
// the graph sets the scale onto its box first. Angles in degrees, counter-clockwise.
//
// Threads: the GUI thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace vt {

class TDashCanvas;

// A box's static layer: drawn once into an image at the device's resolution and copied
// each frame until its owner marks it stale or the box's size, resolution or pixel format
// changes.
struct TDashLayer {
  QImage Image;
  bool Stale = true;
};

using TDashDraw = std::function<void(TDashCanvas& Canvas)>;

class TDashCanvas {
 public:
  virtual ~TDashCanvas() = default;
  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void Scale(double Sx, double Sy) = 0;
  virtual void Translate(double Dx, double Dy) = 0;
  virtual void Rotate(double Degrees) = 0;
  // Text at a baseline starting at (X, Y).
  virtual void DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) = 0;
  virtual double TextWidth(const QString& Text, const QFont& Font) = 0;
  virtual void StrokePath(const QPainterPath& Path, const QPen& Pen, bool Antialias) = 0;
  // An antialiased line through Points.
  virtual void StrokePolyline(const QPolygonF& Points, const QPen& Pen) = 0;
  // An arc of the ellipse inscribed in Oval, from Start over Sweep, not joined to the centre.
  virtual void DrawArc(const QRectF& Oval, double Start, double Sweep, const QPen& Pen) = 0;
  virtual void FillRoundRect(const QRectF& Rect, double Radius, const QColor& Color) = 0;
  // The box of Dest filled with Background, then Draw's drawing on it, kept in Layer.
  // Drawn directly where a copy would not land on whole device pixels.
  virtual void DrawLayer(TDashLayer& Layer, QSizeF Dest, const QColor& Background, const TDashDraw& Draw) = 0;
};

class TPainterCanvas : public TDashCanvas {
 public:
  explicit TPainterCanvas(QPainter& APainter) : FPainter(APainter) {}
  void Save() override;
  void Restore() override;
  void Scale(double Sx, double Sy) override;
  void Translate(double Dx, double Dy) override;
  void Rotate(double Degrees) override;
  void DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) override;
  double TextWidth(const QString& Text, const QFont& Font) override;
  void StrokePath(const QPainterPath& Path, const QPen& Pen, bool Antialias) override;
  void StrokePolyline(const QPolygonF& Points, const QPen& Pen) override;
  void DrawArc(const QRectF& Oval, double Start, double Sweep, const QPen& Pen) override;
  void FillRoundRect(const QRectF& Rect, double Radius, const QColor& Color) override;
  void DrawLayer(TDashLayer& Layer, QSizeF Dest, const QColor& Background, const TDashDraw& Draw) override;

 private:
  QPainter& FPainter;
};

// Keeps every operation in a log in place of drawing it; a layer's drawing is logged
// each time the layer is drawn.
class TRecordingCanvas : public TDashCanvas {
 public:
  struct TText {
    double X, Y;
    QString Text;
    QColor Color;
    int Size;
  };
  struct TArc {
    QRectF Oval;
    double Start, Sweep;
    QColor Color;
    double Width;
  };
  struct TPath {
    QPainterPath Path;
    QPen Pen;
  };
  struct TBox {
    QRectF Rect;
    QColor Color;
  };
  struct TLog {
    std::vector<TText> Texts;
    std::vector<TArc> Arcs;
    std::vector<TPath> Paths;
    std::vector<TBox> Boxes;
    int Layers = 0;
  };

  const TLog& Log() const { return FLog; }
  // The logged texts' first match; null for none.
  const TText* FindText(const QString& Text) const;
  void Clear() { FLog = TLog(); }

  void Save() override {}
  void Restore() override {}
  void Scale(double, double) override {}
  void Translate(double, double) override {}
  void Rotate(double) override {}
  void DrawText(double X, double Y, const QString& Text, const QFont& Font, const QColor& Color) override;
  double TextWidth(const QString& Text, const QFont& Font) override;
  void StrokePath(const QPainterPath& Path, const QPen& Pen, bool Antialias) override;
  void StrokePolyline(const QPolygonF& Points, const QPen& Pen) override;
  void DrawArc(const QRectF& Oval, double Start, double Sweep, const QPen& Pen) override;
  void FillRoundRect(const QRectF& Rect, double Radius, const QColor& Color) override;
  void DrawLayer(TDashLayer& Layer, QSizeF Dest, const QColor& Background, const TDashDraw& Draw) override;

 private:
  TLog FLog;
};

}  // namespace vt
