// The variable list's printout; see VariableListPrintout.h.
#include "variables/VariableListPrintout.h"

#include "devices/Device.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/StringParameters.h"
#include "runtime/pagelayout/ListReport.h"
#include "variables/VariableSection.h"

namespace vt {

// Builds the head of a variable list's printout and turns a filled printout into a list report;
// the head function leaves Rows empty, so the list's rows have to be added before
// PrintVariableList runs.
TVariableListPrintout VariableListPrintoutHead(const TDevice& Device, const TParameterService* Parameters,
                                               const TDirItem* Section, const QDateTime& When) {
  TVariableListPrintout printout{Device.Caption(), {{"Device Name:", Device.Caption()}}, {}, When};
  // Looked up first, so a parameter the service doesn't have adds no line instead of a label
  // without a text.
  if (Parameters && Parameters->FindParameter(DeviceTypeUPID))
    printout.Head.emplace_back("Device Type:", TextValueOrEmpty(Parameters, DeviceTypeUPID));
  if (Parameters && Parameters->FindParameter(DeviceSerialNumberUPID))
    printout.Head.emplace_back("Serial Number:", TextValueOrEmpty(Parameters, DeviceSerialNumberUPID));
  if (Section) printout.Head.emplace_back("Variable Directory Name:", Section->FCaption);
  return printout;
}

void PrintVariableList(QPrinter& Printer, const TVariableListPrintout& Printout) {
  TListReport report;
  report.JobTitle = Printout.Title;
  report.Header = "Variables";
  report.Head = Printout.Head;
  report.ColumnWidths = {4000, 4000, 5000};
  report.Heading = {"Variable Name", "Variable UPID", "Variable Value"};
  // Each row's three texts must stand in the order of Heading and ColumnWidths: caption, UPID,
  // value.
  for (const auto& row : Printout.Rows) report.Rows.emplace_back(row.begin(), row.end());
  report.When = Printout.When;
  PrintListReport(Printer, report);
}

}  // namespace vt
