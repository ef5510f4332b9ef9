// Caption setters and monitor scaling; see Captions.h.
#include "runtime/forms/Captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QScreen>
#include <QToolButton>
#include <QWidget>

#include "runtime/coding/Conversions.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"

namespace vt {

// Looks texts up by keyword with GetInfoSysText and puts them on the controls. On an empty text
// SetMenuCaption keeps the old caption, while the other setters write the empty text over what was
// there. TCaptionSource tells a caller when such a lookup is worth repeating, and
// GetMonitorScalingPercentage stands apart from both.
void SetMenuCaption(QAction* MenuItem, std::u16string_view KeyWord) {
  if (!MenuItem) return;
  const WideString text = GetInfoSysText(KeyWord);
  if (!text.empty()) MenuItem->setText(ToQString(text));
}

void SetActionCaption(QAction* Action, std::u16string_view KeyWord) {
  if (!Action) return;
  const WideString text = GetInfoSysText(KeyWord);
  Action->setText(ToQString(text));
  Action->setToolTip(ToQString(StringWithoutAnd(text)));
}

bool TCaptionSource::Changed() {
  // The manager's address is only compared, never followed, so the stored one may outlive its
  // object. FLast is empty before the first call and so differs from whatever is built here.
  auto source = std::make_tuple(static_cast<const void*>(LanguageManager.get()),
                                LanguageManager ? LanguageManager->Count() : 0, InfoSysLang(),
                                ApplicationState().InfoSysLang);
  if (FLast == source) return false;
  FLast = std::move(source);
  return true;
}

void SetButtonHint(QToolButton* Button, std::u16string_view KeyWord) {
  if (!Button) return;
  // Unlike an action's, a button's hint is sent to it anew even when it is the same.
  const QString hint = ToQString(GetInfoSysText(KeyWord));
  if (Button->toolTip() != hint) Button->setToolTip(hint);
}

void SetLabelCaption(QLabel* Label, std::u16string_view KeyWord) {
  if (Label) Label->setText(ToQString(GetInfoSysText(KeyWord)));
}

void SetButtonCaption(QAbstractButton* Button, std::u16string_view KeyWord) {
  if (Button) Button->setText(ToQString(GetInfoSysText(KeyWord)));
}

int GetMonitorScalingPercentage(const QWidget* Window) {
  const QScreen* screen = Window ? Window->screen() : nullptr;
  if (!screen) return 100;
  // Adding 0.5 rounds to the nearest whole DPI: 96 at a pixel ratio of 1.5 gives 144, hence 150
  // percent. The division below drops its remainder, so 100 DPI gives 104.
  const int dpi = static_cast<int>(screen->logicalDotsPerInchX() * screen->devicePixelRatio() + 0.5);
  return dpi > 0 ? dpi * 100 / 96 : 100;
}

}  // namespace vt
