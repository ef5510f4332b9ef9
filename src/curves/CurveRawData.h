// A curve in a raw-data file: its block of tagged lines holds the curve's 70-byte info
// block and its setpoints as the drive stores them, as 32-bit words in hexadecimal
// ("02030046h") or decimal; the reader takes the hexadecimal form.
//
// GUI thread only (the curves' model entries).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/TextConversion.h"

namespace vt {

class TAtomicFile;
class TCurve;
class TDeviceService;

// The info block as the drive keeps it: 70 bytes, little-endian, the name's first 22
// characters.
std::string CurveInfoBytes(const TCurve& Curve);
// The setpoints, each in "DataTypeSize" bytes, little-endian.
std::string CurveDataBytes(const TCurve& Curve);
// Appends the word lines of a byte block: (n - 1) div 4 + 1 words, so an empty block
// gives one; eight hexadecimal digits and "h", or the word in decimal.
void WriteWordLines(TAtomicFile& File, const std::string& Bytes, bool Hex);
// Appends the curve's block to the file being written (CR LF, 8-bit text); Download
// names the list the curve is written from.
void WriteCurveRawData(const TCurve& Curve, TAtomicFile& File, bool Hex, bool Download);

// The curves of a file's lines, each of its list; Found when the file holds a curve
// block at all.
struct TCurveBlocks {
  bool Found = false;
  std::vector<std::unique_ptr<TCurve>> Help, Download;
};
// Unknown lines are skipped, but a curve block is taken whole or the whole file is
// refused (raises, naming the block): a block must say "@CurveType,Help" or
// "@CurveType,Download" and reach its "@EndObject" through "@EndInfo" and "@EndData", its
// info part hold 18 words and its data part exactly the words of "NoOfSetPoints"
// setpoints of "DataTypeSize" bytes (as "@DataBlockByteSize," says too), each word
// exactly eight hexadecimal digits and "h" (the decimal form is not read); a curve
// block's line outside a block refuses the file too. The setpoints are decoded by
// "DataTypeSize" (sign-extended). The curves belong to Owner.
TCurveBlocks ReadCurveBlocks(const std::vector<AnsiString>& Lines, TDeviceService* Owner);

class TCurveBlockReader;
// The same read a line at a time, so that a long file can be read in slices between
// other work: Take each line in order, then Finish.
class TCurveBlockStream {
 public:
  explicit TCurveBlockStream(TDeviceService* Owner);
  ~TCurveBlockStream();
  TCurveBlockStream(const TCurveBlockStream&) = delete;
  TCurveBlockStream& operator=(const TCurveBlockStream&) = delete;
  void Take(const AnsiString& Line);
  TCurveBlocks Finish();

 private:
  std::unique_ptr<TCurveBlockReader> FReader;
};

}  // namespace vt
