// The report list with divider events; see ExpListView.h.
#include "variables/forms/ExpListView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

namespace vt {

// Finds the divider under a press itself: Qt tells a drag only by its steps.
class TExpListView::THeader : public QHeaderView {
 public:
  THeader(TExpListView* List) : QHeaderView(Qt::Horizontal, List), FList(List) {
    setSectionsClickable(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* Event) override {
    const int section = Event->button() == Qt::LeftButton ? DividerAt(Event->position().toPoint().x()) : -1;
    QHeaderView::mousePressEvent(Event);
    if (section < 0) return;
    FList->FTracked = section;
    FList->DoBeginColumnResize(FList->FindColumnIndex(section), sectionSize(section));
  }
  void mouseReleaseEvent(QMouseEvent* Event) override {
    QHeaderView::mouseReleaseEvent(Event);
    const int section = std::exchange(FList->FTracked, -1);
    if (section >= 0) FList->DoEndColumnResize(FList->FindColumnIndex(section), sectionSize(section));
  }

 private:
  // The section whose right divider lies within the grip margin of X, else -1.
  int DividerAt(int X) const {
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    for (int visual = count() - 1; visual >= 0; --visual) {
      const int section = logicalIndex(visual);
      if (isSectionHidden(section)) continue;
      const int edge = sectionViewportPosition(section) + sectionSize(section);
      if (X >= edge - margin && X <= edge + margin && sectionResizeMode(section) == Interactive) return section;
    }
    return -1;
  }

  TExpListView* FList;
};

TExpListView::TExpListView(QWidget* Parent) : QTreeWidget(Parent) {
  auto* header = new THeader(this);
  setHeader(header);
  connect(header, &QHeaderView::sectionResized, this, [this](int Section, int, int NewSize) {
    if (Section == FTracked) DoColumnResize(FindColumnIndex(Section), NewSize);
  });
}

int TExpListView::FindColumnIndex(int Section) const {
  // A header section is the list column of the same index, so its caption always matches.
  return Section >= 0 && Section < columnCount() ? Section : -1;
}

void TExpListView::DoBeginColumnResize(std::int32_t Column, std::int32_t Width) {
  if (OnBeginColumnResize) OnBeginColumnResize(this, Column, Width);
}

void TExpListView::DoEndColumnResize(std::int32_t Column, std::int32_t Width) {
  if (OnEndColumnResize) OnEndColumnResize(this, Column, Width);
}

void TExpListView::DoColumnResize(std::int32_t Column, std::int32_t Width) {
  if (OnColumnResize) OnColumnResize(this, Column, Width);
}

}  // namespace vt
