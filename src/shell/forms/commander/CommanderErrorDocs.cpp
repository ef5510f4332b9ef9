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
#include "shell/forms/commander/InstanceDocuments.h"

namespace vt {

namespace {

// The tree's name when the drive names the layer's tree, else the layer's own name, as the
// parameter documents fall back (a drive without the tree would otherwise get no document
// and no word why).
WideString ErrorDocumentName(std::size_t Instance, const TParameterService* Parameters) {
  const std::int32_t name = SoftwareInstances[Instance].TreeUPID;
  const AnsiString tree =
      Parameters && Parameters->FindParameter(name) ? TextValueOrEmpty(Parameters, name) : AnsiString();
  if (tree.empty()) return RefDocDir() + InstanceDocuments[Instance].ErrorFile;
  return RefDocDir() + u"Errors_" + AnsiToWide(tree) + u".htm";
}

void CreateHtmlErrorDoc(TDevice* Device, std::size_t Instance) {
  auto* errors = Device ? Device->Sibling<TErrorsService>("ErrorsService") : nullptr;
  if (!errors) return ShowMessage(GetInfoSysText(u"HTML_Not_Available"));
  auto* parameters = Device->Sibling<TParameterService>("ParameterService");
  try {
    const std::filesystem::path file = ResolvePath(ErrorDocumentName(Instance, parameters));
    errors->CreateHtmlErrorListDoc(file.u16string(), parameters, SoftwareInstances[Instance].Bit);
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
  for (std::size_t i = 0; i < std::size(InstanceDocuments); ++i)
    Wire(InstanceDocuments[i].ErrorAction, [this, i] { CreateHtmlErrorDoc(CurrentDevice(), i); });
  Wire("CreateHtmlMotionCmdListDoc", [this] { CreateHtmlMotionCmdListDoc(CurrentDevice()); });
}

}  // namespace vt
