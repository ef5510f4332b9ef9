// Columns that grow to their texts; see ColumnsFitTexts.h.
#include "ui/forms/ColumnsFitTexts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace vt {

namespace {

void WidenColumns(QTreeView* List) {
  QHeaderView* header = List->header();
  const QAbstractItemView* view = List;  // the tree's own measure, public only there
  // The item painter's text margins once more: item borders of a style sheet take from
  // the room the measure gives the text.
  const int air = 2 * (List->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, List) + 1);
  for (int i = 0; i < header->count(); ++i) {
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

// Rows that come or change widen the columns once, after the whole change. A child of
// the list, it goes with it.
class TColumnFitter : public QObject {
 public:
  explicit TColumnFitter(QTreeView* List) : QObject(List), FList(List) {
    QAbstractItemModel* model = List->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { Schedule(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { Schedule(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { Schedule(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Schedule(); });
    // A stretched last column narrows as the others widen or the list shrinks.
    QHeaderView* header = List->header();
    // The rows in sight are measured, not the first thousand: lists of thousands of rows
    // refresh their values several times a second. Rows scrolled into sight are measured
    // then.
    header->setResizeContentsPrecision(0);
    connect(List->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Schedule(); });
    connect(header, &QHeaderView::sectionResized, this, [this, header](int Section) {
      if (header->stretchLastSection() && Section == header->count() - 1) Schedule();
    });
    Schedule();
  }

 private:
  void Schedule() {
    if (std::exchange(FDue, true)) return;
    QTimer::singleShot(0, this, [this] {
      FDue = false;
      WidenColumns(FList);
    });
  }

  QTreeView* const FList;
  bool FDue = false;
};

}  // namespace

void KeepColumnsFittingTexts(QTreeView* List) { new TColumnFitter(List); }

}  // namespace vt
