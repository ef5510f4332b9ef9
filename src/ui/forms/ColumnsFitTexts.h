// Lists whose columns grow to the texts they show, so that no cell or header is cut.
#pragma once

class QTreeView;

namespace vt {

// From now on each shown column of List is widened (never narrowed) to the widest text of
// the rows in sight and its header once rows come or scroll into sight, and each column of
// changed cells once they change, at the next turn of the event loop; the list then scrolls
// sideways when its columns need more room than it has. A column of width 0 is hidden and
// stays so.
void KeepColumnsFittingTexts(QTreeView* List);
// Tells List's fitting (none without it) that cells of columns First to Last changed while
// its model held its signals: they widen at the next turn as if the model had told.
void FitChangedColumns(QTreeView* List, int First, int Last);

}  // namespace vt
