// The selection trees' models and rules; see SelectionTrees.h.
#include "config/SelectionTrees.h"

#include <algorithm>
#include <utility>

namespace vt {

namespace {

constexpr char CurvesCaption[] = "Curves";
constexpr char ControlPanelCaption[] = "ControlPanel";

// The permission is asked only for online and offline devices; another type may export everything.
bool MayExport(const TDataInterface& Interface, TDeviceType Type) {
  if (Type == dtOnline) return HasPermission(Interface.ExportPermission(), ipOnline);
  if (Type == dtOffline) return HasPermission(Interface.ExportPermission(), ipOffline);
  return true;
}

// An entry belongs to the device when its name is the key followed by the interface's caption: key
// "D1" and caption "Curves" match "D1Curves". The null test must come first, as the caption is
// read through the pointer.
bool EntryOf(const TIntNameEntry& Entry, const AnsiString& DeviceKey) {
  return Entry.Interface && Entry.Name == DeviceKey + Entry.Interface->Caption();
}

// The parent owns the new node; the returned pointer is only for adding below it. The name is set
// before the node is handed over.
TDummyTree* AddNode(TDummyTree& Parent, const WideString& Name) {
  auto node = std::make_unique<TDummyChild>(&Parent);
  node->Name = Name;
  return Parent.AddChild(std::move(node));
}

WideString ItemName(TDataInterface& Interface, int Index) {
  TDataItem item;
  // The dictionary must exist before GetDataInfo fills the item. An item without a "Name" entry
  // yields an empty name.
  item.CreateDataDict();
  Interface.GetDataInfo(Index, &item);
  return item.GetInfoDict()->NameExists(u"Name") ? item.GetDataName() : WideString();
}

void AddItems(TDummyTree& Node, TDataInterface& Interface, const TCurveCounts& Curves) {
  // Cleared first, so that building the tree again does not append a second set of ticks; after
  // that each item that gets a node gets one "TRUE".
  Interface.ClearImpExpList();
  const bool curves = Interface.Caption() == CurvesCaption;
  TDummyTree* help = curves && Curves.Help > 0 ? AddNode(Node, u"Help Curve") : nullptr;
  TDummyTree* download = curves && Curves.Download > 0 ? AddNode(Node, u"Download Curve") : nullptr;
  for (int i = 0; i < Interface.GetDataCount(); ++i) {
    TDummyTree* parent = &Node;
    if (curves) {
      // Items past the service's curves have no group.
      if (i >= Curves.Help + Curves.Download) break;
      // With 2 help and 3 download curves, items 0 and 1 go below help, 2 to 4 below download, and
      // item 5 ends the loop. A group without curves is null, but then no index leads to it.
      parent = i < Curves.Help ? help : download;
    }
    AddNode(*parent, ItemName(Interface, i));
    Interface.AddToImpExpList("TRUE");
  }
}

// The item nodes of an interface node in tree order: a curve interface's sit below
// its groups.
void CollectItems(const TDummyTree& Interface, bool Curves, std::vector<const TDummyTree*>& Items) {
  for (const auto& [name, child] : Interface.ChildList) {
    if (!Curves) {
      Items.push_back(child.get());
      continue;
    }
    for (const auto& [itemName, item] : child->ChildList) Items.push_back(item.get());
  }
}

// Sets everything below the node at any depth; the node itself is left to the caller.
void SelectBelow(TDummyTree& Node, bool Selected) {
  for (auto& [name, child] : Node.ChildList) {
    child->Selected = Selected;
    SelectBelow(*child, Selected);
  }
}

// The ticks of the items the interface holds now, each found by its name among the item
// nodes (in tree order, for items of one name): an item gone while the tree was shown
// (a section deleted) takes no other's tick along, and one that came meanwhile was not
// chosen.
void ApplyItemTicks(std::vector<const TDummyTree*> Items, TDataInterface& Interface) {
  // The old ticks go first, since the loop adds exactly one entry per item, in the interface's
  // order.
  Interface.ClearImpExpList();
  for (int i = 0; i < Interface.GetDataCount(); ++i) {
    const WideString name = ItemName(Interface, i);
    const auto shown =
        std::find_if(Items.begin(), Items.end(), [&](const TDummyTree* Item) { return Item && Item->Name == name; });
    // The matched slot is set to null so that the next item of the same name takes the next node:
    // two items "A" with the first node ticked and the second not give "TRUE", "FALSE".
    const bool ticked = shown != Items.end() && std::exchange(*shown, nullptr)->Selected;
    Interface.AddToImpExpList(ticked ? "TRUE" : "FALSE");
  }
}

// Null for a node that is not a TDummyChild, which ends the walk up in ToggleSelection.
TDummyTree* ParentOf(const TDummyTree& Node) {
  const auto* child = dynamic_cast<const TDummyChild*>(&Node);
  return child ? child->Parent : nullptr;
}

bool AnyChildSelected(const TDummyTree& Node) {
  return std::any_of(Node.ChildList.begin(), Node.ChildList.end(),
                     [](const auto& Entry) { return Entry.second->Selected; });
}

}  // namespace

void CreateSelectionTree(TDummyTree& Root, const AnsiString& DeviceKey, TDeviceType Type, TIntNameList& List,
                         const TCurveCounts& Curves) {
  // ApplySelection reads the device key back from this name, so it must stay the bare key.
  Root.Name = AnsiToWide(DeviceKey);
  Root.Selected = true;
  Root.ChildList.clear();
  // Entries the device may not export leave the caller's list before nodes are made; entries of
  // other devices stay.
  std::erase_if(List, [&](const TIntNameEntry& Entry) {
    return EntryOf(Entry, DeviceKey) && !MayExport(*Entry.Interface, Type);
  });
  for (const TIntNameEntry& entry : List) {
    // The control panel gets no node but keeps its entry in the list, and ApplySelection, which
    // goes by the nodes, leaves that entry alone.
    if (!EntryOf(entry, DeviceKey) || entry.Interface->Caption() == ControlPanelCaption) continue;
    AddItems(*AddNode(Root, AnsiToWide(entry.Interface->Caption())), *entry.Interface, Curves);
  }
}

void ToggleSelection(TDummyTree& Node) {
  const bool selected = !Node.Selected;
  // Set before the walk up, because AnyChildSelected must already see the new state.
  Node.Selected = selected;
  SelectBelow(Node, selected);
  for (TDummyTree* up = ParentOf(Node); up; up = ParentOf(*up)) {
    // Unticking stops at the first ancestor that still has a ticked child; that ancestor stays
    // ticked, so those above it keep their ticks too. Ticking goes on to the root.
    if (!selected && AnyChildSelected(*up)) break;
    up->Selected = selected;
  }
}

void ApplySelection(const TDummyTree& Root, TIntNameList& List) {
  const AnsiString key = WideToAnsi(Root.Name);
  for (const auto& [caption, node] : Root.ChildList) {
    const AnsiString name = key + WideToAnsi(caption);
    // Searched afresh for each node, so no iterator is used after the erase below. A node whose
    // entry has gone meanwhile is skipped.
    const auto entry = std::find_if(List.begin(), List.end(), [&](const TIntNameEntry& E) { return E.Name == name; });
    if (entry == List.end()) continue;
    // An unticked interface leaves the list as a whole, so its item ticks need no update.
    if (!node->Selected) {
      List.erase(entry);
      continue;
    }
    std::vector<const TDummyTree*> items;
    CollectItems(*node, entry->Interface->Caption() == CurvesCaption, items);
    ApplyItemTicks(std::move(items), *entry->Interface);
  }
}

// ---- The raw-data export tree ----

TRawDataNode* TRawDataNode::Add(AnsiString AText, TSelectionState AState) {
  auto child = std::make_unique<TRawDataNode>();
  child->Text = std::move(AText);
  child->State = AState;
  child->Parent = this;
  Children.push_back(std::move(child));
  // The node lives on the heap, so this pointer stays valid when more children are added.
  return Children.back().get();
}

// Gives for example "Ramp (ID 5)"; the ID tells apart curves of one name.
AnsiString CurveNodeText(const TRawDataCurve& Curve) { return Curve.Name + " (ID " + std::to_string(Curve.ID) + ")"; }

// The texts serve as keys for FindRawDataNode, so a changed text must change in the lookups too.
// Curves are added in the order of their source lists, which lets RawDataChildTicked work with a
// list index.
std::unique_ptr<TRawDataNode> BuildRawDataTree(const TRawDataSources& Sources) {
  auto root = std::make_unique<TRawDataNode>();
  root->Text = "Export Raw Data";
  root->State = ssChecked;
  // Without the parameter source the node has no box, but its two radio buttons are still added.
  TRawDataNode* parameters = root->Add("Parameters", Sources.Parameters ? ssChecked : ssNone);
  // Must stay the first child: FollowBox switches the first button on when the box is ticked
  // again.
  parameters->Add("All Parameters", ssRadioOn);
  parameters->Add("Changed Parameters Only", ssRadioOff);
  if (Sources.Curves && (!Sources.HelpCurves.empty() || !Sources.DownloadCurves.empty())) {
    // Only download curves start ticked: a help curve is exported when the user asks.
    TRawDataNode* curves = root->Add("Curves", Sources.DownloadCurves.empty() ? ssUnchecked : ssChecked);
    if (!Sources.HelpCurves.empty()) {
      TRawDataNode* help = curves->Add("Help Curves", ssUnchecked);
      for (const TRawDataCurve& curve : Sources.HelpCurves) help->Add(CurveNodeText(curve), ssUnchecked);
    }
    if (!Sources.DownloadCurves.empty()) {
      TRawDataNode* download = curves->Add("Download Curves", ssChecked);
      for (const TRawDataCurve& curve : Sources.DownloadCurves) download->Add(CurveNodeText(curve), ssChecked);
    }
  }
  if (Sources.CommandTable) root->Add("Command Table Entries", ssChecked);
  return root;
}

namespace {

bool IsBox(TSelectionState State) { return State == ssChecked || State == ssUnchecked; }
bool IsRadio(TSelectionState State) { return State == ssRadioOn || State == ssRadioOff; }

// A radio button below a box that took State: off with it, and the first of its
// siblings on again.
void FollowBox(TRawDataNode& Radio, TSelectionState State) {
  if (State == ssUnchecked)
    Radio.State = ssRadioOff;
  else if (Radio.Parent && Radio.Parent->Children.front().get() == &Radio)
    Radio.State = ssRadioOn;
}

// Down three levels: boxes take State, radio buttons follow, nodes without box stay
// as they are (and so does what hangs below them).
void PassDown(TRawDataNode& Node, TSelectionState State) {
  for (auto& c : Node.Children) {
    if (IsRadio(c->State)) {
      FollowBox(*c, State);
      continue;
    }
    // Skipping the node also skips its children, so the radio buttons below a "Parameters" node
    // without a box keep their choice.
    if (!IsBox(c->State)) continue;
    c->State = State;
    for (auto& d : c->Children) {
      if (IsRadio(d->State)) {
        FollowBox(*d, State);
      } else if (IsBox(d->State)) {
        d->State = State;
        // Set without a test, as this level of the built tree holds only curve nodes, which all
        // have a box.
        for (auto& e : d->Children) e->State = State;
      }
    }
  }
}

// Looks at direct children only, and a radio button that is on does not count.
bool AnyChildTicked(const TRawDataNode& Node) {
  return std::any_of(Node.Children.begin(), Node.Children.end(),
                     [](const auto& Child) { return Child->State == ssChecked; });
}

// Ancestors without a box keep having none: a box appearing on "Parameters" of a drive
// without parameter service would export what it does not have.
void TickUp(TRawDataNode& Node) {
  // A node without a box is passed over but does not end the walk, so the root above it is still
  // ticked.
  for (TRawDataNode* up = Node.Parent; up; up = up->Parent)
    if (up->State != ssNone) up->State = ssChecked;
}

// The pressed node must be unticked already. Working upwards matters: "Curves" is judged after
// "Help Curves" has its new state, so unticking the last curve can clear each level in turn.
void UntickUp(TRawDataNode& Node) {
  for (TRawDataNode* up = Node.Parent; up; up = up->Parent)
    if (up->State != ssNone && !AnyChildTicked(*up)) up->State = ssUnchecked;
}

}  // namespace

// Returns whether the node can be pressed, not whether something changed: false only for a node
// with neither box nor radio button.
bool PressRawDataNode(TRawDataNode& Node) {
  switch (Node.State) {
    case ssRadioOff:
      // All siblings go off before the pressed one goes on, so one button is on afterwards. This
      // needs a parent, so a radio button cannot be the root.
      for (auto& sibling : Node.Parent->Children) sibling->State = ssRadioOff;
      Node.State = ssRadioOn;
      TickUp(Node);
      return true;
    // A button that is on stays on; only a sibling or the box above can switch it off.
    case ssRadioOn:
      return true;
    case ssChecked:
      Node.State = ssUnchecked;
      UntickUp(Node);
      PassDown(Node, ssUnchecked);
      return true;
    case ssUnchecked:
      Node.State = ssChecked;
      TickUp(Node);
      PassDown(Node, ssChecked);
      return true;
    default:
      return false;
  }
}

// Searches depth first and returns the first node whose whole text matches, so "Curves" does not
// find "Help Curves". Null when nothing matches.
const TRawDataNode* FindRawDataNode(const TRawDataNode& Root, const AnsiString& Text) {
  if (Root.Text == Text) return &Root;
  for (const auto& child : Root.Children)
    if (const TRawDataNode* found = FindRawDataNode(*child, Text)) return found;
  return nullptr;
}

// A missing node gives false for every state, ssNone included.
bool RawDataNodeIs(const TRawDataNode& Root, const AnsiString& Text, TSelectionState State) {
  const TRawDataNode* node = FindRawDataNode(Root, Text);
  return node && node->State == State;
}

bool RawDataChildTicked(const TRawDataNode& Root, const AnsiString& Group, int Index) {
  const TRawDataNode* group = FindRawDataNode(Root, Group);
  // The negative test comes before the cast, which would turn -1 into a huge index. A group that
  // was not built, such as one without curves, counts as not ticked.
  if (!group || Index < 0 || static_cast<std::size_t>(Index) >= group->Children.size()) return false;
  return group->Children[static_cast<std::size_t>(Index)]->State == ssChecked;
}

}  // namespace vt
