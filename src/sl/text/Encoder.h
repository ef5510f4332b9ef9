// TSLStreamEncoder: writes an SL value as one line of SL text, tokens separated by
// single blanks. A composite met a second time in the same value (shared, or containing
// itself) is written as "@" and the number of its first occurrence, which is the number
// the decoder gives it on reading. The process has one, owned by the storage manager.
#pragma once

#include <string_view>
#include <vector>

#include "sl/values/Composite.h"

namespace vt {

class TSLStreamEncoder : public TSLObject {
 public:
  explicit TSLStreamEncoder(bool AutoRelease);
  const char* ClassName() const override { return "TSLStreamEncoder"; }

  // Writes Obj to Stream, which must be open for writing. On an error, what was
  // written before it stays in the stream.
  void WriteObject(TSLCharStream* Stream, TSLObject* Obj);

  // Token writers; each writes its token and one blank.
  void EncodeLongint(std::int64_t Value);
  // Fixed point with 1 to 15 decimals; nonzero values below 1e-5 and values from 1e17
  // on in the general form. NaN and infinities have no SL text and are refused.
  void EncodeDouble(double Value);
  // As Windows-1252 ('?' for what the code page lacks), with its escapes.
  void EncodeString(std::u16string_view Value);
  void EncodeBoolean(bool Value);
  // Names as Windows-1252; checked as they will stand in the text.
  void EncodeIdent(std::string_view Name, bool Executable);
  void EncodeIdent(std::u16string_view Name, bool Executable);
  void EncodePointer(int Index);
  void EncodeBeginOfComposite(char CompType, const AnsiString& Ident);
  void EncodeEndOfComposite();

  void EncodeObject(TSLObject* Obj);
  void EncodeComposite(TSLComposite* Composite);
  // The elements of Composite, without its brackets.
  void EncodeContent(TSLComposite* Composite);
  // Raises "<class>.CheckIdent: illegal ident '<Ident>'" unless Ident is an identifier
  // (segments separated by "." or ":"; a separator at the end passes).
  void CheckIdent(std::string_view Ident) const;

 private:
  class TStreamEncoderInterface final : public TEncoderInterface {
   public:
    explicit TStreamEncoderInterface(TSLStreamEncoder* Encoder) : FStreamEncoder(Encoder) {}
    void EncodeLongint(std::int64_t Value) override { FStreamEncoder->EncodeLongint(Value); }
    void EncodeDouble(double Value) override { FStreamEncoder->EncodeDouble(Value); }
    void EncodeString(std::u16string_view Value) override { FStreamEncoder->EncodeString(Value); }
    void EncodeBoolean(bool Value) override { FStreamEncoder->EncodeBoolean(Value); }
    void EncodeIdent(std::string_view Name, bool Executable) override {
      FStreamEncoder->EncodeIdent(Name, Executable);
    }
    void EncodeIdent(std::u16string_view Name, bool Executable) override {
      FStreamEncoder->EncodeIdent(Name, Executable);
    }
    void EncodeObject(TSLObject* Obj) override { FStreamEncoder->EncodeObject(Obj); }

   private:
    TSLStreamEncoder* FStreamEncoder;
  };

  // Where the next Count bytes of output go: the chunk is handed on first when it
  // lacks the room (and grows for a token longer than a chunk).
  char* Room(std::size_t Count) {
    if (static_cast<std::size_t>(FChunk.data() + FChunk.size() - FOut) < Count) MakeRoom(Count);
    return FOut;
  }
  void MakeRoom(std::size_t Count);
  // EncodeObject for an element of a collection walked here.
  [[gnu::always_inline]] inline void EncodeValue(TSLObject* Obj);
  // A dictionary's entry: its name and its value.
  [[gnu::always_inline]] inline void EncodeEntry(std::u16string_view Name, TSLObject* Value);
  // The token ends at End; its blank follows.
  void EndToken(char* End) {
    *End = ' ';
    FOut = End + 1;
  }
  // Name in the output as Windows-1252 at Out, checked; the end of what was written.
  template <class Char>
  char* WriteName(char* Out, std::basic_string_view<Char> Name) const;
  template <class Char>
  void WriteIdent(std::basic_string_view<Char> Name, bool Executable);
  void Flush();

  // The composites written so far by number; entry 0 stands for nil. Not retained:
  // they all belong to the value being written.
  std::vector<TSLComposite*> CompList;
  TStreamEncoderInterface EncoderInterface{this};
  TSLCharStream* CurrentStream = nullptr;
  // Output not yet handed to the stream: FChunk up to FOut, written in place, token by
  // token.
  AnsiString FChunk;
  char* FOut = nullptr;
  int FDepth = 0;
};

}  // namespace vt
