// The commander's tree as a drop target: a parameter or variable dragged from a list of
// the parameter or variable views becomes a new variable of the user-defined section
// under the mouse, when that section belongs to the item's own device; see
// CommanderWindow.h.
#include <QDropEvent>
#include <QMimeData>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/EntryTree.h"
#include "devices/ModelTree.h"
#include "devices/forms/ModelTreeWidget.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "variables/VariableItem.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The parameter or variable a drag carries, of its device; neither when the device or
// the item is gone.
struct TDraggedItem {
  TParameter* Parameter = nullptr;
  const TVarItem* Variable = nullptr;
  TDevice* Device = nullptr;
};

TDraggedItem DraggedItem(const QMimeData* Data) {
  const std::optional<TItemDrag> drag = DraggedListItem(Data);
  TDeviceManager* manager = DeviceManager();
  if (!drag || !manager || !manager->DeviceExists(drag->DeviceName)) return {};
  TDevice* device = manager->GetDevice(drag->DeviceName);
  if (drag->Variable) {
    const auto* variables = device->Sibling<TVariableService>("VariableService");
    const TVarItem* var = variables ? variables->FindVarWithDeviceUPID(drag->UPID) : nullptr;
    return var ? TDraggedItem{nullptr, var, device} : TDraggedItem{};
  }
  const auto* parameters = device->Sibling<TParameterService>("ParameterService");
  TParameter* parameter = parameters ? parameters->FindParameterWithDeviceUPID(drag->UPID) : nullptr;
  return parameter ? TDraggedItem{parameter, nullptr, device} : TDraggedItem{};
}

// The user-defined section of the node at Pos, when it is the dragged item's device's.
TDirItem* DropSection(const TModelTreeWidget& Tree, const QPoint& Pos, const TDraggedItem& Item) {
  TTreeNode* node = Tree.NodeAt(Pos);
  TEntryItem* entry = node ? node->Data() : nullptr;
  TDirItem* section = entry && entry->Model() ? entry->Model()->Data().As<TDirItem>() : nullptr;
  if (!section || !section->FUserDefined || !Item.Device) return nullptr;
  return section->Service()->Device() == Item.Device ? section : nullptr;
}

}  // namespace

bool TTreeAppForm::MainTreeViewDragOver(QDropEvent* Event) {
  return DropSection(*MainTreeView, Event->position().toPoint(), DraggedItem(Event->mimeData())) != nullptr;
}

void TTreeAppForm::MainTreeViewDragDrop(QDropEvent* Event) {
  const TDraggedItem item = DraggedItem(Event->mimeData());
  TDirItem* section = DropSection(*MainTreeView, Event->position().toPoint(), item);
  if (!section) return;
  TUpdateBracket<TServiceProvider> bracket(&section->Service()->Provider());
  TVarItem* made = item.Parameter ? section->CreateVarFromPar(item.Parameter, vstDrive)
                                  : section->CreateVarCopy(item.Variable);
  // A folder, an enumeration or a float parameter makes no variable.
  if (made) made->ClearFlag(vfValid);
  MainTreeView->viewport()->update();
}

}  // namespace vt
