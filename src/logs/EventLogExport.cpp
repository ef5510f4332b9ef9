// The list windows' texts, files and printouts; see EventLogExport.h.
#include "logs/EventLogExport.h"

#include "devices/Device.h"
#include "logs/ErrorsService.h"
#include "logs/MessagesService.h"
#include "variables/VariableListPrintout.h"

namespace vt {

namespace {

// The printout's head names the device, its type and serial number; and its job title.
TListReport DeviceReport(const TEventLogService& Service, const char* What, const QDateTime& When) {
  // The service must have a device, as the pointer is used without a test.
  const TDevice& device = *Service.Device();
  TListReport report;
  report.JobTitle = device.Caption() + "/" + What;
  report.Header = What;
  // Only the head is taken from the variable list's printout. It gets the same When as the report,
  // so both carry one time.
  report.Head = VariableListPrintoutHead(device, Service.ParameterService(), nullptr, When).Head;
  report.When = When;
  report.LeadingBlank = true;
  return report;
}

}  // namespace

AnsiString EventTimeText(const AnsiString& Time, const AnsiString& RealTime) {
  // The operating time stands alone when RealTimeText gave an empty text, so no empty brackets
  // appear.
  return RealTime.empty() ? Time : Time + " (" + RealTime + ")";
}

AnsiString ErrorCodeText(const TError& Error) { return HexCodeText(Error.FErrorCode); }

std::vector<AnsiString> MessageFileLines(const TMessagesService& Service) {
  std::vector<AnsiString> lines;
  for (int i = 0; i < Service.MsgCount(); ++i) {
    const TMessage& m = *Service.MsgAtIndex(i);
    // The file has no heading line and leaves out the real time, which only the printout shows.
    lines.push_back(m.FMsgTime + ", " + m.FSourceCaption + ", " + m.FMsgCaption);
  }
  return lines;
}

std::vector<AnsiString> ErrorFileLines(const TErrorsService& Service) {
  // The heading is there even for an empty list; the fields below must keep its order.
  std::vector<AnsiString> lines{"@Event Time, @Error Code, @Error Message, @Source"};
  for (int i = 0; i < Service.ErrCount(); ++i) {
    const TError& e = *Service.ErrAtIndex(i);
    lines.push_back(e.FErrTime + ", " + ErrorCodeText(e) + ", " + e.FErrCaption + ", " + e.FSourceCaption);
  }
  return lines;
}

TListReport MessageReport(const TMessagesService& Service, const QDateTime& When) {
  TListReport report = DeviceReport(Service, "Messages", When);
  // Widths, headings and the cells of each row correspond by position, so a new column needs all
  // three.
  report.ColumnWidths = {3000, 6000, 5000};
  report.Heading = {"Event Time", "Message Caption", "Message Source"};
  // Runs from the last message to the first, the reverse of MessageFileLines; an empty list starts
  // at -1 and adds no rows.
  for (int i = Service.MsgCount() - 1; i >= 0; --i) {
    const TMessage& m = *Service.MsgAtIndex(i);
    report.Rows.push_back({EventTimeText(m.FMsgTime, m.FMsgRealTime), m.FMsgCaption, m.FSourceCaption});
  }
  return report;
}

TListReport ErrorReport(const TErrorsService& Service, const QDateTime& When) {
  TListReport report = DeviceReport(Service, "Errors", When);
  report.ColumnWidths = {3000, 3000, 6000, 5000};
  report.Heading = {"Event Time", "Error Code", "Error Message", "Error Source"};
  // Errors keep the order of the list, unlike the rows of MessageReport.
  for (int i = 0; i < Service.ErrCount(); ++i) {
    const TError& e = *Service.ErrAtIndex(i);
    report.Rows.push_back(
        {EventTimeText(e.FErrTime, e.FErrRealTime), ErrorCodeText(e), e.FErrCaption, e.FSourceCaption});
  }
  return report;
}

}  // namespace vt
