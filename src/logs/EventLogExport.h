// What the message and error list windows show, save and print, taken from the services'
// lists: an entry's time text, the ".txt" files' lines (Windows-1252 with CR LF through
// TextLinesFile.h; the message file puts the source before the text) and the printouts.
#pragma once

#include <QDateTime>

#include <vector>

#include "platform/TextConversion.h"
#include "runtime/pagelayout/ListReport.h"

namespace vt {

class TErrorsService;
class TError;
class TMessage;
class TMessagesService;

// The operating time, with the real time in parentheses when there is one.
AnsiString EventTimeText(const AnsiString& Time, const AnsiString& RealTime);
// "%4.4x" followed by "h".
AnsiString ErrorCodeText(const TError& Error);

// One line per message in list order (ascending time): time, source, text.
std::vector<AnsiString> MessageFileLines(const TMessagesService& Service);
// The heading line, then one line per error in list order: time, code, text, source.
std::vector<AnsiString> ErrorFileLines(const TErrorsService& Service);

// The printouts of the device's logs: the messages newest first, the errors in list order.
TListReport MessageReport(const TMessagesService& Service, const QDateTime& When);
TListReport ErrorReport(const TErrorsService& Service, const QDateTime& When);

}  // namespace vt
