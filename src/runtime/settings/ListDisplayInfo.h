// The "DisplayInfo" of a data list in the program settings (the parameter and variable
// lists): whether the list shows details, and the "Width" of each record of
// "WidthsArray", one per column from the first.
//
// A list view's client keeps its own copy, scaled to the screen (TListViewClient).
//
// Threads: any for the read; a client is its view's, on the GUI thread.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/tasks/Services.h"

namespace vt {

class TSLDictionary;

// Reads Settings' "DisplayInfo" into ShowDetails and the first Widths (records past them
// are passed over). Without the dictionary or the key nothing changes; settings it cannot
// read, or a width that no 32-bit number holds ("Width: value out of range."), raise and
// change nothing.
void ReadListDisplayInfo(const TSLDictionary* Settings, bool& ShowDetails, std::span<std::int32_t> Widths);

// The client of a list view with Columns columns: the view's own column widths and
// whether it shows details, which start from the settings and follow the user.
template <std::size_t Columns>
class TListViewClient : public TServiceClient {
 public:
  std::int32_t GetColWidth(int Index) const { return FColsWidth.at(static_cast<std::size_t>(Index)); }
  void SetColWidth(int Index, std::int32_t Width) { FColsWidth.at(static_cast<std::size_t>(Index)) = Width; }

  // The settings' details flag and widths, from the first column on, times Scale.
  void TakeDisplayInfo(bool ShowDetails, std::span<const std::int32_t> Widths, double Scale) {
    FShowDetails = ShowDetails;
    for (std::size_t i = 0; i < Widths.size(); ++i)
      FColsWidth.at(i) = static_cast<std::int32_t>(std::ceil(Widths[i] * Scale));
  }

  bool FShowDetails = false;

 private:
  // As many as the list has columns: the view writes every one of them back.
  std::array<std::int32_t, Columns> FColsWidth{};
};

}  // namespace vt
