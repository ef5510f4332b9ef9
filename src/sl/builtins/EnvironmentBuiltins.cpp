// File-system, clock and user-interaction built-ins; see EnvironmentBuiltins.h.
#include "sl/builtins/EnvironmentBuiltins.h"

#include <cstdlib>

#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/FileOperations.h"
#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "sl/interpreter/ScriptQuestion.h"
#include "sl/text/FileStreams.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"

namespace vt {

namespace {

// A file or folder name operand: 8-bit text, handed to the file layer as wide text.
WideString NameOperand(TSLStack* Ops, int Depth) { return AnsiToWide(TextOperand(Ops, Depth)); }

void PushText(TSLStack* Ops, std::string_view Text) { PushNew<TSLString>(Ops, AnsiToWide(Text)); }

// name → Boolean
template <class Test>
void NameToBoolean(TSLContext* Context, Test test) {
  // The name is copied out and dropped before the test runs, so the test has no operand to care
  // for and a throwing one leaves the stack without the name.
  TSLStack* ops = Operands(Context);
  const WideString name = NameOperand(ops, 0);
  Drop(ops, 1);
  PushNew<TSLBoolean>(ops, test(name));
}

// 8-bit text → 8-bit text
template <class Part>
void NamePart(TSLContext* Context, Part part) {
  TSLStack* ops = Operands(Context);
  // A copy of its own, so that the text handed to part outlives the Drop.
  const AnsiString name = TextOperand(ops, 0);
  Drop(ops, 1);
  PushText(ops, part(name));
}

// One row ties the letter a script uses to the button of the dialog.
struct TButtonLetter {
  char Letter;
  TMsgDlgBtn Button;
};
// The answer of a box closed without any of its buttons.
constexpr char kNoLetter = '-';
// Read in both directions: from letter to button when the box is built, from result to letter when
// it is answered. The mark for no answer must not appear here as a letter.
constexpr TButtonLetter kButtonLetters[] = {{'Y', mbYes},   {'N', mbNo},    {'O', mbOK},    {'C', mbCancel},
                                            {'A', mbAbort}, {'R', mbRetry}, {'I', mbIgnore}};

// Finds upper-case letters only, so callers convert first; an unknown letter gives null.
const TButtonLetter* ButtonOfLetter(char Letter) {
  for (const TButtonLetter& b : kButtonLetters)
    if (b.Letter == Letter) return &b;
  return nullptr;
}

// The letter of the button that gave Result; none when the dialog showed no such button.
char AnswerLetter(TModalResult Result, TMsgDlgButtons Shown) {
  // A result counts only if its button was shown. A box with Yes and No that comes back with the
  // result of Cancel therefore gives '-'.
  for (const TButtonLetter& b : kButtonLetters)
    if (Shown & MsgDlgButton(b.Button) && ButtonResult(b.Button) == Result) return b.Letter;
  return kNoLetter;
}

// Only the first character counts, and its case matters: "W" and "Warning" both mean a warning,
// "warning" is refused. When the answer is false, Kind is unchanged.
bool DialogKind(std::string_view TypeText, TMsgDlgType& Kind) {
  if (TypeText.empty()) return false;
  switch (TypeText[0]) {
    case 'W': Kind = mtWarning; return true;
    case 'E': Kind = mtError; return true;
    case 'I': Kind = mtInformation; return true;
    case 'C': Kind = mtConfirmation; return true;
    default: return false;
  }
}

}  // namespace

AnsiString ChangeFileExt(std::string_view FileName, std::string_view Ext) {
  // The extension is the end of the name, so cutting off its length leaves the rest: a name of 9
  // characters with an extension of 4 keeps its first 5. Without an extension nothing is cut and
  // Ext is appended just as given.
  const AnsiString ext = ExtractFileNamePart(FileName, fnpExt);
  return AnsiString(FileName.substr(0, FileName.size() - ext.size())) + AnsiString(Ext);
}

// Current folder

void TSLChDirProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const WideString name = NameOperand(ops, 0);
  Drop(ops, 1);
  // ChangeDir returns 0 for success; any other code ends up in the message, so 3 reads "I/O error
  // 3".
  if (const int code = ChangeDir(name)) throw Exception(Format("I/O error %d", code));
}

