// The commander's HTML error documents of the Manuals menu, one per firmware layer, and
// its motion command reference: the error service or the control panel service of the
// current drive writes the reference into the per-user "DOC/RefDoc/" folder, which the
// desktop then opens; see CommanderWindow.h.
#include <QAction>

#include <filesystem>

#include "controlpanel/MotionCmdListDoc.h"
#include "devices/Device.h"
#include "logs/ErrorsService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/OpenDocument.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/Translations.h"
#include "shell/forms/commander/CommanderWindow.h"

namespace vt {

namespace {

struct TErrorDocument {
  const char* Action;
  std::int32_t NameUPID;   // the layer's tree name
  const char16_t* OwnName;  // without a parameter service
  std::int32_t Layer;       // the layer's bit
};

const TErrorDocument ErrorDocuments[] = {
    {"CreateHtmlOSErrorDoc", 1300, u"OSErrors.htm", 1},     {"CreateHtmlMCErrorDoc", 1340, u"MCErrors.htm", 2},
    {"CreateHtmlIntfErrorDoc", 1380, u"IntfErrors.htm", 4}, {"CreateHtmlApplErrorDoc", 1420, u"ApplErrors.htm", 8},
    {"CreateHtmlSafetyErrorDoc", 1458, u"SafetyErrors.htm", 16},
};

// The tree's name when the drive names the layer's tree, else the layer's own name, as the
// parameter documents fall back (a drive without the tree would otherwise get no document
// and no word why).
WideString ErrorDocumentName(const TErrorDocument& Doc, const TParameterService* Parameters) {
  const AnsiString tree = Parameters && Parameters->FindParameter(Doc.NameUPID)
                              ? TextValueOrEmpty(Parameters, Doc.NameUPID) : AnsiString();
  if (tree.empty()) return RefDocDir() + Doc.OwnName;
  return RefDocDir() + u"Errors_" + AnsiToWide(tree) + u".htm";
}

void CreateHtmlErrorDoc(TDevice* Device, const TErrorDocument& Doc) {
  auto* errors = Device ? Device->Sibling<TErrorsService>("ErrorsService") : nullptr;
  if (!errors) return ShowMessage(GetInfoSysText(u"HTML_Not_Available"));
  auto* parameters = Device->Sibling<TParameterService>("ParameterService");
  try {
    const std::filesystem::path file = ResolvePath(ErrorDocumentName(Doc, parameters));
    errors->CreateHtmlErrorListDoc(file.u16string(), parameters, Doc.Layer);
    OpenDocument(file);
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

void CreateHtmlMotionCmdListDoc(TDevice* Device) {
  const auto* parameters = Device ? Device->Sibling<TParameterService>("ParameterService") : nullptr;
  const auto* units = Device ? Device->Sibling<TUnitService>("UnitService") : nullptr;
  if (!parameters || !units) return ShowMessage(GetInfoSysText(u"HTML_Not_Available"));
  auto* panel = Device->Sibling<TMotionCmdListDocument>("ControlPanelService");
  if (!panel) return ShowMessage(u"Control Panel Service does not exist!");
  try {
    const std::filesystem::path file = ResolvePath(RefDocDir() + u"MotionCmdList.htm");
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);  // a failure shows at the write
    panel->CreateHtmlMotionCmdListDoc(PathToWide(file), *units);
    OpenDocument(file);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace

void TTreeAppForm::ConnectErrorDocuments() {
  for (const TErrorDocument& doc : ErrorDocuments) {
    QAction* action = Action(doc.Action);
    FWired.insert(action);
    FCommands[action] = [this, &doc] { CreateHtmlErrorDoc(CurrentDevice(), doc); };
  }
  Wire("CreateHtmlMotionCmdListDoc", [this] { CreateHtmlMotionCmdListDoc(CurrentDevice()); });
}

}  // namespace vt
