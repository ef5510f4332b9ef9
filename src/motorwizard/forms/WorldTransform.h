// The placement of one piece of an actuator drawing: the piece turns about its own
// pivot (mirrored first when asked), then the group turns and scales about the group
// pivot, which lands at the end position of the paint box.
//
// Threads: the GUI thread only.
#pragma once

#include <QTransform>

#include <cstdint>

class QPainter;
class QSvgRenderer;

namespace vt {

struct TTransformPar {
  std::int32_t xSelfPivot = 0, ySelfPivot = 0;    // in the piece's coordinates: its centre
  std::int32_t xGroupPivot = 0, yGroupPivot = 0;  // in the piece's coordinates
  std::int32_t xEndPosition = 0, yEndPosition = 0;  // where the group pivot lands
  double SelfAngle = 0;   // degrees
  double GroupAngle = 0;  // degrees
  double Scale = 1;
  bool MirrorX = false, MirrorY = false;
};

// T1 R1 T2 R2 T3 in the row-vector form: a point of the piece goes through T1 first.
// The terms are single precision, as the drawings were laid out with them.
QTransform WorldTransform(const TTransformPar& Transform);

// Draws Picture at (0, 0) under the transform; the painter keeps the transform. A
// failure shows "Exception in TForm1.WorkWorldTransfrom".
void WorkWorldTransForm(QSvgRenderer& Picture, const TTransformPar& Transform, QPainter& Canvas);

}  // namespace vt
