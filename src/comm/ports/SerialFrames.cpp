// Serial frames and their assembler; see SerialFrames.h.
#include "comm/ports/SerialFrames.h"

#include <algorithm>
#include <utility>

#include "comm/CommLimits.h"

namespace vt {

// Builds serial frames and takes a received byte stream apart again with a state machine whose
// state lasts between reads, so a frame may arrive in pieces. Receive calls Take until the bytes
// are used up, and Take calls Complete at the last payload byte. Complete either hands the payload
// to OnFrame or leaves the bytes in FReplay, which Receive then searches again before the rest.
std::uint8_t Checksum(std::string_view Msg) {
  std::uint8_t sum = 0;
  for (char c : Msg) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
  return sum;
}

// Payload 01 02 becomes A5 02 03 01 02. The length is cut to one byte, so a caller must refuse
// more than 255 bytes beforehand: 256 would be announced as 0.
std::string RsFrame(std::string_view Payload) {
  std::string frame;
  frame.reserve(RsFrameHeaderSize + Payload.size());
  frame += static_cast<char>(RsFrameStart);
  frame += static_cast<char>(Payload.size());
  frame += static_cast<char>(Checksum(Payload));
  frame += Payload;
  return frame;
}

void TRsFrameAssembler::Receive(std::string_view Data, std::int64_t Now, std::int64_t ArrivedAfter) {
  if (Data.empty()) return;
  if (RxState != stWaitForHeader1 && std::min(Now, ArrivedAfter) - FLastByte > RsFrameGap) Reset();
  FLastByte = Now;
  std::string replayed;  // a failed frame's bytes after its start byte, then the rest
  while (!Data.empty()) {
    Data.remove_prefix(Take(Data));
    if (FReplay.empty()) continue;
    // Data may still point into replayed, so the new text is built apart and swapped in before
    // Data moves to it. Each failed frame loses at least its start byte, so the loop ends.
    std::string next = std::exchange(FReplay, {});
    next.append(Data);
    replayed.swap(next);
    Data = replayed;
  }
}

std::size_t TRsFrameAssembler::Take(std::string_view Data) {
  const auto byte = static_cast<std::uint8_t>(Data[0]);
  switch (RxState) {
    case stWaitForHeader1:
      if (byte == RsFrameStart) RxState = stWaitForHeader2;
      return 1;
    case stWaitForHeader2:
      RxDataSize = byte;
      RxState = stWaitForHeader3;
      return 1;
    case stWaitForHeader3:
      RxCheckSum = byte;
      RxBuffer.clear();
      RxState = stWaitForTalkFrame;
      if (RxDataSize == 0) Complete();
      return 1;
    case stWaitForTalkFrame: {
      // At least 1, because a frame of length 0 was completed at its header; Receive thus advances
      // on every call.
      const std::size_t n = std::min<std::size_t>(Data.size(), RxDataSize - RxBuffer.size());
      RxBuffer.append(Data.substr(0, n));
      if (RxBuffer.size() == RxDataSize) Complete();
      return n;
    }
  }
  return 1;
}

// Bytes A5 01 A5 01 07 07 show the second search: the first frame has length 1, sum A5 and payload
// 01, which fails. 01 A5 01 goes back in front of 07 07, and A5 01 07 07 is then found as a good
// frame.
void TRsFrameAssembler::Complete() {
  const std::uint8_t computed = Checksum(RxBuffer);
  // The state is reset first: a handler may look at it.
  std::string payload;
  payload.swap(RxBuffer);
  RxState = stWaitForHeader1;
  if (computed == RxCheckSum) {
    if (OnFrame) OnFrame(payload);
    return;
  }
  // Perhaps the start byte was a stray one and the frame begins later: the search goes
  // on at the byte after it.
  FReplay = {static_cast<char>(RxDataSize), static_cast<char>(RxCheckSum)};
  FReplay += payload;
  if (OnChecksumError) OnChecksumError(RxCheckSum, computed);
}

std::uint8_t TRsFrameAssembler::NextSize() const {
  switch (RxState) {
    case stWaitForHeader1:
      return RsFrameHeaderSize;
    case stWaitForHeader2:
      return RsFrameHeaderSize - 1;
    case stWaitForHeader3:
      return 1;
    case stWaitForTalkFrame:
      break;
  }
  return static_cast<std::uint8_t>(RxDataSize - RxBuffer.size());
}

void TRsFrameAssembler::Reset() {
  RxState = stWaitForHeader1;
  RxBuffer.clear();
  FReplay.clear();
}

}  // namespace vt
