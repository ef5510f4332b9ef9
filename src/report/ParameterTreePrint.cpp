// See ParameterTreePrint.h.
#include "report/ParameterTreePrint.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "parameters/data/RawDataImport.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/DirectoryParameters.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/OpenDocument.h"
#include "report/HtmlTreeDoc.h"
#include "report/ParameterReport.h"
#include "report/ParameterTextExport.h"
#include "report/UPIDList.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/settings/ApplicationState.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Carries out the document commands on a device's parameter tree and writes the block framing that
// the text export and the UPID list share. A command run through Execute is stored in FState and
// waits for the service's execute step; Work then runs it and, one step later, drops the
// connection. The direct saves skip that queue but share the same members, with Finally putting
// the state back. Files are built in a TAtomicFile whose Commit comes last, after the final line.
std::function<bool()>& HexChoice() {
  // Built on the first call, so the setter and the reader reach the same object whatever the order
  // in which other statics are initialised.
  static std::function<bool()> choice;
  return choice;
}

// The variable service of the device, none when it has none.
TVariableService* VariableServiceOf(const TDevice& Device) {
  // The existence test comes first because GetService raises an error for an entry the device
  // lacks, while here its absence is a normal case.
  return Device.ServiceExists("VariableService") ? dynamic_cast<TVariableService*>(Device.GetService("VariableService"))
                                                 : nullptr;
}

TUnitSystem UnitSystemOf(const TParameterService& Service) {
  const auto* units = Service.Device()->Sibling<TUnitService>("UnitService");
  return units ? units->GetUnitSystem() : usMetric;
}

}  // namespace

// The emptiness test is needed because calling an empty std::function throws; passing an empty
// Choice to the setter therefore brings back the hexadecimal default.
bool RawDataHexChoice() { return HexChoice() ? HexChoice()() : true; }

void SetRawDataHexChoice(std::function<bool()> Choice) { HexChoice() = std::move(Choice); }

// Levels are matched exactly, not as thresholds: 7 gives the service mask, but 8 falls to the
// guest's.
std::uint8_t HtmlPermissionOfLevel(std::int32_t Level) {
  switch (Level) {
    case 3: return UserMask;
    case 7: return ServiceMask;
    case 15: return DeveloperMask;
    default: return GuestMask;
  }
}

// The cast drops the upper 32 bits, so 0x100000ABC prints as "0ABC", and -1 gives eight digits
// because the width of four is a minimum.
AnsiString Hex4(std::int64_t Value) { return Format("%4.4X", static_cast<std::uint32_t>(Value)); }

namespace {

void OpenParameterBlock(TAtomicFile& File, TParameterService& Service, const TParameter& First,
                        std::string_view ColumnLine) {
  // If the entry is not a TModuleService the cast gives null, the loop below does not run and the
  // block starts at "@StartData".
  const auto* modules = dynamic_cast<TModuleService*>(Service.Device()->GetService("ModuleService"));
  const AnsiString tree = First.GetTree();
  for (int i = 0; modules && i < modules->GetModuleCount(); ++i) {
    const TModuleItem& module = *modules->GetModule(i);
    // The module name is wide and the tree name is ANSI, so the comparison is made on the
    // converted name.
    if (WideToAnsi(module.Name()) != tree) continue;
    File.WriteLine("");
    File.WriteLine("@StartObject,Parameter");
    File.WriteLine("@TreeFileName," + WideToAnsi(module.Name()));
    File.WriteLine(Format("@TreeLayer,%d", module.TreeLevel()));
    File.WriteLine(Format("@TreeID,%d", module.TreeID()));
    File.WriteLine(Format("@MainVersion,%d", module.Version()));
    File.WriteLine(Format("@SubVersion,%d", module.SubVersion()));
    File.WriteLine("@Revision," + WideToAnsi(module.BetaInfo()));
    break;
  }
  File.WriteLine("@StartData");
  File.WriteLine(ColumnLine);
}

}  // namespace

