// The drawing transform of the actuator pictures: where points of a piece land, and the
// data folder's test piece drawn through it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

#include "RuntimeTestUtil.h"
#include "Screenshots.h"
#include "motorwizard/forms/WorldTransform.h"

using namespace vt;

namespace {

// A 100 x 40 piece, its centre its own pivot.
TTransformPar Piece(int GroupX, int GroupY) {
  TTransformPar t;
  t.xSelfPivot = 50;
  t.ySelfPivot = 20;
  t.xGroupPivot = GroupX;
  t.yGroupPivot = GroupY;
  t.xEndPosition = 200;
  t.yEndPosition = 100;
  return t;
}

void ExpectAt(const QPointF& Got, double X, double Y) {
  EXPECT_NEAR(Got.x(), X, 1e-3);
  EXPECT_NEAR(Got.y(), Y, 1e-3);
}

TEST(WorldTransform, PlacesThePieceAsTheFiveStepsSay) {
  TTransformPar plain = Piece(50, 20);
  ExpectAt(WorldTransform(plain).map(QPointF(50, 20)), 200, 100);
  ExpectAt(WorldTransform(plain).map(QPointF(0, 0)), 150, 80);

  TTransformPar pivot = Piece(60, 20);
  ExpectAt(WorldTransform(pivot).map(QPointF(60, 20)), 200, 100);
  ExpectAt(WorldTransform(pivot).map(QPointF(50, 20)), 190, 100);

  // 90 degrees about the centre: the top left corner goes to the bottom left.
  TTransformPar turned = Piece(50, 20);
  turned.SelfAngle = 90;
  ExpectAt(WorldTransform(turned).map(QPointF(50, 20)), 200, 100);
  ExpectAt(WorldTransform(turned).map(QPointF(0, 0)), 180, 150);
  // Mirrored first: the top left corner takes the place of the top right one.
  TTransformPar mirrored = Piece(50, 20);
  mirrored.MirrorX = true;
  ExpectAt(WorldTransform(mirrored).map(QPointF(0, 0)), 250, 80);
  mirrored.SelfAngle = 90;
  ExpectAt(WorldTransform(mirrored).map(QPointF(0, 0)), WorldTransform(turned).map(QPointF(100, 0)).x(),
           WorldTransform(turned).map(QPointF(100, 0)).y());

  // Scaled about the group pivot.
  TTransformPar half = Piece(50, 20);
  half.Scale = 0.5;
  ExpectAt(WorldTransform(half).map(QPointF(50, 20)), 200, 100);
  ExpectAt(WorldTransform(half).map(QPointF(0, 0)), 175, 90);

  // The drawings' own 2π: a quarter turn is not exactly one.
  const QTransform quarter = WorldTransform(turned);
  EXPECT_EQ(quarter.m11(), static_cast<float>(std::cos(90 * 6.2831854 / 360)));
}

TEST(WorldTransform, DrawsTheTestPieceWhereItLands) {
  TestApp();
  QSvgRenderer piece(QString(VT_DATA_DIR) + "/PackInst/Drawings/Piece100x40.svg");
  ASSERT_TRUE(piece.isValid());
  QImage canvas(400, 200, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    TTransformPar turned = Piece(50, 20);
    turned.SelfAngle = 90;
    WorkWorldTransForm(piece, turned, painter);
  }
  KeepScreenshot(canvas, "MotorWizard_TransformedPiece");
  // Turned upright about (200, 100): 40 wide and 100 high, its red mark at the bottom left.
  EXPECT_EQ(canvas.pixelColor(200, 100), QColor("#2050c0"));
  EXPECT_EQ(canvas.pixelColor(200, 60), QColor("#2050c0"));
  EXPECT_EQ(canvas.pixelColor(240, 100), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(185, 145), QColor("#e02020"));
  EXPECT_EQ(canvas.pixelColor(215, 55), QColor("#2050c0"));
}

}  // namespace
