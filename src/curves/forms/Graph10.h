// The chart control of the curve graph window: up to four curves over a grid of equal
// divisions, value labels along the bottom X axis and the two Y axes (Y1 left, Y2
// right), a caption per axis and a centred information text. It stores no points: at
// every repaint each curve's graph object is asked for the point at the left edge of the
// view and then for one point after another until the right edge is passed, so the cost
// follows the visible part of the curve. A drag with the left button pans the view.
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vt {

class TGraphControl;

enum TPlace { plLeft, plRight, plTop, plBottom };

// The division sizes and label widening the owning window sets for its screen scale.
struct TChartSizing {
  int DivPixXScaled = 50;
  int DivPixYScaled = 40;
  double FwidthAdjuster = 1.0;
  double FheightAdjuster = 1.0;
};

// One curve: asked for its first point at an X value, then for one point after another.
class TGraphObject {
 public:
  std::function<void(double X)> OnSetFirst;
  std::function<void(double& X, double& Y, bool& Valid)> OnGetValue;
  QColor Color = Qt::black;
  bool SecondY = false;
  bool Enabled = true;

  void SetFirst(double X) {
    if (OnSetFirst) OnSetFirst(X);
  }
  void GetValue(double& X, double& Y, bool& UseY2, bool& Valid) {
    Valid = false;
    if (Enabled && OnGetValue) OnGetValue(X, Y, Valid);
    UseY2 = SecondY;
  }
};

// The plot area: the grid and the curves, in plot coordinates that grow to the right
// and upwards from the bottom-left pixel.
class TDiagram : public QWidget {
 public:
  explicit TDiagram(QWidget* Parent);
  // Whole divisions of DivX × DivY pixels within the plot size, which is cut to them.
  void SetGraphWindow(int DivX, int DivY, int& X, int& Y);
  int DivCountX() const { return NumOfDiv.x(); }
  int DivCountY() const { return NumOfDiv.y(); }
  int LabelPosX(int N) const { return N * SizeOfDiv.x(); }
  int LAbelPosY(int N) const { return (NumOfDiv.y() - N) * SizeOfDiv.y(); }
  int PosToScrX(int X) const { return X; }
  int PosToScrY(int Y) const { return height() - Y - 1; }
  int ScrToPosX(int X) const { return X; }
  int ScrToPosY(int Y) const { return height() - Y - 1; }
  bool Panning() const { return FixMouse; }

  std::function<void(int N, QColor& Color)> OnGetParameter;
  std::function<void(int N, int& X, int& Y, bool& Valid)> OnGetFirst, OnGetNext;
  std::function<void()> OnUpdateLabels;
  std::function<void(int DX, int DY)> OnMove;
  std::function<void(int X, int Y, bool Valid)> OnShowPos;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void DrawGrid(QPainter& Painter) const;
  // The background with the grid, drawn again only when the size or the divisions
  // change: the dotted, masked lines cost more to draw than a whole curve.
  const QImage& Grid();
  void DrawGraph(QPainter& Painter);

  QPoint NumOfDiv, SizeOfDiv, SizeOfGraph;
  bool FixMouse = false;
  QPoint FixMousePos;
  std::vector<QPoint> FPoints;  // one curve's pixels, reused between repaints
  QImage FGrid;
  QPoint FGridDivisions;
};

// A column of value labels and its axis caption.
class TLabelDescriptor {
 public:
  TLabelDescriptor(TGraphControl* AOwner, TPlace APlace);
  void Update();
  int GetWidth();
  int GetHeight();
  void SetDigits(int Value);
  void SetCount(int N);
  int Count() const { return static_cast<int>(List.size()); }
  void SetValue(int N, double Value);
  void SetLabelPos(int N, int X, int Y);
  void SetCaptionPos(int X, int Y);
  void SetCaptionText(const QString& Text);
  void UpdateCapPos();
  QLabel* Label(int N) const { return N >= 0 && N < Count() ? List[static_cast<std::size_t>(N)] : nullptr; }

  QLabel* Caption;
  int FDigits = 100;
  QString FFormat = "0.00";
  int FWidth = 0, FHeight = 0;
  TPlace FPlace;
  int XOffs = 0, YOffs = 0, XSpace = 0, YSpace = 0;
  int CapPosX = 0, CapPosY = 0;

 private:
  TGraphControl* Owner;
  std::vector<QLabel*> List;  // children of the control
};

class TGraphControl : public QWidget {
 public:
  explicit TGraphControl(QWidget* Parent, const TChartSizing* ASizing = nullptr);
  ~TGraphControl() override;

  // Slot 1 to 4 (not owned; nil empties it); another number raises "Index Error".
  void SetGraph(int Number, TGraphObject* Graph);

  void SetOriginX(double Value);
  void SetOriginY1(double Value);
  void SetOriginY2(double Value);
  double OriginX() const { return OfsValX; }
  double OriginY1() const { return OfsValY1; }
  double OriginY2() const { return OfsValY2; }
  void SetDivValueX(double Value);
  void SetDivValueY1(double Value);
  void SetDivValueY2(double Value);
  double DivValueX() const { return DivValX; }
  double DivValueY1() const { return DivValY1; }
  double DivValueY2() const { return DivValY2; }
  int DivCountX() const { return Diagram->DivCountX(); }
  int DivCountY() const { return Diagram->DivCountY(); }
  void SetLabDigitsY2(int Value) { SetDigits(Y2Labels, Value); }
  void SetCaptionX(const QString& Text) { XLabels.SetCaptionText(Text); }
  void SetCaptionY1(const QString& Text) { Y1Labels.SetCaptionText(Text); }
  void SetCaptionY2(const QString& Text) { Y2Labels.SetCaptionText(Text); }
  QLabel* InfoLabel() const { return FInfoLabel; }
  int TextWidth(const QString& Text) const;
  int TextHeight(const QString& Text) const;
  const TChartSizing& Sizing() const { return FSizing ? *FSizing : FDefaultSizing; }

  // The layout of the plot area, the label columns and the captions for the size.
  void Resize();
  void AdjustLabels();
  void UpdateLabels();

  std::function<void(double X, double Y)> OnShowPos1, OnShowPos2;
  std::function<void(double Value)> OnOrigXChange, OnOrigY1Change, OnOrigY2Change;

  TDiagram* Diagram;
  TLabelDescriptor XLabels, Y1Labels, Y2Labels;
  int DivPixX = 50, DivPixY = 40;
  double PixValX = 1.0 / 50, PixValY1 = 1.0 / 40, PixValY2 = 1.0 / 40;
  double OfsValX = 0, OfsValY1 = 0, OfsValY2 = 0;
  double DivValX = 1, DivValY1 = 1, DivValY2 = 1;
  int LeftPanel = 0, RightPanel = 0, TopPanel = 0, BottomPanel = 0;
  int GraphX = 0, GraphY = 0;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void SetDigits(TLabelDescriptor& Labels, int Value);
  void DiagramGetParameter(int N, QColor& Color) const;
  void DiagramGetFirst(int N, int& X, int& Y, bool& Valid);
  void DiagramGetNext(int N, int& X, int& Y, bool& Valid);
  void DiagramMove(int DX, int DY);
  void DiagramShowPos(int X, int Y, bool Valid);
  TGraphObject* Graph(int N) const {
    return N >= 1 && N <= 4 ? GraphObjects[static_cast<std::size_t>(N - 1)] : nullptr;
  }

  QLabel* FInfoLabel;
  std::array<TGraphObject*, 4> GraphObjects{};
  const TChartSizing* FSizing;
  TChartSizing FDefaultSizing;
};

// A label value as the format shows it: "0" whole, "0.00" two decimals, "." the
// separator.
QString FormatLabelValue(double Value, const QString& Format);

}  // namespace vt
