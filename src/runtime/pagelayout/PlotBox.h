// The plot box: a clipped box holding value axes, a division grid with two cursors, and
// graphs. It can stand on its own in a window or as a frame inside a text box.
#pragma once

#include <optional>
#include <vector>

#include "runtime/pagelayout/ClipBox.h"
#include "runtime/pagelayout/PlotAxis.h"
#include "runtime/pagelayout/PlotGraph.h"
#include "runtime/pagelayout/PlotGrid.h"

namespace vt {

class TPLPlotBox : public TPLClipBox {
 public:
  // A bottom and a left axis, spanning 0 to 1, with the grid over them.
  TPLPlotBox();
  ~TPLPlotBox() override;

  // Raises EPLError when the document holds fewer than two pens (the box draws with pen 1).
  void ArrangeItems(TPLContext& Context) override;
  void DrawItems(TPLContext& Context) override;

  TPLPlotAxis* CreateAxis(TPlotAxisStyle Style = pasLeft);
  void DestroyAxis(TPLPlotAxis* AAxis) { FAxisList->Remove(AAxis); }
  // A graph on the default axes.
  TPLPlotGraph* CreateGraph();
  void DestroyGraph(TPLPlotGraph* AGraph) { FGraphList->Remove(AGraph); }
  void SetGridBorderPenColor(TColor AColor) { FGrid->FBorderPen.Color = AColor; }
  void SetGridGridPenColor(TColor AColor) { FGrid->FGridPen.Color = AColor; }
  TPLPlotAxis* DefaultHorzAxis() const { return FDefHorzAxis; }
  TPLPlotAxis* DefaultVertAxis() const { return FDefVertAxis; }
  TPLPlotGrid& Grid() const { return *FGrid; }

  TRef<TPLCollection> FAxisList;
  TRef<TPLCollection> FGraphList;
  TPLPlotAxis* FDefHorzAxis;
  TPLPlotAxis* FDefVertAxis;
  TRef<TPLPlotGrid> FGrid;
  int FLeftAxisSpace = 0;
  int FRightAxisSpace = 0;
  double FIncrTime = 0;  // time between two samples; points within 1/100 of it meet a cursor
  // Set by an owner that draws nothing beneath the box but a window's sheet: the grid and
  // the axes, which change far less often than the graphs, are kept as an image there and
  // copied while nothing they show changed.
  bool FStaticLayer = false;

 private:
  struct TLook {
    TPLPlotGrid::TLook Grid;
    std::vector<TPLPlotAxis::TLook> Axes;
    bool operator==(const TLook&) const = default;
  };
  void DrawStatic(TPLContext& Context);
  bool CopyStatic(TPLContext& Context);

  TPLLayer FLayer;
  std::optional<TLook> FLook;  // the last frame's
  bool FLayerHolds = false;    // FLayer holds FLook
};

}  // namespace vt
