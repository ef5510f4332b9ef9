// The selection trees of the save-configuration and raw-data export dialogs as plain
// models with their rules: what each node starts as, what a click on it changes above and
// below it, and what the choice leaves in the interface-name list and the data
// interfaces' import/export lists. The dialogs' tree views only mirror these states.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "devices/DataInterface.h"
#include "devices/DeviceTypes.h"
#include "platform/TextConversion.h"
#include "runtime/objects/DummyTree.h"

namespace vt {

// A node's state as the tree view's state index holds it.
enum TSelectionState : std::int32_t {
  ssNone = 0,       // shown without a box
  ssChecked = 1,
  ssUnchecked = 2,
  ssRadioOn = 3,
  ssRadioOff = 4,
};

// ---- The save dialog: one TDummyTree per drive, Selected = ticked ----

// How many help and download curves the drive's curve service holds; the "Curves"
// interface numbers its items help curves first.
struct TCurveCounts {
  int Help = 0;
  int Download = 0;
};

// Rebuilds Root for the drive whose entries in List begin with DeviceKey: drops from List
// the drive's entries whose interface may not be exported from a drive of Type, then adds
// one node per remaining interface (none for "ControlPanel") with one node per data item
// ("Curves" under "Help Curve" and "Download Curve"), each item's import/export entry
// "TRUE". Every node starts ticked.
void CreateSelectionTree(TDummyTree& Root, const AnsiString& DeviceKey, TDeviceType Type, TIntNameList& List,
                         const TCurveCounts& Curves);
// A click on Node: it and everything below it take the other tick; a tick raises every
// ancestor, an untick clears each ancestor left without a ticked child.
void ToggleSelection(TDummyTree& Node);
// The advanced choice of one drive: an unticked interface loses its entry in List, a
// ticked one gets one flag per item it holds now, the tick of the item's node found by its
// name (none, as for an item that came after the tree: not chosen). Interfaces without
// entry are skipped.
void ApplySelection(const TDummyTree& Root, TIntNameList& List);

// ---- The raw-data export tree ----

struct TRawDataNode {
  AnsiString Text;
  TSelectionState State = ssNone;
  TRawDataNode* Parent = nullptr;
  std::vector<std::unique_ptr<TRawDataNode>> Children;
  void* Node = nullptr;  // the tree-view item that mirrors it, not owned

  TRawDataNode* Add(AnsiString AText, TSelectionState AState);
};

struct TRawDataCurve {
  AnsiString Name;
  std::int32_t ID = 0;
};

// What the export can offer.
struct TRawDataSources {
  bool Parameters = false;  // the drive has a parameter service
  bool Curves = false;      // a curve service was given
  std::vector<TRawDataCurve> HelpCurves, DownloadCurves;
  bool CommandTable = false;  // enabled, with entries on the program's side
};

// "Export Raw Data" with its parameters, curves and command table, in their first states.
std::unique_ptr<TRawDataNode> BuildRawDataTree(const TRawDataSources& Sources);
// "name (ID n)".
AnsiString CurveNodeText(const TRawDataCurve& Curve);
// A press on Node: a box toggles and passes its tick up and down, a radio button off
// turns on and its siblings off. False for a node without box or radio button, which
// nothing changes.
bool PressRawDataNode(TRawDataNode& Node);
// The first node in tree order whose text is Text; none without one.
const TRawDataNode* FindRawDataNode(const TRawDataNode& Root, const AnsiString& Text);
// Whether the first node named Text is in State; false without one.
bool RawDataNodeIs(const TRawDataNode& Root, const AnsiString& Text, TSelectionState State);
// Whether child Index of the first node named Group is ticked; false without one.
bool RawDataChildTicked(const TRawDataNode& Root, const AnsiString& Group, int Index);

}  // namespace vt
