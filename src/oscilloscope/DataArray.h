// TDataArray: a growable two-dimensional array of signed 64-bit integers, row by row in
// one block that grows and shrinks in 1 KiB steps, with a line-oriented text form. It
// holds the raw samples of an oscilloscope channel. GUI thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "platform/Exceptions.h"

namespace vt {

class EDataArray : public Exception {
  using Exception::Exception;
};

class TDataArray {
 public:
  TDataArray();

  void InsertCol(std::int32_t ACol);
  void InsertRow(std::int32_t ARow);
  void DeleteCol(std::int32_t ACol);
  void DeleteRow(std::int32_t ARow);
  // The moved column (row) ends at index To; the others keep their order.
  void MoveCol(std::int32_t FromCol, std::int32_t ToCol);
  void MoveRow(std::int32_t FromRow, std::int32_t ToRow);
  void CopyCol(std::int32_t FromCol, std::int32_t ToCol);
  void CopyRow(std::int32_t FromRow, std::int32_t ToRow);
  void SetCol(std::int32_t ACol, std::int64_t Value);
  void SetRow(std::int32_t ARow, std::int64_t Value);
  void SetAll(std::int64_t Value);
  void SetSpecial();  // element i (row by row) becomes i
  std::int64_t GetValue(std::int32_t Col, std::int32_t Row) const;
  // Count elements of a row from column Col on, which lie side by side.
  const std::int64_t* RowValues(std::int32_t Col, std::int32_t Row, std::int32_t Count) const;
  void SetValue(std::int32_t Col, std::int32_t Row, std::int64_t Value);

  std::int32_t ColCount() const { return FColCount; }
  std::int32_t RowCount() const { return FRowCount; }
  // Grow or shrink at the end; new elements are 0.
  void SetColCount(std::int32_t Value);
  void SetRowCount(std::int32_t Value);
  std::int32_t MemSize() const { return static_cast<std::int32_t>(FBlock.size() * sizeof(std::int64_t)); }

  // "TDataArray", "1", the counts, then one element a line, CR LF each.
  void SaveToFile(std::ostream& Out) const;
  // Another format version leaves the array as it is; a bad header, count or early end
  // raises "file format error" and leaves it too, as do counts of more elements than the
  // rest of the text holds lines (a stream that cannot tell its size holds none) and lines
  // after the last element. An element that is not a decimal number raises the
  // conversion error.
  void LoadFromFile(std::istream& In);

 private:
  // A column or a row: the line of the operations that both have.
  enum class TAxis { Col, Row };

  std::int32_t Count(TAxis Axis) const;   // lines along Axis
  std::int32_t Across(TAxis Axis) const;  // elements in one line
  void Check(TAxis Axis, std::int32_t Line, bool AllowEnd) const;
  std::int64_t& Element(TAxis Axis, std::int32_t Line, std::int32_t K);
  void ResizeAlong(TAxis Axis, std::int32_t Lines);
  void Insert(TAxis Axis, std::int32_t Line);
  void Delete(TAxis Axis, std::int32_t Line);
  void Move(TAxis Axis, std::int32_t From, std::int32_t To);
  void CopyLine(TAxis Axis, std::int32_t From, std::int32_t To);
  void Fill(TAxis Axis, std::int32_t Line, std::int64_t Value);
  void SetCount(TAxis Axis, std::int32_t Value);
  void CheckCol(std::int32_t ACol, bool AllowEnd) const;
  void CheckRow(std::int32_t ARow, bool AllowEnd) const;
  // Takes the new dimensions, keeping each element at its column and row.
  void Resize(std::int32_t Cols, std::int32_t Rows);
  std::int64_t& At(std::int32_t Col, std::int32_t Row) { return FBlock[Index(Col, Row)]; }
  std::size_t Index(std::int32_t Col, std::int32_t Row) const {
    return static_cast<std::size_t>(Col) + static_cast<std::size_t>(Row) * static_cast<std::size_t>(FColCount);
  }

  std::vector<std::int64_t> FBlock;  // MemSize bytes; the first ColCount × RowCount are used
  std::int32_t FColCount = 0;
  std::int32_t FRowCount = 0;
};

}  // namespace vt
