// The script class "TalkInterface": single drive requests through the talk interface of
// one device. Each request method sends its telegram and makes the script wait (pattern
// A) until the answer is in; the getters then read the status, the data word, the
// address and the answer bytes the interface kept.
#pragma once

#include <cstdint>
#include <memory>

#include "comm/client/TalkInterface.h"
#include "scripting/ScriptObject.h"
#include "sl/SLLimits.h"
#include "sl/interpreter/NativeScriptClass.h"

namespace vt {

class TTalkScriptObject : public TScriptObject {
 public:
  // Answers of the interface continue the waiting script from now on.
  explicit TTalkScriptObject(std::unique_ptr<TTalkInterface> Interface);
  // The interface goes back to its factory; an answer still on its way reaches no one.
  ~TTalkScriptObject() override;

  TTalkInterface& Interface() const { return *FInterface; }
  // Pattern A: on the first run pops the arguments and sends (Send), then waits for the
  // answer without a time-out of its own; a run after the wait does nothing.
  template <class TSend>
  void Request(TContextInterface* Ci, TSend Send) {
    if (GetUserValue(Ci) != 0) return;
    FOperation = Waiter().Arm();
    Send(*FInterface, Ci);
    Waiter().WaitAndGoOn(Ci, kNoTimeout);
  }
  // The data word, or "TTalkScriptClass.GetData: Talk error: N occurs!" after a failure.
  std::int32_t Data() const;

 private:
  std::unique_ptr<TTalkInterface> FInterface;
  std::uint64_t FOperation = 0;
};

class TTalkScriptClass : public TNativeScriptClass<TTalkScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
  // Pops the device name; the factory's errors for an unknown device or another talk
  // service class leave no object.
  std::unique_ptr<TTalkScriptObject> NewObject(TContextInterface* Context) override;
};

// A script integer as the 32-bit value the drive link takes: its low 32 bits.
std::int32_t PopInt32(TContextInterface* Ci);

}  // namespace vt
