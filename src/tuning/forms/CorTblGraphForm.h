// The graph window "Correction Table": one correction table as marked points, joined by
// lines when "Continous Graph" is ticked, on axes through the middle, and the read-out of
// the point nearest the mouse. Value mode: 16-bit corrections as hex texts, evenly
// spaced, in degrees. XY mode: points of position (mm on a linear axis, degrees on a
// rotary one) and value (mA). The window keeps a copy of what it was handed; the drawing
// lives in the paint box's image.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tuning/CorrectionTable.h"
#include "tuning/forms/PlotCanvas.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vt {

class TCorTblGraphForm : public QWidget {
 public:
  TCorTblGraphForm();

  // Value mode: the hex texts, the start value and n such that 2^n values make 360°.
  void SetValues(const std::vector<std::string>& ValueList, double StartValue, std::int32_t ValuesPerPeriod);
  // XY mode with a copy of the points; a rotary axis until SetPositionValues.
  void SetXYList(const std::vector<TValue>& XYList);
  // A linear axis: the read-out's position from the start and step.
  void SetPositionValues(double StartPos, double DeltaPos);
  void InitializeTheGraph();

  bool XYGraph() const { return XYGraphFlag; }
  const std::vector<TValue>& Values() const { return FValueList; }
  const TValue& OldValue() const { return FOldValue; }
  double XScale() const { return FXScale; }
  double XMin() const { return FXMin; }
  std::int32_t CenterValueX() const { return FCenterValueX; }
  double DeltaValueX() const { return FDeltaValueXDbl; }
  std::int32_t EndValue() const { return FEndValue; }

  QWidget* PaintPanel;
  TPlotBox* PaintBox1;
  QCheckBox* ContinousChckBox;
  QLabel *XValueLbl, *YValueLbl;
  QLineEdit *XValueEdt, *YValueEdt;
  QPushButton *DrawBtn, *CloseGraphBtn;

  // The read-out at the cursor's x (paint-box pixels).
  void PaintBox1MouseMove(int X);

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void DrawtheGraph();
  void DrawPoint(int I);
  void DrawXYPoint(int I);
  void MarkPoint(int I, int X, int Y);
  void Redraw(int I);
  // The angle of value I in value mode.
  double Degrees(std::size_t I) const;
  int Count() const { return static_cast<int>(FValueList.size()); }
  int W() const { return PaintBox1->Image().width(); }
  int H() const { return PaintBox1->Image().height(); }
  QPoint Centre(const TValue& Value) const;
  void Highlight(const TValue& Value);
  void ReadOut(const TValue& Winner);

  std::vector<std::string> FTexts;  // value mode: the hex texts
  std::vector<TValue> FValueList;   // value mode: pixel positions after drawing; XY: data
  TPenCanvas FCanvas;
  double FStartValue = 0;
  std::int32_t FEndValue = 0;
  std::int32_t FValuesPerPeriod = 0;
  bool FContinousFlag = false;
  TValue FOldValue{-10.0, -10.0, -10};
  double FMaximumValue = 0;
  double FXMax = 0, FXMin = 0;
  std::int32_t FRangeY = 0;
  std::int32_t FCenterValueX = 0;
  double FDeltaValueXDbl = 0;
  std::int32_t FDeltaValueX = 0;
  bool XYGraphFlag = false;
  double FXScale = 1, FYScale = 1;
  bool FLinearMot = false;
  double FDeltaPos = 0;
};

}  // namespace vt
