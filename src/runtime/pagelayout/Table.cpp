// See Table.h.
#include "runtime/pagelayout/Table.h"

#include <algorithm>

namespace vt {

// Lays cells straight into the parent's items and finds them again by arithmetic, not by stored
// pointers. The constructor notes where the table starts, NextCell appends cells and closes each
// full row with a line break, and Finish appends the table itself so that Execute can level the
// row heights. Each full row thus takes ColCount() + 1 consecutive items from FStartIndex.
TPLTable::TPLTable(TPLTextBox* Parent, int AColCount, int AColWidth)
    : FStartIndex(Parent->FItems->GetCount()), FCollection(Parent->FItems.get()) {
  // Every cell's column is its number modulo the column count.
  if (AColCount < 1) throw EPLError("TPLTable.Create: a table needs at least one column");
  FCols.assign(AColCount, AColWidth);
}

TPLBorder* TPLTable::GetDefaultBorder() {
  if (!FDefaultBorder) FDefaultBorder.Assign(new TPLBorder);
  return FDefaultBorder.get();
}

TPLTextBox* TPLTable::NextCell() {
  auto* cell = new TPLTextBox(0, 0, FCols[FCellCount % ColCount()], 0);
  cell->FAutoHeight = true;
  cell->SetBorder(FDefaultBorder.get());
  cell->FFontIndex = FFontIndex;
  FCollection->Add(cell);
  FCurrentCell = cell;
  if (++FCellCount % ColCount() == 0) {
    FCollection->Add(new TPLLineBreak);
    ++FRowCount;
  }
  return cell;
}

void TPLTable::CompleteRow() {
  while (FCellCount % ColCount() != 0) NextCell();
}

TPLTextBox* TPLTable::NextLine() {
  // A table without cells gets an empty first row here; CompleteRow alone would add nothing, as a
  // count of 0 already passes for a full row.
  if (FCellCount == 0) NextCell();
  CompleteRow();
  return NextCell();
}

void TPLTable::AddEmptyLine() {
  NextLine();
  while (FCellCount % ColCount() != 0) NextCell()->AddWord(" ");
  NextCell();
}

void TPLTable::Finish() {
  CompleteRow();
  FCollection->Add(this);
}

void TPLTable::Execute(TGraphicAction Action, TPLContext&) {
  if (Action != gaRender) return;
  const int cols = ColCount();
  const auto cell = [&](int Row, int Col) -> TPLClipBox* {
    // With 3 columns and a start of 5, row 2, column 1 is item 5 + 2 * 4 + 1 = 14; the extra item
    // per row is its line break.
    const int index = FStartIndex + Row * (cols + 1) + Col;
    // A parent changed while the table was filled: the cell is not there.
    return index < FCollection->GetCount() ? AsClipBox(FCollection->Item(index)) : nullptr;
  };
  for (int r = 0; r < FRowCount; ++r) {
    for (int c = 0; c < cols; ++c) FCollection->Prefetch(FStartIndex + (r + 4) * (cols + 1) + c);
    int height = FRowHeight;
    for (int c = 0; c < cols; ++c)
      if (const TPLClipBox* box = cell(r, c)) height = std::max(height, box->FHeight);
    for (int c = 0; c < cols; ++c)
      if (TPLClipBox* box = cell(r, c)) box->FHeight = height;
  }
}

}  // namespace vt
