// Columns that grow to their texts; see ColumnsFitTexts.h.
#include "ui/forms/ColumnsFitTexts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <utility>

namespace vt {

namespace {

// Widens the columns First to Last.
void WidenColumns(QTreeView* List, int First, int Last) {
  QHeaderView* header = List->header();
  const QAbstractItemView* view = List;  // the tree's own measure, public only there
  // The item painter's text margins once more: item borders of a style sheet take from
  // the room the measure gives the text.
  const int air = 2 * (List->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List) + 1);
  for (int i = std::max(First, 0); i <= std::min(Last, header->count() - 1); ++i) {
    if (header->isSectionHidden(i) || List->columnWidth(i) == 0) continue;
    const int headerWidth = List->isHeaderHidden() ? 0 : header->sectionSizeHint(i);
    const int needs = std::max(view->sizeHintForColumn(i) + air, headerWidth);
    if (List->columnWidth(i) >= needs) continue;
    // A stretched last column squeezed by the others would stay cut: it takes its room
    // and the list scrolls.
    if (i == header->count() - 1) header->setStretchLastSection(false);
    List->setColumnWidth(i, needs);
  }
}

// Rows that come or change widen the columns once, after the whole change; a change of
// cells measures only their columns: a list refreshing its values several times a second
// measures the values, not the names beside them. A child of the list, it goes with it.
class TColumnFitter : public QObject {
 public:
  static constexpr const char* Name = "ColumnFitter";

  explicit TColumnFitter(QTreeView* List) : QObject(List), FList(List) {
    setObjectName(Name);
    QAbstractItemModel* model = List->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleAll(); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& TopLeft, const QModelIndex& BottomRight) {
              Schedule(TopLeft.column(), BottomRight.column());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { ScheduleAll(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { ScheduleAll(); });
    // A stretched last column narrows as the others widen or the list shrinks.
    QHeaderView* header = List->header();
    // The rows in sight are measured, not the first thousand: lists of thousands of rows
    // refresh their values several times a second. Rows scrolled into sight are measured
    // then.
    header->setResizeContentsPrecision(0);
    connect(List->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ScheduleAll(); });
    connect(header, &QHeaderView::sectionResized, this, [this, header](int Section) {
      if (header->stretchLastSection() && Section == header->count() - 1) Schedule(Section, Section);
    });
    ScheduleAll();
  }

  // Columns First to Last join the ones due at the next turn.
  void Schedule(int First, int Last) {
    const bool due = FFirst <= FLast;
    FFirst = std::min(FFirst, First);
    FLast = std::max(FLast, Last);
    if (due) return;
    QTimer::singleShot(0, this, [this] {
      WidenColumns(FList, std::exchange(FFirst, NoneDue), std::exchange(FLast, -1));
    });
  }

 private:
  void ScheduleAll() { Schedule(0, std::numeric_limits<int>::max()); }

  static constexpr int NoneDue = std::numeric_limits<int>::max();
  QTreeView* const FList;
  int FFirst = NoneDue, FLast = -1;  // the columns due; none while First > Last
};

}  // namespace

void KeepColumnsFittingTexts(QTreeView* List) { new TColumnFitter(List); }

void FitChangedColumns(QTreeView* List, int First, int Last) {
  if (auto* fitter = List->findChild<QObject*>(TColumnFitter::Name, Qt::FindDirectChildrenOnly))
    static_cast<TColumnFitter*>(fitter)->Schedule(First, Last);
}

}  // namespace vt
