// The parameter view's "Copy to User Defined": the selected parameter becomes a variable
// of a user-defined variable section, which then reads it like any other variable. The
// sub-menu's entries are the sections, named by their captions; see ParameterView.h.
#include <QAction>
#include <QMenu>

#include "devices/Device.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/forms/TranslatedText.h"
#include "platform/Dialogs.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// The entry's text: the caption with the accelerator mark in front, as the click compares it.
QString SectionEntryText(const TDirItem& Section) { return "&" + AnsiToQString(Section.FCaption); }

}  // namespace

void TParAppViewForm::ParViewPopupPopup() {
  OfferObjectInspector();
  auto* menu = ParViewPopup->findChild<QMenu*>("CopytoUserDefined1");
  menu->setTitle(TranslatedText(u"MenuCap_CopietoUserDefined", menu->title()));
  const auto* variables = FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
  if (!variables) return;
  for (QAction* entry : menu->actions()) entry->setVisible(false);
  for (int i = 0; i < variables->DirCount(); ++i) {
    const TDirItem& section = *variables->GetDirItem(i);
    if (!section.FUserDefined) continue;
    const QString text = SectionEntryText(section);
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
  const auto* variables = FDevice ? FDevice->Sibling<TVariableService>("VariableService") : nullptr;
  if (!parameter || !variables) return;
  try {
    for (int i = 0; i < variables->DirCount(); ++i) {
      TDirItem* section = variables->GetDirItem(i);
      if (section->FUserDefined && SectionEntryText(*section) == Entry->text()) section->CreateVarFromPar(parameter, vstDrive);
    }
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
