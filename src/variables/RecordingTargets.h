// "OsciService": the recordings a variable can be handed to from the variable list, each
// with its channels. The oscilloscope service answers it; a device without one offers none.
//
// Threads: the GUI thread only.
#pragma once

#include <string>
#include <vector>

namespace vt {

class TVarItem;

class TRecordingTargets {
 public:
  struct TRecordingChannels {
    std::string Name;
    // The caption of each channel's variable, in channel order.
    std::vector<std::string> VarCaptions;
  };

  virtual ~TRecordingTargets() = default;
  virtual std::vector<TRecordingChannels> RecordingChannels() const = 0;
  // Switches channel Channel of the recording named Recording on, sampling Var; nothing
  // when the recording is gone.
  virtual void PutOnChannel(const std::string& Recording, int Channel, const TVarItem& Var) = 0;
};

}  // namespace vt