void WriteParameterBlocks(TAtomicFile& File, TParameterService& Service, std::string_view ColumnLine,
                          const TBlockLines& Lines) {
  const TParameterIndex& list = Service.ParameterList();
  for (int i = 0; i < list.Count(); ++i) {
    TParameter* folder = list.At(i).Node;
    // Deeper folders are passed over here because the ForEach of their level 1 folder already
    // reaches them; taking them too would write their lines twice.
    if (!dynamic_cast<TDirectoryParameter*>(folder) || folder->Level() != 1) continue;
    bool open = false;
    folder->ForEach(
        [&](TParameter* Node, bool&) {
          for (const AnsiString& line : Lines(*Node)) {
            // The block is opened at the first line, not at the folder, so a folder without lines
            // leaves no trace in the file. The node passed is the one that gave that line, and its
            // tree name picks the module.
            if (!open) OpenParameterBlock(File, Service, *Node, ColumnLine);
            open = true;
            File.WriteLine(line);
          }
        },
        false);
    if (open) CloseParameterBlock(File);
  }
}

void WriteFileHead(TAtomicFile& File, std::string_view FileType) {
  File.WriteLine("@FileType," + AnsiString(FileType));
  File.WriteLine("@FormatVersion,1");
}

void CloseParameterBlock(TAtomicFile& File) {
  File.WriteLine("@EndData");
  File.WriteLine("@EndObject");
  File.WriteLine("");
}

TParameterTreePrint::TParameterTreePrint() {
  // Both callbacks hold this object's address, so it must not move or be copied while the client
  // can still call them.
  FServiceClient.OnExecute = [this](TServiceClient* Client) { Work(Client); };
  FServiceClient.OnNotify = [this](void* Sender) { ServiceClientNotify(Sender); };
}

TParameterTreePrint::~TParameterTreePrint() = default;

// An action pending keeps the client connected until the step after it; a device that
// went meanwhile took the client's connection, and with it the action, away.
bool TParameterTreePrint::Busy() const { return FServiceClient.GetConnected(); }

bool TParameterTreePrint::Execute(std::uint8_t Action, TParameter* StartNode) {
  // Set before the checks, so after a refused call it names the action last asked for, not the one
  // still pending.
  CurrentAction = Action;
  if (Busy()) return false;
  auto* service = dynamic_cast<TParameterService*>(DeviceManager()->GetService(DeviceName, "ParameterService"));
  if (!service) return false;
  FParameterService = service;
  // From here on Busy is true, so the connection is made only after the service has been found; a
  // failed lookup leaves the object free for the next command.
  FServiceClient.Connect(&service->Provider());
  FVariableService = VariableServiceOf(*service->Device());
  // A code that the switch does not know keeps this state, and Work then goes straight to the
  // disconnect.
  FState = stReady;
  switch (Action) {
    case ActPrint:
      FState = stPrint;
      // Must not be null for this action: PrintParameters dereferences it when the step runs.
      FSelectedPrintPar = StartNode;
      break;
    case ActSaveDiffs: FState = stSaveDiffs; break;
    case ActSaveAll: FState = stSaveAll; break;
    case ActCreateHtmlTreeDoc: FState = stCreateHtmlTreeDoc; break;
    default: break;
  }
  // Comes last because Work reads the state and the members set above.
  FServiceClient.Request();
  return true;
}

// FState also holds a queued action, so the direct saves belong to times when Busy is false: the
// reset here would clear that action, and its step would merely disconnect.
void TParameterTreePrint::Finally(const std::function<void()>& Action) {
  try {
    Action();
  } catch (...) {
    FState = stReady;
    throw;
  }
  FState = stReady;
}

