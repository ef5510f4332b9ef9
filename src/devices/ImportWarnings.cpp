// The import warnings and their log file; see ImportWarnings.h.
#include "devices/ImportWarnings.h"

#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/FileOperations.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "runtime/files/ProgramFolders.h"
#include "sl/text/FileStreams.h"

namespace vt {

namespace {

const char* TypeText(std::int32_t MsgType) {
  switch (MsgType) {
    case iwInfo:
      return "Info,";
    case iwWarning:
      return "Warning,";
    default:
      return "Change,";
  }
}

}  // namespace

TImportWarnings& ImportWarnings() {
  static TImportWarnings warnings;
  return warnings;
}

void TImportWarnings::Add(std::int32_t MsgType, const AnsiString& Path, std::int32_t UPID, const AnsiString& Msg) {
  FImpWarnList.push_back({Path, UPID, Msg, MsgType});
}

AnsiString TImportWarnings::UPIDText(std::int32_t UPID) { return Format("%4.4x", UPID) + "h"; }

AnsiString TImportWarnings::LogLine(const TImpWarnItem& Item) {
  return TypeText(Item.MsgType) + UPIDText(Item.UPID) + ", " + Item.Path + ", " + Item.Msg;
}

WideString TImportWarnings::AutomaticLogName() {
  const WideString folder = (AppDataDir.empty() ? WorkDir : AppDataDir) + u"LOG/";
  const WideString stem = folder + u"ImpLog_" + FormatDateTime(u"yyyymmdd'_'hhnnss", CurrentDateTime());
  // Two loads within one second would share a name, the second log replacing the first.
  WideString name = stem + u".log";
  for (int n = 2; FileExists(name); ++n) name = stem + u"_" + AnsiToWide(std::to_string(n)) + u".log";
  return name;
}

void TImportWarnings::SaveWarnings(bool ChooseFile) {
  try {
    WideString name;
    if (ChooseFile) {
      name = ExecuteSaveDialog(u"Import warnings(*.log)|*.log", u".log");
      if (name.empty()) return;
    } else {
      name = AutomaticLogName();
      ForceDirectories(name.substr(0, name.rfind(u'/')));
    }
    const QDateTime now = CurrentDateTime();
    AnsiString text = "Date: " + WideToAnsi(FormatDateTime(u"dd.mm.yyyy", now)) + "\r\n" +
                      "Time: " + WideToAnsi(FormatDateTime(u"hh:nn:ss", now)) + "\r\n" +
                      "Configuration File Name: " + FConfigurationName + "\r\n\r\n";
    if (!FImpWarnList.empty()) text += "Type of Message, UPID, Path, Message\r\n\r\n";
    for (const TImpWarnItem& item : FImpWarnList) text += LogLine(item) + "\r\n";
    // A log is complete or not there: a chosen file keeps its old text until the new
    // one is whole on the disk.
    auto file = MakeRef<TSLCharFile>();
    WriteFileReplacing(*file, name, [&] { file->WriteBlock(text.data(), text.size()); });
    AFileName = WideToAnsi(name);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
