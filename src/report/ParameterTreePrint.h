// The one object behind the document commands on a device's parameter tree: the
// printed report, the parameter text export (all or the changed parameters), the HTML
// reference document and the UPID list. The report, the exports run by Execute and the
// HTML document run as a request of the device's parameter service: the object's client
// is the provider's current client while the action runs inside one execute step, so no
// other parameter transaction of that device runs meanwhile; the next step disconnects.
// The raw-data export and the UPID list call their writers directly.
//
// One instance per process (ParameterTreePrint()), made on first use, never freed.
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/TextConversion.h"
#include "runtime/tasks/Services.h"

class QPrinter;

namespace vt {

class TDevice;
class TParameter;
class TParameterService;
class TAtomicFile;
class TVariableService;

// Whether the parameter text export writes hexadecimal lines (else decimal): asked anew
// for every parameter. Until the raw-data dialog keeps the choice it is hexadecimal;
// SetRawDataHexChoice points it at whatever holds the choice.
bool RawDataHexChoice();
void SetRawDataHexChoice(std::function<bool()> Choice);

// What a command says instead of starting while the tree printer is Busy.
inline constexpr const char16_t* TreePrintBusyText = u"A parameter document is being made: try again once it is done.";

// Read masks of the reference documents by user level: GUEST 0x40, USER 0x03, SERVICE
// 0x0C, DEVELOPER 0x30, any other level the guest's.
std::uint8_t HtmlPermissionOfLevel(std::int32_t Level);

class TParameterTreePrint {
 public:
  enum TState : std::uint8_t { stReady, stPrint, stSaveDiffs, stSaveAll, stCreateHtmlTreeDoc };
  // Action codes of Execute.
  static constexpr std::uint8_t ActPrint = 1;
  static constexpr std::uint8_t ActSaveDiffs = 3;
  static constexpr std::uint8_t ActSaveAll = 4;
  static constexpr std::uint8_t ActCreateHtmlTreeDoc = 5;
  // FSaveAttribute: only the changed parameters, all of them.
  static constexpr std::uint8_t SaveChanged = 1;
  static constexpr std::uint8_t SaveAll = 2;

  TParameterTreePrint();
  ~TParameterTreePrint();
  TParameterTreePrint(const TParameterTreePrint&) = delete;
  TParameterTreePrint& operator=(const TParameterTreePrint&) = delete;

  // An action pending, or its client not yet disconnected: a command that would empty
  // its file first asks this and leaves the file alone.
  bool Busy() const;

  // Queues the action (codes above; any other code only connects, requests and
  // disconnects) for the device named DeviceName. False while Busy, or when the device's
  // "ParameterService" entry holds no service; the device manager's errors for an
  // unknown device or a device without that entry propagate. StartNode: the printed
  // subtree's root (action 1 only).
  bool Execute(std::uint8_t Action, TParameter* StartNode = nullptr);
  // The client's execute step: the pending action, or the disconnect after it.
  void Work(TServiceClient* Client);
  // The client's notify: a print or a save of the changed parameters waiting on the
  // service goes on.
  void ServiceClientNotify(void* Sender);

  // FileName becomes a raw-data file of the parameter text export, whole or not at all.
  void SaveParametersOf(TParameterService* AParameterService, std::uint8_t SaveAttribute);
  // The raw-data export: the same with the parameters left out when AParameterService is
  // none, followed by what Objects appends (the curves and command table) and the end mark.
  void SaveRawDataFile(TParameterService* AParameterService, std::uint8_t SaveAttribute,
                       const std::function<void(TAtomicFile&)>& Objects);
  // FileName becomes the service's UPID list, whole or not at all.
  void CreateUPIDList(TParameterService* AParameterService);

  // ---- Properties, set by the callers before Execute ----
  AnsiString DeviceName;
  std::filesystem::path FileName;
  bool IncludeRoot = false;
  std::uint8_t Permission = 0;
  std::int32_t FirmwareLayers = 0;
  // Where the report of action 1 is printed: the printer as its print dialog left it;
  // kept until the action has run.
  std::shared_ptr<QPrinter> Printer;

  // ---- State, read by tests and the commands ----
  std::uint8_t CurrentAction = 0;
  TState State() const { return FState; }
  TServiceClient& ServiceClient() { return FServiceClient; }

 private:
  // The parameter file of that format version, whole or not at all.
  void SaveParameterFile(TParameterService* AParameterService, std::uint8_t SaveAttribute,
                         std::string_view FormatVersion, const std::function<void(TAtomicFile&)>& Objects);
  // The text export of the changed (1) or all (2) parameters of FParameterService.
  void SaveParameters(std::uint8_t SaveAttribute);
  // The parameter text export appended to the file being written.
  void WriteParametersTo(TAtomicFile& File, TParameterService* AParameterService, std::uint8_t SaveAttribute);
  void PrintParameters();
  void CreateHtmlTreeDoc();
  // Runs Action with the state back at stReady on every way out of it.
  void Finally(const std::function<void()>& Action);

  TParameterService* FParameterService = nullptr;
  TVariableService* FVariableService = nullptr;
  TServiceClient FServiceClient;
  TState FState = stReady;
  TParameter* FRootParameter = nullptr;
  TParameter* FSelectedPrintPar = nullptr;
};

// The process's tree printer, made on first use.
TParameterTreePrint& ParameterTreePrint();

// The blocks of the text export and of the UPID list: one per top-level folder of the
// service's parameter list (in its order) that has a line, of the lines Lines gives for
// each node below the folder, in pre-order. A block opens with the module lines of the
// first module whose tree name is its first node's (none when none is), "@StartData"
// and the column line, and ends with "@EndData", "@EndObject" and an empty line. Raises
// the device's error when it has no "ModuleService".
using TBlockLines = std::function<std::vector<AnsiString>(TParameter& Node)>;
void WriteParameterBlocks(TAtomicFile& File, TParameterService& Service, std::string_view ColumnLine,
                          const TBlockLines& Lines);
// "@EndData", "@EndObject" and an empty line.
void CloseParameterBlock(TAtomicFile& File);

// The head of a raw-data file ("PVL") or a UPID list ("UPID_LIST"): its file type and
// format version lines.
void WriteFileHead(TAtomicFile& File, std::string_view FileType);

// At least four upper-case hexadecimal digits of the 32-bit pattern ("0ABC", "FFFFFFFF").
AnsiString Hex4(std::int64_t Value);

}  // namespace vt