void TSLSetCurrentDirProcedure::Execute(TSLContext* Context) {
  // The same change of folder as above, but a failure is answered with false instead of an
  // exception.
  NameToBoolean(Context, [](const WideString& name) { return ChangeDir(name) == 0; });
}

void TSLGetCurrentDirProcedure::Execute(TSLContext* Context) {
  PushText(Operands(Context), WideToAnsi(GetCurrentDir()));
}

void TSLGetDirProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  LongintOperand(ops, 0);  // the drive: on one file tree every drive's folder is the current one
  Drop(ops, 1);
  PushText(ops, WideToAnsi(GetCurrentDir()));
}

// Folders and files

void TSLCreateDirProcedure::Execute(TSLContext* Context) { NameToBoolean(Context, CreateDir); }
void TSLForceDirectoriesProcedure::Execute(TSLContext* Context) { NameToBoolean(Context, ForceDirectories); }
void TSLRemoveDirProcedure::Execute(TSLContext* Context) { NameToBoolean(Context, RemoveDir); }
void TSLDirectoryExistsProcedure::Execute(TSLContext* Context) { NameToBoolean(Context, DirectoryExists); }
void TSLFileExistProcedure::Execute(TSLContext* Context) { NameToBoolean(Context, FileExists); }
void TSLDeleteFileProcedure::Execute(TSLContext* Context) { NameToBoolean(Context, DeleteFile); }

void TSLFileGetAttrProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const WideString name = NameOperand(ops, 0);
  Drop(ops, 1);
  PushNew<TSLLongint>(ops, FileGetAttr(name));
}

void TSLFileSearchProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The folder list is the top operand and the name lies below it, the reverse of the order
  // FileSearch takes them in.
  const WideString folders = NameOperand(ops, 0);
  const WideString name = NameOperand(ops, 1);
  Drop(ops, 2);
  PushText(ops, WideToAnsi(FileSearch(name, folders)));
}

void TSLRenameFileProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The new name is on top, as the script writes the old one first.
  const WideString newName = NameOperand(ops, 0);
  const WideString oldName = NameOperand(ops, 1);
  Drop(ops, 2);
  PushNew<TSLBoolean>(ops, RenameFile(oldName, newName));
}

void TSLGetDirContentsProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const std::int32_t attr = Low32(LongintOperand(ops, 0));
  const WideString pattern = NameOperand(ops, 1);
  Drop(ops, 2);
  // Filled with one dictionary per entry found; when nothing matches, the script gets an empty
  // array, not an error.
  auto list = MakeRef<TSLArray>();
  for (const TSearchEntry& found : FindFiles(pattern, attr)) {
    auto entry = MakeRef<TSLDictionary>();
    entry->SetIntWithName(u"Attr", found.Attr);
    // The trip through 8-bit text gives the script the name in the same form that NameOperand
    // later makes of it when the script passes it back.
    entry->SetStrWithName(u"Name", AnsiToWide(WideToAnsi(found.Name)));
    entry->SetIntWithName(u"Size", found.Size);
    entry->SetIntWithName(u"Time", DateTimeToFileDate(found.Time));
    // The list must take the entry here, because the local reference ends with this pass.
    list->AddObject(entry.get());
  }
  ops->Push(list.get());
}

// File-name parts

void TSLChFileExtProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const AnsiString ext = TextOperand(ops, 0);
  const AnsiString name = TextOperand(ops, 1);
  Drop(ops, 2);
  PushText(ops, ChangeFileExt(name, ext));
}

void TSLExtFileExtProcedure::Execute(TSLContext* Context) {
  NamePart(Context, [](const AnsiString& name) { return ExtractFileNamePart(name, fnpExt); });
}
void TSLExtFileNameProcedure::Execute(TSLContext* Context) {
  NamePart(Context, [](const AnsiString& name) { return ExtractFileNamePart(name, fnpName); });
}
void TSLExtFilePathProcedure::Execute(TSLContext* Context) {
  NamePart(Context, [](const AnsiString& name) { return ExtractFileNamePart(name, fnpPath); });
}

