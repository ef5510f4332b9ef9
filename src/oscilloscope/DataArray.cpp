// The data array; see DataArray.h. Columns and rows share one walk each (TAxis), so the
// column and row operations differ only in the axis they name.
#include "oscilloscope/DataArray.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "oscilloscope/OscilloscopeLimits.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

namespace {

const char* const kFormatError = "file format error";

// One line of the text form, without its line end and cut to the longest line read;
// false at the end of the text.
bool ReadLine(std::istream& In, std::string& Line) {
  if (!std::getline(In, Line)) return false;
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  if (Line.size() > kDataArrayLineLength) Line.resize(kDataArrayLineLength);
  return true;
}

// The bytes between the read position and the end; none when the stream cannot tell.
std::int64_t RemainingBytes(std::istream& In) {
  const std::istream::pos_type at = In.tellg();
  if (at == std::istream::pos_type(-1)) return 0;
  In.seekg(0, std::ios::end);
  const std::istream::pos_type end = In.tellg();
  In.clear();
  In.seekg(at);
  return end == std::istream::pos_type(-1) ? 0 : static_cast<std::int64_t>(end - at);
}

// A number as the text form writes it: decimal digits, a minus in front perhaps, nothing
// else. The platform's conversion would take a blank in front or an "x" for hex, and
// read a damaged line as another number.
std::int64_t ReadNumber(std::istream& In) {
  std::string line;
  if (!ReadLine(In, line)) throw EDataArray(kFormatError);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (line.empty() || error != std::errc() || end != line.data() + line.size())
    throw EConvertError(Format("'%s' is not a valid integer value", line));
  return value;
}

// After the last element only blank lines may follow: more means lines the counts do not name.
void ExpectEnd(std::istream& In) {
  std::string line;
  while (ReadLine(In, line))
    if (!line.empty()) throw EDataArray(kFormatError);
}

}  // namespace

TDataArray::TDataArray() : FBlock(kDataArrayBlockBytes / sizeof(std::int64_t)) {}

void TDataArray::CheckCol(std::int32_t ACol, bool AllowEnd) const {
  if (ACol < 0 || ACol > FColCount || (ACol == FColCount && !AllowEnd)) throw EDataArray("col index out of bounds");
}

void TDataArray::CheckRow(std::int32_t ARow, bool AllowEnd) const {
  if (ARow < 0 || ARow > FRowCount || (ARow == FRowCount && !AllowEnd)) throw EDataArray("row index out of bounds");
}

void TDataArray::Resize(std::int32_t Cols, std::int32_t Rows) {
  const std::int64_t elements = std::int64_t{Cols} * Rows;
  if (elements > kDataArrayMaxElements) throw EDataArray("data array too large");
  const std::size_t wanted =
      static_cast<std::size_t>((elements * 8 / kDataArrayBlockBytes + 1) * kDataArrayBlockBytes / 8);
  std::vector<std::int64_t> block(wanted);
  const std::int32_t keepCols = std::min(Cols, FColCount);
  const std::int32_t keepRows = std::min(Rows, FRowCount);
  for (std::int32_t r = 0; r < keepRows; ++r)
    for (std::int32_t c = 0; c < keepCols; ++c)
      block[static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * static_cast<std::size_t>(Cols)] = At(c, r);
  FBlock = std::move(block);
  FColCount = Cols;
  FRowCount = Rows;
}

std::int32_t TDataArray::Count(TAxis Axis) const { return Axis == TAxis::Col ? FColCount : FRowCount; }

std::int32_t TDataArray::Across(TAxis Axis) const { return Axis == TAxis::Col ? FRowCount : FColCount; }

void TDataArray::Check(TAxis Axis, std::int32_t Line, bool AllowEnd) const {
  if (Axis == TAxis::Col)
    CheckCol(Line, AllowEnd);
  else
    CheckRow(Line, AllowEnd);
}

std::int64_t& TDataArray::Element(TAxis Axis, std::int32_t Line, std::int32_t K) {
  return Axis == TAxis::Col ? At(Line, K) : At(K, Line);
}

void TDataArray::ResizeAlong(TAxis Axis, std::int32_t Lines) {
  if (Axis == TAxis::Col)
    Resize(Lines, FRowCount);
  else
    Resize(FColCount, Lines);
}

void TDataArray::Insert(TAxis Axis, std::int32_t Line) {
  Check(Axis, Line, true);
  ResizeAlong(Axis, Count(Axis) + 1);
  for (std::int32_t l = Count(Axis) - 1; l > Line; --l) CopyLine(Axis, l - 1, l);
  Fill(Axis, Line, 0);
}

void TDataArray::Delete(TAxis Axis, std::int32_t Line) {
  Check(Axis, Line, false);
  for (std::int32_t l = Line; l + 1 < Count(Axis); ++l) CopyLine(Axis, l + 1, l);
  ResizeAlong(Axis, Count(Axis) - 1);
}

void TDataArray::Move(TAxis Axis, std::int32_t From, std::int32_t To) {
  Check(Axis, From, false);
  Check(Axis, To, true);
  // The copy goes in before To, or after it when the line moves up; a target at the end
  // fails in the insertion and changes nothing.
  const bool up = To >= From;
  Insert(Axis, up ? To + 1 : To);
  const std::int32_t source = up ? From : From + 1;
  CopyLine(Axis, source, up ? To + 1 : To);
  Delete(Axis, source);
}

