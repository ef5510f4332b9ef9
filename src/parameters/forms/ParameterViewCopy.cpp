// The parameter view's "Copy to User Defined": the selected parameter becomes a variable
// of a user-defined variable section, which then reads it like any other variable. The
// sub-menu's entries are the sections, named by their captions; see ParameterView.h.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "devices/Device.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/forms/TranslatedText.h"
#include "parameters/service/ParameterVariables.h"
#include "platform/Dialogs.h"

namespace vt {

namespace {

// The entry's text: the caption with the accelerator mark in front, as the click compares it.
QString SectionEntryText(const AnsiString& Caption) { return "&" + AnsiToQString(Caption); }

// How soon a copy looks again whether the variables' pass has ended.
constexpr int kCopyRetryMs = 20;

}  // namespace

void TParAppViewForm::ParViewPopupPopup() {
  OfferObjectInspector();
  auto* menu = ParViewPopup->findChild<QMenu*>("CopytoUserDefined1");
  menu->setTitle(TranslatedText(u"MenuCap_CopietoUserDefined", menu->title()));
  const auto* variables = FDevice ? FDevice->Sibling<TParameterVariables>("VariableService") : nullptr;
  if (!variables) return;
  for (QAction* entry : menu->actions()) entry->setVisible(false);
  for (const AnsiString& caption : variables->UserSectionCaptions()) {
    const QString text = SectionEntryText(caption);
    QAction* entry = nullptr;
    for (QAction* existing : menu->actions())
      if (existing->text() == text) entry = existing;
    if (!entry) {
      entry = menu->addAction(text);
      connect(entry, &QAction::triggered, this, [this, entry] { TestClick(entry); });
    }
    entry->setVisible(true);
  }
}

// The object inspector of the commander the view is shown in, between "Show Details" and
// the UPID browser; a commander the view was shown in before takes its entry back.
void TParAppViewForm::OfferObjectInspector() {
  QWidget* commander = AppView ? AppView->CommanderParent : nullptr;
  QAction* inspector = commander ? commander->findChild<QAction*>("ObjectInspectorAct") : nullptr;
  for (QAction* entry : ParViewPopup->actions())
    if (entry != inspector && entry->objectName() == "ObjectInspectorAct") ParViewPopup->removeAction(entry);
  if (inspector && !ParViewPopup->actions().contains(inspector)) ParViewPopup->insertAction(UPIDBrowserAct, inspector);
}

void TParAppViewForm::TestClick(QAction* Entry) {
  TParameter* parameter = SelectedParameter();
  auto* variables = FDevice ? FDevice->Sibling<TParameterVariables>("VariableService") : nullptr;
  if (!parameter || !variables) return;
  // The copy is made once the variables' pass has ended, with the row chosen then.
  if (variables->UpdateRunning())
    return QTimer::singleShot(kCopyRetryMs, this, [this, entry = QPointer<QAction>(Entry)] {
      if (entry) TestClick(entry);
    });
  // Sections that share the caption each take a copy, once.
  const std::vector<AnsiString> captions = variables->UserSectionCaptions();
  const auto chosen = std::find_if(captions.begin(), captions.end(),
                                   [&](const AnsiString& C) { return SectionEntryText(C) == Entry->text(); });
  if (chosen == captions.end()) return;
  try {
    variables->CopyParameterToSections(*chosen, parameter);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
