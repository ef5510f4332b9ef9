// Message text coding; see MessageCoding.h.
#include "runtime/messages/MessageCoding.h"

#include "platform/Exceptions.h"

namespace vt {

namespace {

// Writes and reads a message as one run of text that only these two bytes divide. The writer
// appends straight to the attached message; the reader moves one cursor forward over its buffer,
// so nothing is read twice until SetItem starts again. GetCommand has to come first: at position 0
// the parameter calls return nothing.
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t Cr = 0x0D;

}  // namespace

void TMessageWriter::CreateMessage() { FMessage = TMxMessage::Create(); }

void TMessageWriter::SetItem(TMxMessage* Msg) {
  FMessage = Msg;
  if (FMessage) FMessage->Clear();
}

void TMessageWriter::Append(std::string_view Data) { FMessage->Append(Data); }

void TMessageWriter::PutCommand(std::string_view Data) {
  if (Data.empty()) throw Exception("PutCommand: Empty Data");
  // "A", its parameter "1", then "B" give A TAB 1 CR B, five bytes.
  if (FMessage->GetSize() > 0) FMessage->AddByte(Cr);
  Append(Data);
}

void TMessageWriter::PutParameter(std::string_view Data) {
  if (Data.empty()) throw Exception("TMessageWriter.PutParameter: Empty Data");
  if (FMessage->GetSize() == 0) throw Exception("TMessageWriter.PutParameter: need a PutCommand first");
  FMessage->AddByte(Tab);
  Append(Data);
}

void TMessageWriter::PutParameters(std::string_view Coded) {
  if (FMessage->GetSize() == 0) throw Exception("TMessageWriter.PutParameter: need a PutCommand first");
  Append(Coded);
}

void TMessageReader::SetItem(TMxMessage* Msg) {
  FMessage = Msg;
  BufferPointer.AssignBuffer(Msg ? &Msg->Buffer() : nullptr);
}

AnsiString TMessageReader::GetCommand() {
  if (BufferPointer.EndOfBuffer()) return {};
  // At position 0 there is no command to pass over. With "AB TAB x CR CD" the second call starts
  // at 2, finds the CR at 4 and reads from 5.
  if (BufferPointer.Position() != 0) {
    while (!BufferPointer.EndOfBuffer() && BufferPointer.GetByte() != Cr) BufferPointer.Increment();
    if (BufferPointer.EndOfBuffer()) return {};
    BufferPointer.Increment();
  }
  return GetData();
}

AnsiString TMessageReader::GetParameter() {
  if (BufferPointer.EndOfBuffer() || BufferPointer.Position() == 0 || BufferPointer.GetByte() != Tab) return {};
  BufferPointer.Increment();
  return GetData();
}

void TMessageReader::GetParameters(std::uint32_t Max, const std::function<void(std::string_view)>& Each) {
  std::string parameter;
  for (std::uint32_t i = 0; i < Max; ++i) {
    if (BufferPointer.EndOfBuffer() || BufferPointer.Position() == 0 || BufferPointer.GetByte() != Tab) return;
    BufferPointer.Increment();
    BufferPointer.TakeUntil(Tab, Cr, parameter);
    // The TAB before the empty parameter is already consumed here.
    if (parameter.empty()) return;
    Each(parameter);
  }
}

AnsiString TMessageReader::GetData() { return BufferPointer.TakeUntil(Tab, Cr); }

void TMessageReader::DestroyMessage() {
  // Detaching also resets the cursor, which would otherwise still point into the pooled message's
  // buffer.
  TMxMessage::Free(FMessage);
  SetItem(nullptr);
}

}  // namespace vt
