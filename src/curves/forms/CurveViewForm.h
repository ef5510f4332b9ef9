// The curve graph window: one curve's setpoints on the chart control, the X axis the
// curve's length, the Y axes (Y1, mirrored on Y2) its values, both in the user's unit
// system with the drive's scaling factors. One free window made at start-up, which the
// curve list view gives a curve, shows and fits; the user pans with the mouse and fits
// again with one button. It lets go of its curve when the curve is freed.
//
// GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "curves/forms/Graph10.h"
#include "runtime/objects/FreedNotice.h"

class QAction;
class QToolBar;

namespace vt {

class TCurve;
class TDeviceUnit;
class TUnitService;

class TCurveViewForm : public QWidget {
 public:
  TCurveViewForm();
  ~TCurveViewForm() override;

  // The curve shown (nil: none); the window repaints, the caller fits.
  void SetCurve(TCurve* ACurve);
  TCurve* Curve() const { return FCurve; }
  // The point feed of the chart's graph 1.
  void SetFirst(double X);
  void GetValue(double& X, double& Y, bool& Valid);
  void FitViewExecute();
  void UpdateView();
  // An SI value of Unit as the window shows it: with the curve's own factors, read from
  // the drive's parameters at each call, so that the graph and the value grid agree.
  double Shown(const TDeviceUnit& Unit, double Value) const;

  TGraphControl* GraphControl;
  TGraphObject GraphObject;
  QToolBar* ToolBar;
  QAction* FitView;
  std::int64_t LastX = 0;
  TChartSizing Sizing;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  const TUnitService* Units() const;
  // The X length in display units, and the setpoints' spacing there.
  double ShownLength() const;

  TCurve* FCurve = nullptr;
  const TDeviceUnit* XDimUnit = nullptr;
  const TDeviceUnit* YDimUnit = nullptr;
  std::optional<TFreedWatch<TCurve>> FCurveFreed;
};

// The one graph window: made on its first call once the list view is installed, freed
// with the installation; null without one.
TCurveViewForm* CurveViewForm();
void InstallCurveViewForm();
void RemoveCurveViewForm();

}  // namespace vt
