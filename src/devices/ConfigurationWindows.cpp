// The configuration windows' handlers; see ConfigurationWindows.h.
#include "devices/ConfigurationWindows.h"

namespace vt {

namespace {

// Passes each request for a window to a replaceable handler, or gives a harmless answer when none
// is set. The handlers live in function-local statics, so they exist from their first use,
// whichever setter or caller comes first. A log window's handle ties its calls together: Show
// returns it, and Print and Hide need it.
TConfigLogWindows& LogWindows() {
  static TConfigLogWindows windows;
  return windows;
}

TItemSelectionHandler& SelectionHandler() {
  static TItemSelectionHandler handler;
  return handler;
}

TImportLogBoxHandler& LogBoxHandler() {
  static TImportLogBoxHandler handler;
  return handler;
}

}  // namespace

TConfigLogHandle ShowConfigLogWindow(const WideString& Caption, std::function<void()> OnCancel) {
  // Without a Show handler the null handle makes the later Print and Hide calls do nothing.
  return LogWindows().Show ? LogWindows().Show(Caption, std::move(OnCancel)) : nullptr;
}

void PrintConfigLogWindow(TConfigLogHandle Handle, const AnsiString& Msg) {
  if (Handle && LogWindows().Print) LogWindows().Print(Handle, Msg);
}

void HideConfigLogWindow(TConfigLogHandle Handle) {
  if (Handle && LogWindows().Hide) LogWindows().Hide(Handle);
}

void SetConfigLogWindows(TConfigLogWindows Windows) { LogWindows() = std::move(Windows); }

TModalResult SelectExportItems(TIntNameList& IntNameList, const std::vector<TDevice*>& Devices) {
  // Without a handler IntNameList stays as the caller passed it.
  return SelectionHandler() ? SelectionHandler()(IntNameList, Devices) : mrCancel;
}

void SetItemSelectionHandler(TItemSelectionHandler Handler) { SelectionHandler() = std::move(Handler); }

void ShowImportLogBox(const WideString& LogFileName) {
  if (LogBoxHandler()) LogBoxHandler()(LogFileName);
}

void SetImportLogBoxHandler(TImportLogBoxHandler Handler) { LogBoxHandler() = std::move(Handler); }

}  // namespace vt
