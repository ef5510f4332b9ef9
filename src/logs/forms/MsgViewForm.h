// The message list window of a drive's message log (EventLogView.h): columns "Event
// Time", "Message", "Source"; its file lists the messages oldest first, its printout
// newest first.
#pragma once

#include "logs/forms/EventLogView.h"

namespace vt {

class TMessagesService;

class TMsgViewForm : public TEventLogViewForm {
 public:
  TMsgViewForm();

  TMessagesService* FMessagesService() const;

 protected:
  void FillList() override;
  std::vector<AnsiString> FileLines() const override;
  TListReport Report(const QDateTime& When) const override;
  bool ReadEnabled() const override;
  bool ListEmpty() const override;
  void ReadOnShow() override;
};

using TMsgViewFactory = TEventLogViewFactory<TMsgViewForm>;

}  // namespace vt
