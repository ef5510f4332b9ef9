// A report list that tells the dragging of its column dividers as three events: the press
// on a divider, each step of the drag and the release, with the column (found by its
// caption) and its width. Qt resizes the column live meanwhile.
//
// Threads: the GUI thread only.
#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <functional>

namespace vt {

class TExpListView;

using TLVColumnResizeEvent = std::function<void(TExpListView* Sender, std::int32_t Column, std::int32_t Width)>;

class TExpListView : public QTreeWidget {
 public:
  explicit TExpListView(QWidget* Parent = nullptr);

  TLVColumnResizeEvent OnBeginColumnResize;
  TLVColumnResizeEvent OnEndColumnResize;
  TLVColumnResizeEvent OnColumnResize;

  // The list column of a header section; -1 for none.
  int FindColumnIndex(int Section) const;

 protected:
  virtual void DoBeginColumnResize(std::int32_t Column, std::int32_t Width);
  virtual void DoEndColumnResize(std::int32_t Column, std::int32_t Width);
  virtual void DoColumnResize(std::int32_t Column, std::int32_t Width);

 private:
  class THeader;
  friend class THeader;
  // The section a divider press resizes, -1 while none is dragged.
  int FTracked = -1;
};

}  // namespace vt
