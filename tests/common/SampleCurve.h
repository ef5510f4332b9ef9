// The curve the curve tests put into a service: a position curve of 4-byte setpoints
// with its ID, name and setpoints.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "curves/Curve.h"
#include "curves/CurveService.h"

namespace vt::test {

// Count setpoints, the i-th Value(i), of a curve of Service's device.
inline std::unique_ptr<TCurve> SampleCurve(TCurveService& Service, std::int32_t ID, const std::string& Name, int Count,
                                           const std::function<std::int32_t(int)>& Value) {
  auto curve = std::make_unique<TCurve>();
  curve->SetCurveSrv(&Service);
  curve->SetDataOffset(70);
  curve->SetObjType(0x0103);
  curve->SetDataTypeSize(4);
  curve->SetXDimUUID(2);
  curve->SetYDimUUID(5);
  curve->SetWizardType(0x0101);
  curve->SetID(ID);
  curve->SetCurveName(Name);
  for (int i = 0; i < Count; ++i) curve->AddNewIntData(Value(i));
  curve->SetNoOfSetPoints(Count);
  return curve;
}

}  // namespace vt::test
