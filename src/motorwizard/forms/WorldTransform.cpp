// The drawing transform of the actuator pictures; see WorldTransform.h.
#include "motorwizard/forms/WorldTransform.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <exception>

#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

namespace {

// The drawings were laid out with this value of 2π; a more exact one moves their pieces.
constexpr double TwoPi = 6.2831854;

QTransform Matrix(float M11, float M12, float M21, float M22, float Dx, float Dy) {
  return QTransform(M11, M12, M21, M22, Dx, Dy);
}

}  // namespace

QTransform WorldTransform(const TTransformPar& T) {
  const double a = T.SelfAngle * TwoPi / 360, b = T.GroupAngle * TwoPi / 360;
  const auto f = [](double Value) { return static_cast<float>(Value); };
  const float mx = T.MirrorX ? -1.0f : 1.0f, my = T.MirrorY ? -1.0f : 1.0f, s = f(T.Scale);
  const float cosA = f(std::cos(a)), sinA = f(std::sin(a)), cosB = f(std::cos(b)), sinB = f(std::sin(b));
  const QTransform t1 = Matrix(1, 0, 0, 1, f(-T.xSelfPivot), f(-T.ySelfPivot));
  const QTransform r1 = Matrix(mx * cosA, -mx * sinA, my * sinA, my * cosA, 0, 0);
  const QTransform t2 = Matrix(1, 0, 0, 1, f(T.xSelfPivot - T.xGroupPivot), f(T.ySelfPivot - T.yGroupPivot));
  const QTransform r2 = Matrix(s * cosB, -s * sinB, s * sinB, s * cosB, 0, 0);
  const QTransform t3 = Matrix(1, 0, 0, 1, f(T.xEndPosition), f(T.yEndPosition));
  // Qt's product applies its left factor first.
  return t1 * r1 * t2 * r2 * t3;
}

void WorkWorldTransForm(QSvgRenderer& Picture, const TTransformPar& Transform, QPainter& Canvas) {
  try {
    Canvas.setWorldTransform(WorldTransform(Transform));
    Picture.render(&Canvas, QRectF(QPointF(0, 0), Picture.defaultSize()));
  } catch (const std::exception& e) {
    LogError(std::string("actuator drawing: ") + e.what());
    ShowMessage(u"Exception in TForm1.WorkWorldTransfrom");
  }
}

}  // namespace vt
