// The outliner of the debugger's stack views; see Outliner.h.
#include "scripting/forms/Outliner.h"

#include <QTreeWidget>

#include "platform/TextConversion.h"
#include "scripting/ValueOutline.h"

namespace vt {

// Builds the tree from flat, levelled rows: NodeStack holds the current ancestors, and its top is
// the next row's parent.
void TOutliner::OutlineCollection(TSLCollection* Collection, QTreeWidget* ATreeView) {
  TreeView = ATreeView;
  TreeView->setUpdatesEnabled(false);
  TreeView->clear();
  NodeStack.assign(2, nullptr);
  LastLevel = 0;
  for (const TOutlineRow& row : OutlineRows(Collection)) {
    // After level 2, a row at level 1 drops 2 - 1 + 1 = 2 entries, the old node and its parent,
    // uncovering their common ancestor.
    if (LastLevel >= row.Level) NodeStack.resize(NodeStack.size() - (LastLevel - row.Level) - 1);
    const QStringList text{AnsiToQString(row.Text)};
    QTreeWidgetItem* parent = NodeStack.back();
    auto* node = parent ? new QTreeWidgetItem(parent, text) : new QTreeWidgetItem(TreeView, text);
    NodeStack.push_back(node);
    LastLevel = row.Level;
  }
  TreeView->setUpdatesEnabled(true);
}

}  // namespace vt