void TDataArray::CopyLine(TAxis Axis, std::int32_t From, std::int32_t To) {
  for (std::int32_t k = 0; k < Across(Axis); ++k) Element(Axis, To, k) = Element(Axis, From, k);
}

void TDataArray::Fill(TAxis Axis, std::int32_t Line, std::int64_t Value) {
  for (std::int32_t k = 0; k < Across(Axis); ++k) Element(Axis, Line, k) = Value;
}

void TDataArray::SetCount(TAxis Axis, std::int32_t Value) {
  if (Value < 0) throw EDataArray(Axis == TAxis::Col ? "ColCount parameter negativ" : "RowCount parameter negativ");
  // New lines at the end are 0, as the block's new elements are.
  ResizeAlong(Axis, Value);
}

void TDataArray::InsertCol(std::int32_t ACol) { Insert(TAxis::Col, ACol); }
void TDataArray::InsertRow(std::int32_t ARow) { Insert(TAxis::Row, ARow); }
void TDataArray::DeleteCol(std::int32_t ACol) { Delete(TAxis::Col, ACol); }
void TDataArray::DeleteRow(std::int32_t ARow) { Delete(TAxis::Row, ARow); }
void TDataArray::MoveCol(std::int32_t FromCol, std::int32_t ToCol) { Move(TAxis::Col, FromCol, ToCol); }
void TDataArray::MoveRow(std::int32_t FromRow, std::int32_t ToRow) { Move(TAxis::Row, FromRow, ToRow); }

void TDataArray::CopyCol(std::int32_t FromCol, std::int32_t ToCol) {
  CheckCol(FromCol, false);
  CheckCol(ToCol, false);
  CopyLine(TAxis::Col, FromCol, ToCol);
}

void TDataArray::CopyRow(std::int32_t FromRow, std::int32_t ToRow) {
  CheckRow(FromRow, false);
  CheckRow(ToRow, false);
  CopyLine(TAxis::Row, FromRow, ToRow);
}

void TDataArray::SetCol(std::int32_t ACol, std::int64_t Value) {
  CheckCol(ACol, false);
  Fill(TAxis::Col, ACol, Value);
}

void TDataArray::SetRow(std::int32_t ARow, std::int64_t Value) {
  CheckRow(ARow, false);
  Fill(TAxis::Row, ARow, Value);
}

void TDataArray::SetAll(std::int64_t Value) { std::fill_n(FBlock.begin(), Index(0, FRowCount), Value); }

void TDataArray::SetSpecial() {
  for (std::size_t i = 0; i < Index(0, FRowCount); ++i) FBlock[i] = static_cast<std::int64_t>(i);
}

std::int64_t TDataArray::GetValue(std::int32_t Col, std::int32_t Row) const {
  CheckCol(Col, false);
  CheckRow(Row, false);
  return FBlock[Index(Col, Row)];
}

const std::int64_t* TDataArray::RowValues(std::int32_t Col, std::int32_t Row, std::int32_t Count) const {
  CheckCol(Col, Count <= 0);
  if (Count > 0) CheckCol(Col + Count - 1, false);
  CheckRow(Row, false);
  return FBlock.data() + Index(Col, Row);
}

void TDataArray::SetValue(std::int32_t Col, std::int32_t Row, std::int64_t Value) {
  CheckCol(Col, false);
  CheckRow(Row, false);
  At(Col, Row) = Value;
}

void TDataArray::SetColCount(std::int32_t Value) { SetCount(TAxis::Col, Value); }
void TDataArray::SetRowCount(std::int32_t Value) { SetCount(TAxis::Row, Value); }

void TDataArray::SaveToFile(std::ostream& Out) const {
  Out << "TDataArray\r\n1\r\n" << FColCount << "\r\n" << FRowCount << "\r\n";
  for (std::size_t i = 0; i < Index(0, FRowCount); ++i) Out << FBlock[i] << "\r\n";
}

void TDataArray::LoadFromFile(std::istream& In) {
  std::string line;
  if (!ReadLine(In, line) || line != "TDataArray") throw EDataArray(kFormatError);
  if (!ReadLine(In, line) || line != "1") return;
  const std::int64_t cols = ReadNumber(In);
  const std::int64_t rows = ReadNumber(In);
  // Counts the rest of the text cannot hold are refused before anything is taken: each
  // element takes a digit and a line end, the last one perhaps only its digit. A count
  // beyond 32 bits is refused before it is narrowed: it would wrap to another one.
  const std::int64_t fit = std::min(kDataArrayMaxElements, (RemainingBytes(In) + 1) / 2);
  const auto counts = [](std::int64_t Count) { return Count >= 0 && Count <= INT32_MAX; };
  if (!counts(cols) || !counts(rows) || (rows > 0 && cols > fit / rows)) throw EDataArray(kFormatError);
  TDataArray loaded;
  loaded.Resize(static_cast<std::int32_t>(cols), static_cast<std::int32_t>(rows));
  for (std::size_t i = 0; i < loaded.Index(0, loaded.FRowCount); ++i) loaded.FBlock[i] = ReadNumber(In);
  ExpectEnd(In);
  *this = std::move(loaded);
}

}  // namespace vt
