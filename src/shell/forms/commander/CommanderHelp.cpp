// The commander's document menus: "Relevant Documents" from the current drive's module,
// "All Documents" from the program's "DOC" language folders, opening a document by its
// file name, and the update-source ticks; see CommanderWindow.h.
#include <QAction>
#include <QMenu>

#include "devices/Device.h"
#include "devices/services/ModuleService.h"
#include "platform/Dialogs.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "shell/commander/HelpDocuments.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/startup/MainForm.h"

namespace vt {

namespace {

// The image of a document item.
constexpr int DocumentImage = 142;
// The language folders below "DOC" listed under "All Documents", in this order.
const char16_t* const DocumentLanguages[] = {u"English", u"Deutsch", u"Italiano"};

WideString DocumentRoot() { return WorkDir + u"DOC"; }

// A menu shows "&" as a hot key: those of file and folder names are doubled.
QString MenuText(const WideString& FileName) { return QString::fromStdU16String(FileName).replace("&", "&&"); }

// The sub-menu of Menu with that title, made when there is none yet.
QMenu* SubMenu(QMenu* Menu, const QString& Title) {
  for (QAction* action : Menu->actions())
    if (action->menu() && action->menu()->title() == Title) return action->menu();
  return Menu->addMenu(Title);
}

// Empties a document menu, its sub-menus with it. They go once control is back in the
// event loop: the item being clicked may be among them (a message box it shows
// activates the window again, which fills the menu afresh).
void ClearMenu(QMenu* Menu) {
  for (QAction* action : Menu->actions()) {
    Menu->removeAction(action);
    if (QMenu* sub = action->menu())
      sub->deleteLater();  // with its own items
    else
      action->deleteLater();
  }
}

}  // namespace

void TTreeAppForm::ConnectHelpMenus() {
  connect(findChild<QMenu*>("DocItem"), &QMenu::aboutToShow, this, [this] { DocItemClick(); });
  // Filled from the folders as it opens: a walk through them at every activation of the
  // window cost the start and each switch between windows.
  connect(findChild<QMenu*>("AllDocuments"), &QMenu::aboutToShow, this, [this] { FillAllDocuments(); });
}

QAction* TTreeAppForm::AddDocumentItem(QMenu* Menu, const WideString& FileName) {
  QAction* item = Menu->addAction(MenuText(FileName));
  item->setData(QString::fromStdU16String(FileName));
  item->setProperty("ImageIndex", DocumentImage);
  connect(item, &QAction::triggered, this, [this, item] { HelpClick(item->data().toString()); });
  return item;
}

void TTreeAppForm::DocItemClick() {
  auto* relevant = findChild<QMenu*>("RelevantDocs");
  relevant->setEnabled(false);
  ClearMenu(relevant);
  TDevice* device = CurrentDevice();
  if (!device || !FStatusClient.GetConnected() || !device->ServiceExists("ModuleService")) return;
  const auto* module = device->Sibling<TModuleService>("ModuleService");
  std::vector<WideString> names;
  for (int i = 0; i < module->GetNumberOfDocuments(); ++i) names.push_back(module->GetDocAtIndex(i));
  relevant->setEnabled(!names.empty());
  for (const WideString& file : RelevantDocuments(DocumentRoot() + u"\\", MainForm->Settings.InfoSysLang, names))
    AddDocumentItem(relevant, file);
}

void TTreeAppForm::FillAllDocuments() {
  auto* all = findChild<QMenu*>("AllDocuments");
  ClearMenu(all);
  for (const char16_t* language : DocumentLanguages)
    for (const TFoundDocument& document : SearchPDFDocuments(DocumentRoot(), language, u"*.pdf")) {
      QMenu* menu = all;
      for (const WideString& folder : document.Menus) menu = SubMenu(menu, MenuText(folder));
      AddDocumentItem(menu, document.FileName);
    }
}

void TTreeAppForm::HelpClick(const QString& Caption) {
  const WideString name = Caption.toStdU16String();
  const WideString path = SearchFileWithName(DocumentRoot(), name);
  if (path.empty()) {
    ShowMessage(u"File with name: " + name + u" not found!");
    return;
  }
  OpenDocument(ResolvePath(path));  // what the desktop cannot open is not reported
}

void TTreeAppForm::CheckUpdateOption() {
  Action("LocalOpt")->setChecked(MainForm->Settings.LocalUpdate == 1);
  Action("ServerOpt")->setChecked(MainForm->Settings.LocalUpdate != 1);
}

}  // namespace vt