// Clock. Day and month names come from the user's locale, as on a system whose
// 8-bit code page is the locale's, so they are handed over as they are.

void TSLDateProcedure::Execute(TSLContext* Context) {
  PushNew<TSLString>(Operands(Context), DateText(CurrentDateTime().date()));
}

void TSLTimeProcedure::Execute(TSLContext* Context) {
  PushNew<TSLString>(Operands(Context), TimeText(CurrentDateTime().time()));
}

void TSLDateTimeProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  const WideString format = NameOperand(ops, 0);
  Drop(ops, 1);
  PushNew<TSLString>(ops, FormatDateTime(format, CurrentDateTime()));
}

void TSLDaysUntilNowProcedure::Execute(TSLContext* Context) {
  TSLStack* ops = Operands(Context);
  // The operands are year, month, day, with the day on top. Each is cut to 16 bits, so -1 becomes
  // 65535 and fails the validity check, while 65537 counts as 1.
  const auto day = static_cast<std::uint16_t>(LongintOperand(ops, 0));
  const auto month = static_cast<std::uint16_t>(LongintOperand(ops, 1));
  const auto year = static_cast<std::uint16_t>(LongintOperand(ops, 2));
  Drop(ops, 3);
  const QDate date(year, month, day);
  // Tested before the subtraction, because QDate::daysTo gives 0 for an invalid date, which would
  // look like today.
  if (!date.isValid()) throw EConvertError("Invalid argument to date encode");
  // The distance has no sign: a date ten days ago and one ten days ahead both give 10.
  PushNew<TSLLongint>(ops, std::llabs(date.daysTo(CurrentDateTime().date())));
}

// The user

void TSLBeepProcedure::Execute(TSLContext*) { Beep(); }

// The box is asked outside the script's step (see ScriptQuestion.h); the procedure runs
// again with the letter of the answer.
void TSLMsgDlgProcedure::Execute(TSLContext* Context) {
  TContextInterface* ci = Context->ContextInterface();
  TSLStack* ops = Operands(Context);
  // A user value of 0 marks the first run, which reads the operands and asks. A later run skips
  // all of this and only collects the answer.
  if (GetUserValue(ci) == 0) {
    const AnsiString letters = UpperCaseAnsi(TextOperand(ops, 0));
    const AnsiString typeText = TextOperand(ops, 1);
    const WideString text = AnsiToWide(TextOperand(ops, 2));
    // Dropped before the checks, so an error leaves none of the three behind and the later run
    // does not meet them again.
    Drop(ops, 3);
    // No letters at all: an OK button, so that the dialog can be closed.
    TMsgDlgButtons buttons = letters.empty() ? MsgDlgButton(mbOK) : 0;
    for (char letter : letters) {
      const TButtonLetter* b = ButtonOfLetter(letter);
      if (!b) return RaiseStandardError(Context, u"illegal button AnsiChar");
      // Buttons form a set, so a repeated letter changes nothing: "YYN" shows two buttons.
      buttons |= MsgDlgButton(b->Button);
    }
    TMsgDlgType kind = mtInformation;
    if (!DialogKind(typeText, kind)) return RaiseStandardError(Context, u"illegal dialog type AnsiChar");
    // The question captures copies, because it may be asked after this run and its locals are
    // gone. When the call gives false, the run ends here without a result; otherwise the answer is
    // taken straight away below.
    if (!AskOutsideSlice(ci, [=] { return AnswerLetter(MessageDlg(text, kind, buttons), buttons); })) return;
  }
  const char letter = static_cast<char>(TakeAnswer(ci));
  // Only a button the dialog showed counts.
  if (letter == kNoLetter) return RaiseStandardError(Context, u"illegal msgdlg result");
  PushNew<TSLString>(ops, AnsiToWide(std::string(1, letter)));
}

}  // namespace vt
