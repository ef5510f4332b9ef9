// The measurement move's variables on a device's variable service: one batch per read
// or write, found by device UPID.
#pragma once

#include "tuning/MeasurementMove.h"

namespace vt {

class TVarItem;
class TVariableService;

class TServiceMoveVariables : public TMoveVariables {
 public:
  explicit TServiceMoveVariables(TVariableService& Service) : FService(Service) {}

  // Raise when the variable is missing; a refused text raises before the batch opens.
  void Read(std::int32_t UPID) override;
  void Write(std::int32_t UPID, const AnsiString& Text) override;
  // Raises when the transfer failed (the value is not valid).
  AnsiString ValueStr(std::int32_t UPID) const override;
  // The variable's request has been carried out (or none was made).
  bool Served(std::int32_t UPID) const;

 private:
  TVarItem* Find(std::int32_t UPID) const;
  TVariableService& FService;
};

}  // namespace vt
