// The script class "Form": a dialog that a script builds at run time, placing controls
// by coordinates and addressing each by the name it gave (without regard to case). The
// script shows it modally and waits for its result ("Execute", see ScriptDialogWait.h)
// or shows it and waits for a button ("WaitButton"); clicks, closing, clicks on the free area and deactivation reach
// the script as events of the event dispatcher when it asks for them. Sizes are the window's device pixels, which
// scripts see; Qt's logical sizes are those divided by the device-pixel ratio. GUI thread only.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "platform/TextConversion.h"
#include "scripting/forms/ScriptDialogWait.h"
#include "sl/interpreter/NativeScriptClass.h"
#include "ui/ScriptFormWait.h"

class QPushButton;
class QScrollArea;

namespace vt {

class TScriptButton;

class TScriptForm : public QDialog, public TScriptFormWait, public TScriptDialogWait {
 public:
  // Pops height, width and caption; the sizes are scaled by the main window's factor.
  explicit TScriptForm(TContextInterface* Creator);
  const char* ClassName() const { return "TScriptForm"; }

  // The script methods that take more than a line.
  void Execute(TContextInterface* Context);
  void WaitButton(TContextInterface* Context);
  void AddLabel(TContextInterface* Context, bool WithSize);
  void AddEdit(TContextInterface* Context, bool Password);
  void AddButton(TContextInterface* Context);
  void AddGroup(TContextInterface* Context);
  void AddCheck(TContextInterface* Context, bool Radio);
  void AddCombo(TContextInterface* Context);
  void AddImage(TContextInterface* Context);
  void AddIPAddressEdit(TContextInterface* Context, bool IPv6);
  void AddString(TContextInterface* Context);
  std::int64_t GetIndexOf(TContextInterface* Context);
  void SetStrVal(TContextInterface* Context);
  AnsiString GetStrVal(const AnsiString& Name) const;
  void SetIntVal(TContextInterface* Context);
  std::int64_t GetIntVal(const AnsiString& Name) const;
  // Enable or Visible: acts on the named control and, for an address field, on the field
  // the user sees.
  void SetControlFlag(TContextInterface* Context, bool Visible);
  void SetBorderStyle(const AnsiString& Style);
  // Outer size and position in device pixels.
  void GetSize(TContextInterface* Context) const;
  void SetSize(TContextInterface* Context);
  void GetPosition(TContextInterface* Context) const;
  void SetPosition(TContextInterface* Context);

  // Default control sizes, width and height.
  int DefEditWidth, DefEditHeight;
  int DefButtonWidth, DefButtonHeight;
  int DefCheckWidth, DefCheckHeight;
  int DefRadioWidth, DefRadioHeight;
  int DefComboWidth, DefComboHeight;
  std::int32_t OnFormEventId = 0;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Escape presses the cancel button, when there is one.
  void reject() override;

 private:
  friend class TScriptButton;
  void ButtonClick(TScriptButton* Button);
  static void ContinueGuarded(const std::function<void()>& Step);
  // Fires {"Event": Name} and the extra entries when the script asked for events; a
  // failure is shown, since it happens in a window's handler.
  void FireFormEvent(const char* Name, const AnsiString& ButtonName = {}, std::int64_t ModalResult = 0,
                     bool IsButton = false);

  // The named control (case ignored), or none; an empty name names none.
  QWidget* Control(const AnsiString& Name) const;
  // The control that holds children of that name, else the client area.
  QWidget* ParentFor(const AnsiString& Name) const;
  // Checks and sets the name last, as the window does; raises for an invalid or used one.
  void Place(QWidget* Control, const AnsiString& Name, const AnsiString& ParentName, int Left, int Top);
  int ToLogical(std::int64_t DevicePixels) const;
  std::int64_t ToDevice(int LogicalPixels) const;
  QSize FrameExtra() const;

  QScrollArea* Scroller;
  QWidget* Client;
  QPointer<TScriptButton> LastButton;
};

class TFormScriptClass : public TScriptDialogClass<TScriptForm> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
