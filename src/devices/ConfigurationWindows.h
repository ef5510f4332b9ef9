// The windows a configuration save or load shows: the log window its steps write into,
// the item selection of an advanced save, and the import log box at the end of a load
// with warnings. Each is reached through one replaceable handler, as the message boxes
// are: the program installs the window versions at start-up; headless runs have none (no
// log window, a selection counts as cancelled, no box), and tests install their own.
#pragma once

#include <functional>
#include <vector>

#include "devices/DataInterface.h"
#include "platform/Dialogs.h"
#include "platform/TextConversion.h"

namespace vt {

class TDevice;

// A log window is named by the handle its Show gave; none (nullptr) names no window.
using TConfigLogHandle = const void*;

struct TConfigLogWindows {
  // Shows a new window with Caption; OnCancel is called by its cancel button.
  std::function<TConfigLogHandle(const WideString& Caption, std::function<void()> OnCancel)> Show;
  std::function<void(TConfigLogHandle Handle, const AnsiString& Msg)> Print;
  std::function<void(TConfigLogHandle Handle)> Hide;
};

TConfigLogHandle ShowConfigLogWindow(const WideString& Caption, std::function<void()> OnCancel);
// Print and Hide ignore the handle none.
void PrintConfigLogWindow(TConfigLogHandle Handle, const AnsiString& Msg);
void HideConfigLogWindow(TConfigLogHandle Handle);
// Installs the windows; empty handlers restore the default, which shows nothing.
void SetConfigLogWindows(TConfigLogWindows Windows);

// The item selection of an export: the devices (in order) and the interface-name list,
// which the selection edits, as it edits the interfaces' import/export lists. The result
// of the dialog; mrOk when the choice was made.
using TItemSelectionHandler =
    std::function<TModalResult(TIntNameList& IntNameList, const std::vector<TDevice*>& Devices)>;

TModalResult SelectExportItems(TIntNameList& IntNameList, const std::vector<TDevice*>& Devices);
// Installs a handler; an empty one restores the default, which answers mrCancel: without
// a window nobody can choose.
void SetItemSelectionHandler(TItemSelectionHandler Handler);

// The box at the end of a load whose import produced warnings, naming the import log
// file. The handler shows the box modally and, when the user chose its show button, the
// refreshed warnings window.
using TImportLogBoxHandler = std::function<void(const WideString& LogFileName)>;

void ShowImportLogBox(const WideString& LogFileName);
// Installs a handler; an empty one restores the default, which shows nothing (the log
// file is written all the same).
void SetImportLogBoxHandler(TImportLogBoxHandler Handler);

}  // namespace vt
