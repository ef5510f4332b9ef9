// The message list window; see MsgViewForm.h.
#include "logs/forms/MsgViewForm.h"

#include "logs/EventLogExport.h"
#include "logs/MessagesService.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

// Supplies the message log's share of a list window: the fixed names, captions and widths for the
// base class, and overrides that read the bound message service for rows, file lines and the
// printout. The base class calls them only after testing that a service is bound.
TMsgViewForm::TMsgViewForm()
    : TEventLogViewForm({"MsgViewForm", 680, 540, "Messages", "ToolButton1", "ReadMsgAct", "Read Messages",
                         u"ActCap_MsgRead", "ClearMsgAct", "Clear messages view", "SaveMsgAct", "Save Messages",
                         u"ActCap_MsgSave", {"Event Time", "Message", "Source"}, {120, 250, 250},
                         "Actual drive Time : ", u"Messages(*.txt)|*.txt"}) {}

TMessagesService* TMsgViewForm::FMessagesService() const { return static_cast<TMessagesService*>(Service()); }

void TMsgViewForm::FillList() {
  const TMessagesService& service = *FMessagesService();
  for (int i = 0; i < service.MsgCount(); ++i) {
    TMessage& m = *service.MsgAtIndex(i);
    // The row points at the message's own property list, so the message has to outlive its row.
    AddItem({EventTimeText(m.FMsgTime, m.FMsgRealTime), m.FMsgCaption, m.FSourceCaption}, &m.FPropList);
  }
}

std::vector<AnsiString> TMsgViewForm::FileLines() const { return MessageFileLines(*FMessagesService()); }

TListReport TMsgViewForm::Report(const QDateTime& When) const { return MessageReport(*FMessagesService(), When); }

// Reading needs the client's connection as well as an online device; an offline view is never
// connected by Show.
bool TMsgViewForm::ReadEnabled() const { return Connected() && Online(); }

bool TMsgViewForm::ListEmpty() const { return FMessagesService()->MsgCount() == 0; }

void TMsgViewForm::ReadOnShow() {
  LogInfo("Read Messages");
  FMessagesService()->ReadMessages();
}

}  // namespace vt
