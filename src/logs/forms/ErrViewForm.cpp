// The error list window; see ErrViewForm.h.
#include "logs/forms/ErrViewForm.h"

#include "logs/ErrorsService.h"
#include "logs/EventLogExport.h"

namespace vt {

// Supplies the error log's share of a list window: the names, captions and column widths the base
// class builds from, and the overrides that turn the service's errors into rows, file lines and a
// printout. The base class decides when each override runs and tests that a service is bound
// first, because the overrides use the service without a null test of their own.
TErrViewForm::TErrViewForm()
    : TEventLogViewForm({"ErrViewForm", 654, 647, "Errors", "ToolButton3", "ReadErrAct", "Read Errors",
                         u"ActCap_ErrorsRead", "ClearErrAct", "Clear errors view", "SaveAct", "Save Errors",
                         u"ActCap_ErrorsSave", {"Event Time", "Error Code", "Error Message", "Source"},
                         {120, 70, 250, 250}, "Actual Drive Time : ", u"Errors(*.txt)|*.txt"}) {}

TErrorsService* TErrViewForm::FErrorsService() const { return static_cast<TErrorsService*>(Service()); }

void TErrViewForm::FillList() {
  const TErrorsService& service = *FErrorsService();
  for (int i = 0; i < service.ErrCount(); ++i) {
    TError& e = *service.ErrAtIndex(i);
    // The row stores the address of the error's own property list, so the error has to outlive its
    // row.
    AddItem({EventTimeText(e.FErrTime, e.FErrRealTime), ErrorCodeText(e), e.FErrCaption, e.FSourceCaption},
            &e.FPropList);
  }
}

std::vector<AnsiString> TErrViewForm::FileLines() const { return ErrorFileLines(*FErrorsService()); }

TListReport TErrViewForm::Report(const QDateTime& When) const { return ErrorReport(*FErrorsService(), When); }

// Only the drive's log versions 3 and 4 are read again on request.
bool TErrViewForm::ReadEnabled() const {
  const std::int32_t version = FErrorsService()->ServiceVersion();
  return (version == 3 || version == 4) && Online();
}

bool TErrViewForm::ListEmpty() const { return FErrorsService()->ErrCount() == 0; }

void TErrViewForm::ReadOnShow() { FErrorsService()->ReadErrors(); }

}  // namespace vt
