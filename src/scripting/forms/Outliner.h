// Turns an SL collection into the nodes of a tree view: each element a node under its
// collection's node, described as the debugger's stack views show values.
#pragma once

#include <QTreeWidgetItem>

#include <vector>

#include "sl/values/Collections.h"

class QTreeWidget;

namespace vt {

class TOutliner {
 public:
  // Rebuilds TreeView's nodes from Collection (none: the view stays empty).
  void OutlineCollection(TSLCollection* Collection, QTreeWidget* TreeView);

 private:
  QTreeWidget* TreeView = nullptr;
  std::vector<QTreeWidgetItem*> NodeStack;  // the chain of ancestors; nil stands for the top
  int LastLevel = 0;
};

}  // namespace vt
