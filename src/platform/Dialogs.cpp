// The message-box, message-dialog and beep handlers; see Dialogs.h.
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <utility>

#include "platform/TextConversion.h"

namespace vt {

namespace {

// The handler sits in a function-local static, built at the first call, so it can be installed at
// any point of start-up. The reference lets the same accessor read and replace it; the accessors
// below work alike.
TShowMessageHandler& MessageHandler() {
  static TShowMessageHandler handler;
  return handler;
}

TMessageDlgHandler& DialogHandler() {
  static TMessageDlgHandler handler;
  return handler;
}

TSaveDialogHandler& SaveHandler() {
  static TSaveDialogHandler handler;
  return handler;
}

TMessageWindowFactory& WindowFactory() {
  static TMessageWindowFactory factory;
  return factory;
}

std::function<void()>& BeepHandler() {
  static std::function<void()> handler;
  return handler;
}

TStepHooks& StepHooks() {
  static TStepHooks hooks;
  return hooks;
}

// With no hook installed the answer is false, so boxes are then shown at once.
bool InStep() { return StepHooks().InStep && StepHooks().InStep(); }

void ShowMessageNow(const std::u16string& Text) {
  if (MessageHandler()) {
    MessageHandler()(Text);
  } else {
    std::fprintf(stderr, "%s\n", WideToUtf8(Text).c_str());
  }
}

}  // namespace

// Inside a step the lambda keeps its own copy of Text, because the caller's string may be gone by
// the time the event loop runs it.
void ShowMessage(const std::u16string& Text) {
  // A box that only tells would hold every task, a log-out too, for as long as it is open.
  if (InStep()) return OutsideThisStep([Text] { ShowMessageNow(Text); });
  ShowMessageNow(Text);
}

void SetShowMessageHandler(TShowMessageHandler Handler) { MessageHandler() = std::move(Handler); }

TModalResult ButtonResult(TMsgDlgBtn Button) {
  // Indexed by the enumerator's value, so the order must follow TMsgDlgBtn: mbCancel is 3 and
  // entry 3 is mrCancel. A new button needs its entry at the same place.
  static constexpr TModalResult results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore};
  return results[Button];
}

namespace {

std::optional<TMsgDlgBtn>& ShownDefaultButton() {
  static std::optional<TMsgDlgBtn> button;
  return button;
}

TModalResult ShowMessageDlgNow(const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                               std::optional<TMsgDlgBtn> DefaultButton) {
  // A dialog shown while another is up (from its handler) gives the outer's back after.
  struct TRestore {
    // The exchange below puts the new default in place and hands the old one over here. If an
    // outer dialog named mbNo and an inner one names none, the inner handler sees none and the
    // outer sees mbNo again. As a destructor does the restoring, it also happens when a handler
    // throws.
    std::optional<TMsgDlgBtn> Outer;
    ~TRestore() { ShownDefaultButton() = Outer; }
  } restore{std::exchange(ShownDefaultButton(), DefaultButton)};
  if (DialogHandler()) return DialogHandler()(Text, Type, Buttons);
  std::fprintf(stderr, "%s\n", WideToUtf8(Text).c_str());
  return mrNone;
}

TModalResult ShowMessageDlg(const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                            std::optional<TMsgDlgBtn> DefaultButton) {
  // Only OK alone can wait, since its answer is known beforehand. A set such as Yes and No (bits 1
  // and 2, so 3) is shown at once even inside a step, because the caller needs the choice.
  if (Buttons != MsgDlgButton(mbOK) || !InStep()) return ShowMessageDlgNow(Text, Type, Buttons, DefaultButton);
  OutsideThisStep([=] { ShowMessageDlgNow(Text, Type, Buttons, DefaultButton); });
  return mrOk;
}

}  // namespace

TModalResult MessageDlg(const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons) {
  return ShowMessageDlg(Text, Type, Buttons, std::nullopt);
}

TModalResult MessageDlg(const std::u16string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                        TMsgDlgBtn DefaultButton) {
  return ShowMessageDlg(Text, Type, Buttons, DefaultButton);
}

std::optional<TMsgDlgBtn> MessageDlgDefaultButton() { return ShownDefaultButton(); }

void SetMessageDlgHandler(TMessageDlgHandler Handler) { DialogHandler() = std::move(Handler); }

TMessageWindow::TMessageWindow(std::u16string Text, TMsgDlgType Type) : FText(std::move(Text)), FType(Type) {}

TMessageWindow::~TMessageWindow() = default;

void TMessageWindow::Show() {
  // The factory is asked as long as there is no face, so a Show before its installation does not
  // rule out a face at a later Show.
  if (!FFace && WindowFactory()) FFace = WindowFactory()(*this);
  FVisible = true;
  if (FFace) FFace->SetVisible(true);
}

void TMessageWindow::Hide() {
  // The face is kept, so the next Show reuses it.
  FVisible = false;
  if (FFace) FFace->SetVisible(false);
}

void SetMessageWindowFactory(TMessageWindowFactory Factory) { WindowFactory() = std::move(Factory); }

std::u16string ExecuteSaveDialog(const std::u16string& Filter, const std::u16string& DefaultExt,
                                 const std::u16string& FileName) {
  return SaveHandler() ? SaveHandler()(Filter, DefaultExt, FileName) : std::u16string();
}

void SetSaveDialogHandler(TSaveDialogHandler Handler) { SaveHandler() = std::move(Handler); }

// The instance test comes first and spares the thread query when there is no application object.
// The loop level is that of the calling thread.
bool EventLoopRuns() { return QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0; }

void OutsideThisStep(std::function<void()> Action) {
  if (!EventLoopRuns()) return Action();
  // A zero timer fires only when control is back in the event loop, after the current step has
  // returned. With the application as context, the call is dropped if the application is destroyed
  // first.
  QTimer::singleShot(0, QCoreApplication::instance(), [Action = std::move(Action)] {
    // This must come before Action, which may not return until its dialog is closed; the steps
    // have to be going on by then.
    if (StepHooks().KeepStepping) StepHooks().KeepStepping();
    Action();
  });
}

void SetStepHooks(TStepHooks Hooks) { StepHooks() = std::move(Hooks); }

void Beep() {
  if (BeepHandler()) {
    BeepHandler()();
  } else {
    std::fputc('\a', stderr);
  }
}

void SetBeepHandler(std::function<void()> Handler) { BeepHandler() = std::move(Handler); }

}  // namespace vt