void TParameterTreePrint::Work(TServiceClient* Client) {
  const TState state = FState;
  if (state == stReady) {
    FServiceClient.Disconnect();
    return;
  }
  // Reset before the action runs, so that the next step disconnects even if the action throws.
  // With ActSaveAll, the first step copies stSaveAll, sets stReady and saves; the second finds
  // stReady and disconnects.
  FState = stReady;
  // A failed action is shown here, so that the client stays current and the next step
  // disconnects it.
  try {
    FRootParameter = FParameterService->TreeRoot();
    switch (state) {
      case stPrint: PrintParameters(); break;
      case stSaveDiffs: SaveParameters(SaveChanged); break;
      case stSaveAll: SaveParameters(SaveAll); break;
      case stCreateHtmlTreeDoc: CreateHtmlTreeDoc(); break;
      default: break;
    }
  } catch (const std::exception& e) {
    LogError(Utf8ToAnsi(e.what()));
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TParameterTreePrint::ServiceClientNotify(void* Sender) {
  if (FState != stPrint && FState != stSaveDiffs) return;
  const TServiceProvider* provider = FServiceClient.Provider();
  // Continue needs a connected provider that has this client as its current one and is waiting for
  // it; otherwise the notify changes nothing.
  if (provider && provider->CurrentClient() == &FServiceClient && provider->Status() == psWaitClient)
    FServiceClient.Continue();
}

void TParameterTreePrint::PrintParameters() {
  if (!Printer) throw Exception("TParameterTreePrint.PrintParameters: no printer");
  // The report is collected completely before printing starts, so an error while reading the
  // parameters occurs before a print job is begun.
  PrintParameterReport(*Printer, ParameterReportOf(*FParameterService, *FSelectedPrintPar, IncludeRoot, Permission,
                                                   QDateTime::currentDateTime()));
}

void TParameterTreePrint::CreateHtmlTreeDoc() {
  std::error_code ec;
  std::filesystem::create_directories(FileName.parent_path(), ec);  // a failure shows at the open
  const auto missing = WriteHtmlTreeDocFile(FileName, *FParameterService, FVariableService, FirmwareLayers, Permission,
                                            ApplicationState().InfoSysLang);
  if (missing)
    ShowMessage(AnsiToWide(
        Format("The layer name parameter %4.4Xh is missing: the document ends before that layer.", *missing)));
  // Also reached after the message about a missing layer name, so the shortened document is opened
  // too; an exception from the writer skips it.
  OpenDocument(FileName);
}

void TParameterTreePrint::SaveParameters(std::uint8_t SaveAttribute) {
  SaveParametersOf(FParameterService, SaveAttribute);
}

void TParameterTreePrint::SaveParametersOf(TParameterService* AParameterService, std::uint8_t SaveAttribute) {
  SaveParameterFile(AParameterService, SaveAttribute, "@FormatVersion,1", [](TAtomicFile&) {});
}

// Its own format version, and the end mark last: an import knows a file cut between two
// blocks.
void TParameterTreePrint::SaveRawDataFile(TParameterService* AParameterService, std::uint8_t SaveAttribute,
                                          const std::function<void(TAtomicFile&)>& Objects) {
  SaveParameterFile(AParameterService, SaveAttribute, RawDataFormatVersion, [&](TAtomicFile& File) {
    Objects(File);
    File.WriteLine(AnsiString(RawDataEndMark));
  });
}

// The order is fixed: file type, format version, parameters, then whatever Objects adds. The two
// callers differ in the version and in Objects, which is why both are passed in.
void TParameterTreePrint::SaveParameterFile(TParameterService* AParameterService, std::uint8_t SaveAttribute,
                                            std::string_view FormatVersion,
                                            const std::function<void(TAtomicFile&)>& Objects) {
  Finally([&] {
    TAtomicFile file(FileName);
    file.WriteLine(AnsiString(RawDataFileType));
    file.WriteLine(AnsiString(FormatVersion));
    // Without a service the file holds its two head lines and what Objects writes.
    if (AParameterService) WriteParametersTo(file, AParameterService, SaveAttribute);
    Objects(file);
    // An exception from any writer above passes this line by, so a partly written file does not
    // become FileName.
    file.Commit();
  });
}

void TParameterTreePrint::WriteParametersTo(TAtomicFile& File, TParameterService* AParameterService,
                                            std::uint8_t SaveAttribute) {
  FParameterService = AParameterService;
  // The first field is the export's All flag: SaveAll (2) sets it, and any other value, such as
  // SaveChanged (1), writes just the values that differ from their defaults.
  WriteParameterText(File, *AParameterService, {SaveAttribute == SaveAll, UnitSystemOf(*AParameterService)});
}

void TParameterTreePrint::CreateUPIDList(TParameterService* AParameterService) {
  FParameterService = AParameterService;
  // May be null for a device without variables; the list writer is given it as it is.
  FVariableService = VariableServiceOf(*AParameterService->Device());
  Finally([&] {
    TAtomicFile file(FileName);
    WriteFileHead(file, "UPID_LIST");
    WriteUPIDList(file, *AParameterService, FVariableService);
    file.Commit();
  });
}

TParameterTreePrint& ParameterTreePrint() {
  static TParameterTreePrint* printer = new TParameterTreePrint;  // never freed, as its client may be connected
  return *printer;
}

}  // namespace vt
