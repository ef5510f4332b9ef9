// The error list window of a drive's error log (EventLogView.h): columns "Event Time",
// "Error Code", "Error Message", "Source"; Read only for the drive's log versions 3 and 4.
#pragma once

#include "logs/forms/EventLogView.h"

namespace vt {

class TErrorsService;

class TErrViewForm : public TEventLogViewForm {
 public:
  TErrViewForm();

  TErrorsService* FErrorsService() const;

 protected:
  void FillList() override;
  std::vector<AnsiString> FileLines() const override;
  TListReport Report(const QDateTime& When) const override;
  bool ReadEnabled() const override;
  bool ListEmpty() const override;
  void ReadOnShow() override;
};

using TErrViewFactory = TEventLogViewFactory<TErrViewForm>;

}  // namespace vt
