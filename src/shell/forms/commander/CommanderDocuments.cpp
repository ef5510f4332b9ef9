// The commander's commands on the parameter documents of the current device: the
// parameter text files "All Parameters" and "Changed Parameters", the raw-data file of
// "Export Raw Data", the UPID list and the
// five "HTML Parameter Documents", one per firmware layer. Each
// asks the shared tree printer first, so that a busy printer leaves the chosen file as
// it was; see CommanderWindow.h and report/ParameterTreePrint.h. The raw-data file of
// "Import Raw Data" is read back into the parameter service here too.
#include <QAction>
#include <QPrinter>

#include <filesystem>

#include "config/forms/RawDataCheckForm.h"
#include "controlpanel/CommandTableService.h"
#include "curves/Curve.h"
#include "curves/CurveService.h"
#include "devices/Device.h"
#include "parameters/data/RawDataImport.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/DirectoryParameters.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/PathResolver.h"
#include "report/ParameterTreePrint.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/pagelayout/PrintDialog.h"
#include "runtime/settings/Translations.h"
#include "shell/forms/commander/CommanderWindow.h"
#include "shell/forms/commander/InstanceDocuments.h"
#include "shell/forms/projects/RawDataImportRun.h"

namespace vt {

namespace {

// The device of the current entry's parameter service; none (nothing to do) without one.
TDevice* ParameterDevice(TDevice* Device) {
  return Device && Device->ServiceExists("ParameterService") && Device->GetService("ParameterService") ? Device
                                                                                                       : nullptr;
}

// Runs a command of the tree printer: refused while it is busy; an error is shown.
void RunTreePrintCommand(const std::function<void(TParameterTreePrint&)>& Command) {
  TParameterTreePrint& printer = ParameterTreePrint();
  if (printer.Busy()) {
    ShowMessage(TreePrintBusyText);
    return;
  }
  try {
    Command(printer);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// Asks for the file of the device's document; none when the user cancelled or the
// device was logged out while the dialog was open. The file is written whole later.
std::optional<std::filesystem::path> AskDocumentFile(TDevice& Device, const char16_t* Filter,
                                                     const char16_t* DefaultExt) {
  const WideString name =
      TLookAgain(&Device).Run([&] { return ExecuteSaveDialog(Filter, DefaultExt); }).value_or(WideString());
  if (name.empty()) return std::nullopt;
  return WideToPath(name);
}

}  // namespace

void PrintParameterFolder(TDevice& Device, TGenericDirParameter& Folder, bool Root, std::uint8_t Permission) {
  if (ParameterTreePrint().Busy()) {
    ShowMessage(TreePrintBusyText);
    return;
  }
  // The dialogs let events run: a logout meanwhile frees the device with its tree.
  const TLookAgain opened(&Device);
  auto paper = std::make_shared<QPrinter>(QPrinter::HighResolution);
  if (!opened.Run([&] { return ExecutePrintDialog(*paper); }).value_or(false)) return;
  if (opened.Run([&] {
        return MessageDlg(GetInfoSysText(Root ? u"Msg_ParameterAllPrint" : u"Msg_ParameterSelPrint"), mtConfirmation,
                          MsgDlgButton(mbYes) | MsgDlgButton(mbCancel));
      }) != mrYes)
    return;
  RunTreePrintCommand([&](TParameterTreePrint& Printer) {
    Printer.Printer = paper;
    Printer.DeviceName = Device.Name();
    Printer.IncludeRoot = false;
    Printer.Permission = Permission;
    Printer.Execute(TParameterTreePrint::ActPrint, &Folder);
  });
}

void TTreeAppForm::ConnectDocumentCommands() {
  Wire("SaveParameterAct", [this] { SaveParameterFile(TParameterTreePrint::ActSaveAll); });
  Wire("SaveParameterChangesAct", [this] { SaveParameterFile(TParameterTreePrint::ActSaveDiffs); });
  Wire("CreateUPIDList", [this] { CreateUPIDListFile(); });
  for (std::size_t i = 0; i < std::size(InstanceDocuments); ++i)
    Wire(InstanceDocuments[i].TreeAction, [this, i] {
      CreateHtmlTreeDocFile(SoftwareInstances[i].Bit, SoftwareInstances[i].TreeUPID, InstanceDocuments[i].TreeFile);
    });
}

void TTreeAppForm::CreateHtmlTreeDocFile(std::int32_t Layer, std::int32_t NameUPID, const char16_t* FileName) {
  TDevice* device = ParameterDevice(CurrentDevice());
  if (!device) {
    ShowMessage(GetInfoSysText(u"HTML_Not_Available"));
    return;
  }
  auto* service = dynamic_cast<TParameterService*>(device->GetService("ParameterService"));
  const AnsiString name = TextValueOrEmpty(service, NameUPID);
  const WideString file = RefDocDir() + (name.empty() ? WideString(FileName) : AnsiToWide(name) + u".htm");
  RunTreePrintCommand([&](TParameterTreePrint& Printer) {
    Printer.DeviceName = device->Name();
    Printer.IncludeRoot = false;
    Printer.Permission = HtmlPermissionOfLevel(device->GetUserPermission());
    Printer.FileName = ResolvePath(file);
    Printer.FirmwareLayers = Layer;
    Printer.Execute(TParameterTreePrint::ActCreateHtmlTreeDoc);
  });
}

void TTreeAppForm::SaveParameterFile(std::uint8_t Action) {
  TDevice* device = ParameterDevice(CurrentDevice());
  if (!device) return;
  RunTreePrintCommand([&](TParameterTreePrint& Printer) {
    const auto file = AskDocumentFile(*device, u"Parameters (*.pvl)|*.pvl", u"pvl");
    if (!file) return;
    Printer.DeviceName = device->Name();
    Printer.IncludeRoot = false;
    Printer.FileName = *file;
    Printer.Execute(Action);
  });
}

// The parameters go through the printer's direct export, whose number form is the
// dialog's, and so do the curves and the command table's defined entries; the file takes
// its place only when all of them are written.
void TTreeAppForm::WriteRawDataFile(TDevice& Device, bool Parameters, bool AllParameters) {
  RunTreePrintCommand([&](TParameterTreePrint& Printer) {
    const auto path = AskDocumentFile(Device, u"Raw Data File (*.pvl)|*.pvl| CSV (*.csv)|*.csv", u"pvl");
    if (!path) return;
    auto* service = ParameterDevice(&Device) ? dynamic_cast<TParameterService*>(Device.GetService("ParameterService"))
                                             : nullptr;
    Printer.DeviceName = Device.Name();
    Printer.IncludeRoot = false;
    Printer.FileName = *path;
    const TRawDataCheckForm& dialog = RawDataCheckForm();
    Printer.SaveRawDataFile(Parameters ? service : nullptr, AllParameters ? 2 : 1, [&](TAtomicFile& File) {
      if (const auto* curves = Device.Sibling<TCurveService>("CurveService"); curves && dialog.GetExportCurves())
        curves->ExportRawData(File, RawDataHexChoice(), [&](bool Download, int Index) {
          return Download ? dialog.GetExportDownloadCurveWithIndex(Index) : dialog.GetExportHelpCurveWithIndex(Index);
        });
      if (const auto* table = Device.Sibling<TCommandTableService>("CommandTableService");
          table && dialog.GetExportCommandTable())
        table->WriteRawDataToFile(File, RawDataHexChoice());
    });
  });
}

void TTreeAppForm::ImportRawDataFile(TDevice* Device, const WideString& FileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(WideToPath(FileName), ec))
    throw Exception("File with name " + WideToAnsi(FileName) + " doesn't exist!");
  FRawDataImport = std::make_unique<TRawDataImportRun>(Device, FileName, this, [this](const AnsiString& Error) {
    FRawDataImport.release()->deleteLater();
    if (Error.empty()) return;
    LogError("TTreeAppForm.ImportRawData_ActExecute: " + Error);
    ShowMessage(u"There is an Error by import raw data");
  });
}

namespace {

TParameterService& RawDataParameterService(TDevice* Device) {
  if (!Device) throw Exception("Error: Device not found");
  TParameterService* service = ParameterServiceOf(Device);
  if (!service) throw Exception("Error: ParameterService not found");
  return *service;
}

}  // namespace

void CheckRawDataDevice(TDevice* Device) { RawDataParameterService(Device); }

bool RawDataDeviceReady(TDevice* Device) {
  const TParameterService* service = Device ? ParameterServiceOf(Device) : nullptr;
  return !service || service->IsReady();
}

void CheckRawDataImport(TDevice* Device, const std::vector<AnsiString>& Lines) {
  CheckRawDataDevice(Device);
  // The whole file is checked before any of it is taken: one cut short or with a broken
  // block changes nothing, its parameters neither, and nothing goes to the drive.
  CheckRawDataFile(Lines);
}

void TakeRawDataLines(TDevice* Device, const std::vector<AnsiString>& Lines, TCurveBlocks CurveBlocks) {
  TParameterService& service = RawDataParameterService(Device);
  auto* curves = Device->Sibling<TCurveService>("CurveService");
  auto* table = Device->Sibling<TCommandTableService>("CommandTableService");
  const TRef<TSLDictionary> entries = table ? table->ReadCTValue_PVL(Lines) : nullptr;
  service.SetParameterValue_PVL(Lines);
  if (curves) curves->ImportRawData(std::move(CurveBlocks));
  // The imported table goes into an online drive as the curves do.
  if (table) table->ImportRawData(entries);
}

void ImportRawDataLines(TDevice* Device, const std::vector<AnsiString>& Lines) {
  CheckRawDataImport(Device, Lines);
  auto* curves = Device->Sibling<TCurveService>("CurveService");
  TakeRawDataLines(Device, Lines, curves ? ReadCurveBlocks(Lines, curves) : TCurveBlocks());
}

void TTreeAppForm::CreateUPIDListFile() {
  TDevice* device = ParameterDevice(CurrentDevice());
  if (!device) return;
  RunTreePrintCommand([&](TParameterTreePrint& Printer) {
    const auto file = AskDocumentFile(*device, u"UPID List (*.csv)|*.csv", u"csv");
    if (!file) return;
    Printer.DeviceName = device->Name();
    Printer.IncludeRoot = false;
    Printer.FileName = *file;
    Printer.CreateUPIDList(dynamic_cast<TParameterService*>(device->GetService("ParameterService")));
  });
}

}  // namespace vt
