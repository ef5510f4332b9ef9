// The LogMemo script class; see LogMemoScript.h.
#include "scripting/forms/LogMemoScript.h"
#include "platform/TextConversion.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>

#include "ui/ScaleResult.h"

namespace vt {

namespace {


using TCi = TContextInterface;
using TObj = TLogMemoScriptObject;

// A method that needs the window: nothing at all without one, its argument included.
template <class F>
void WithWindow(TObj& Self, F Action) {
  // An action that pops its argument leaves it on the stack when there is no window. Methods that
  // must take it in either case pop before they call this.
  if (TScrLogForm* form = Self.Window()) Action(*form);
}

}  // namespace

TLogMemoScriptObject::TLogMemoScriptObject() : MemoForm(new TScrLogForm) {
  // The form's way back to this object. It has to be cleared before the two part, which the
  // destructor and Close both do.
  MemoForm->FOwner = this;
  // Without a screen the window keeps its default place. Otherwise its middle is put on that of
  // the free screen area: a window of 528 by 295 on an area of 1920 by 1040 starting at 0, 0 goes
  // to 696, 372.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    MemoForm->move(screen->availableGeometry().center() - MemoForm->rect().center());
}

TLogMemoScriptObject::~TLogMemoScriptObject() {
  if (!MemoForm) return;
  // Cleared whether the window is deleted or stays, so that it never refers to an object that is
  // gone.
  MemoForm->FOwner = nullptr;
  // After "Remain" the window outlives its script object, and nothing here deletes it any more.
  if (!FRemain) delete MemoForm.data();
}

void TLogMemoScriptObject::Close() {
  if (!MemoForm) return;
  // Cleared before close(), which handles the close event at once: the form then has no owner to
  // turn to.
  MemoForm->FOwner = nullptr;
  MemoForm->close();
  // Final for this object. Only the constructor makes a window, so later calls find none and the
  // destructor has nothing left to do.
  MemoForm = nullptr;
}

void TLogMemoScriptObject::SetFontName(TCi* Ci) {
  WithWindow(*this, [Ci](TScrLogForm& form) {
    // Works on a copy of the current attributes, so a change of the family keeps the size and
    // style set before.
    QTextCharFormat format = form.Attributes();
    format.setFontFamilies({AnsiToQString(PopString(Ci))});
    form.SetAttributes(format, form.FontColor());
  });
}

void TLogMemoScriptObject::SetFontSize(TCi* Ci) {
  WithWindow(*this, [Ci](TScrLogForm& form) {
    QTextCharFormat format = form.Attributes();
    format.setFontPointSize(static_cast<double>(PopLongint(Ci)));
    // SetAttributes takes the colour beside the format, so the present one is handed back to keep
    // it.
    form.SetAttributes(format, form.FontColor());
  });
}

void TLogMemoScriptObject::SetFontStyle(TCi* Ci) {
  WithWindow(*this, [Ci](TScrLogForm& form) {
    QTextCharFormat format = form.Attributes();
    // Changes the copy in place; the window sees the style only through SetAttributes below.
    SetFontStyleText(format, PopString(Ci));
    form.SetAttributes(format, form.FontColor());
  });
}

void TLogMemoScriptObject::SetFontColor(TCi* Ci) {
  WithWindow(*this, [Ci](TScrLogForm& form) {
    // The reverse of the other font setters: the format is handed back unchanged and only the
    // colour is new.
    form.SetAttributes(form.Attributes(), static_cast<std::int32_t>(PopLongint(Ci)));
  });
}

// Width and height in the window's own scale, rounded up.
void TLogMemoScriptObject::SetSize(TCi* Ci) {
  WithWindow(*this, [Ci](TScrLogForm& form) {
    // 96 pixels per inch is scale 1, so 120 gives 1.25.
    const double scale = form.logicalDpiY() / 96.0;
    // The height is on top of the stack, so it is popped before the width.
    const int height = ScaleUp(static_cast<int>(PopLongint(Ci)), scale);
    const int width = ScaleUp(static_cast<int>(PopLongint(Ci)), scale);
    // The script's size includes the window frame, while resize() sets the area inside it, so the
    // frame's share is taken off. At scale 1.25 a script's 400 by 300 becomes 500 by 375; with a
    // frame adding 10 and 35, the inside is set to 490 by 340.
    form.resize(QSize(width, height) - (form.frameGeometry().size() - form.size()));
  });
}

void TLogMemoScriptObject::SetPosition(TCi* Ci) {
  WithWindow(*this, [Ci](TScrLogForm& form) {
    // Popped in its own statement because the top edge lies above the left one on the stack.
    // Unlike the size, the position is used unscaled.
    const auto top = static_cast<int>(PopLongint(Ci));
    form.move(static_cast<int>(PopLongint(Ci)), top);
  });
}

void TLogMemoScriptObject::GetSize(TCi* Ci) const {
  if (!MemoForm) return;
  // Real pixels with the frame, not divided by the scale of SetSize: a width set as 400 at scale
  // 1.25 reads 500. The height is pushed last and ends on top.
  PushLongint(Ci, MemoForm->frameGeometry().width());
  PushLongint(Ci, MemoForm->frameGeometry().height());
}

void TLogMemoScriptObject::GetPosition(TCi* Ci) const {
  if (!MemoForm) return;
  // The frame's corner, the same point that move() sets. The top edge ends on top of the stack.
  PushLongint(Ci, MemoForm->frameGeometry().left());
  PushLongint(Ci, MemoForm->frameGeometry().top());
}

void TLogMemoScriptObject::AbortOnWindowClose(TCi* Ci) {
  // Popped before the window is checked, so the argument is taken even after "Close".
  const bool abort = PopBoolean(Ci);
  if (!MemoForm) return;
  // The calling script's context is kept for true and false alike; only the form's flag tells the
  // two apart.
  FContext = TContextLink(Ci);
  MemoForm->AbortScriptOnWindowClose = abort;
}

const std::vector<TLogMemoScriptClass::TMethod>& TLogMemoScriptClass::Methods() const {
  // Those that take their argument also without a window pop it first.
  static const std::vector<TMethod> methods = {
      {"Log", [](TObj& self, TCi* ci) { WithWindow(self, [ci](TScrLogForm& f) { f.Log(PopString(ci)); }); }},
      {"Clear", [](TObj& self, TCi*) { WithWindow(self, [](TScrLogForm& f) { f.ClearLog(); }); }},
      {"Show", [](TObj& self, TCi*) { WithWindow(self, [](TScrLogForm& f) { f.show(); }); }},
      {"Hide", [](TObj& self, TCi*) { WithWindow(self, [](TScrLogForm& f) { f.hide(); }); }},
      {"SetCaption",
       [](TObj& self, TCi* ci) {
         WithWindow(self, [ci](TScrLogForm& f) { f.setWindowTitle(AnsiToQString(PopString(ci))); });
       }},
      {"GetCaption",
       [](TObj& self, TCi* ci) {
         // Without a window nothing is pushed. Among the getters "GetFontColor" alone still gives
         // a value then, 0.
         WithWindow(self, [ci](TScrLogForm& f) { PushString(ci, QStringToAnsi(f.windowTitle())); });
       }},
      {"SetFontName", [](TObj& self, TCi* ci) { self.SetFontName(ci); }},
      {"GetFontName",
       [](TObj& self, TCi* ci) {
         WithWindow(self, [ci](TScrLogForm& f) { PushString(ci, QStringToAnsi(f.Attributes().font().family())); });
       }},
      {"SetFontSize", [](TObj& self, TCi* ci) { self.SetFontSize(ci); }},
      {"GetFontSize",
       [](TObj& self, TCi* ci) {
         WithWindow(self, [ci](TScrLogForm& f) { PushLongint(ci, f.Attributes().font().pointSize()); });
       }},
      {"SetFontStyle", [](TObj& self, TCi* ci) { self.SetFontStyle(ci); }},
      {"GetFontStyle",
       [](TObj& self, TCi* ci) {
         WithWindow(self, [ci](TScrLogForm& f) { PushString(ci, FontStyleText(f.Attributes())); });
       }},
      {"SetSize", [](TObj& self, TCi* ci) { self.SetSize(ci); }},
      {"GetSize", [](TObj& self, TCi* ci) { self.GetSize(ci); }},
      {"SetPosition", [](TObj& self, TCi* ci) { self.SetPosition(ci); }},
      {"GetPosition", [](TObj& self, TCi* ci) { self.GetPosition(ci); }},
      {"Remain", [](TObj& self, TCi*) { self.FRemain = true; }},
      {"Close", [](TObj& self, TCi*) { self.Close(); }},
      {"ShowStatusBar",
       [](TObj& self, TCi* ci) {
         // Popped inside the action, so without a window the argument stays on the stack, unlike
         // that of "ShowProgressPanel".
         WithWindow(self, [ci](TScrLogForm& f) { f.StatusBar->setVisible(PopBoolean(ci)); });
       }},
      {"SetStatusMsg",
       [](TObj& self, TCi* ci) {
         WithWindow(self, [ci](TScrLogForm& f) { f.StatusPanel->setText(AnsiToQString(PopString(ci))); });
       }},
      {"ShowProgressPanel",
       [](TObj& self, TCi* ci) {
         const bool visible = PopBoolean(ci);
         WithWindow(self, [visible](TScrLogForm& f) { f.ProgressPanel->setVisible(visible); });
       }},
      {"SetActionText",
       [](TObj& self, TCi* ci) {
         const QString text = AnsiToQString(PopString(ci));
         // Capturing text by reference is enough, because WithWindow runs the action before it
         // returns.
         WithWindow(self, [&text](TScrLogForm& f) {
           f.ActionLabel->setText(text);
           // A label outside a layout keeps its size when its text changes, so it is fitted to the
           // new text here.
           f.ActionLabel->adjustSize();
         });
       }},
      {"SetProgress",
       [](TObj& self, TCi* ci) {
         const auto position = static_cast<int>(PopLongint(ci));
         // QProgressBar ignores a value outside its range; the bar then stays where it was.
         WithWindow(self, [position](TScrLogForm& f) { f.ProgressBar->setValue(position); });
       }},
      {"AbortScriptOnWindowClose", [](TObj& self, TCi* ci) { self.AbortOnWindowClose(ci); }},
      {"AddToLine",
       [](TObj& self, TCi* ci) {
         const AnsiString text = PopString(ci);
         WithWindow(self, [&text](TScrLogForm& f) { f.AddToLine(text); });
       }},
      {"SetUseRichEdit",
       [](TObj& self, TCi* ci) {
         const bool rich = PopBoolean(ci);
         WithWindow(self, [rich](TScrLogForm& f) { f.SetUseRichEdit(rich); });
       }},
      {"SetFontColor", [](TObj& self, TCi* ci) { self.SetFontColor(ci); }},
      {"GetFontColor", [](TObj& self, TCi* ci) { PushLongint(ci, self.Window() ? self.Window()->FontColor() : 0); }},
  };
  return methods;
}

}  // namespace vt
