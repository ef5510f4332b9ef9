// The script debugger's model; see ScriptDebuggerModel.h.
#include "scripting/ScriptDebuggerModel.h"

#include <algorithm>

#include "platform/Format.h"
#include "platform/TextConversion.h"
#include "scripting/ValueOutline.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"

namespace vt {

// TScriptSelection

TScriptSelection::TScriptSelection(std::uint16_t StorageID, TSLObject* Script)
    : FNISel(0, 0, TTextSelection::kMarkNew), FStorageID(StorageID), FScript(Script) {}

// Makes no check for duplicates: ToggleBreak comes here only for a token without a breakpoint. The
// new mark must go last, because TScrModel::AddBreak takes the last index as its own.
void TScriptSelection::AddBreak(std::int32_t Pos, std::int32_t Len, std::int32_t UserData) {
  FBrkSelList.push_back(std::make_unique<TTextSelection>(Pos, Len, UserData));
}

void TScriptSelection::DelBreakAtPos(std::int32_t Pos) {
  auto found = std::find_if(FBrkSelList.begin(), FBrkSelList.end(), [&](const auto& Sel) {
    // The end is exclusive: a mark at 10 of length 4 covers 10 to 13. The sum is taken in 64 bits,
    // as it could overflow near the largest position.
    return Pos >= Sel->Pos && static_cast<std::int64_t>(Pos) < static_cast<std::int64_t>(Sel->Pos) + Sel->Len;
  });
  if (found == FBrkSelList.end())
    throw Exception(Format("%s.DelBreakAtPos: no selection at pos: %d found", ClassName(), Pos));
  FBrkSelList.erase(found);
}

// Matches the start of a mark only, unlike DelBreakAtPos, which accepts a position inside it.
int TScriptSelection::BreakAt(std::int32_t Pos) const {
  for (int i = 0; i < GetBrkCount(); ++i)
    if (GetBrkSel(i)->Pos == Pos) return i;
  return -1;
}

// TScrModel

void TScrModel::Fire(TScrMdlState State) {
  // Stored before the call, so a listener that reads the model sees the new state. Repeated states
  // are reported too: two files added in a row give two smsAddFile events.
  FState = State;
  if (OnChange) OnChange(this);
}

void TScrModel::SetState(TScrMdlState State) {
  if (State != FState) Fire(State);
}

void TScrModel::Clear() {
  FFileList.clear();
  FScrSelList.clear();
  Fire(smsClear);
}

void TScrModel::AddScript(const AnsiString& FileName, std::uint16_t StorageID) {
  const WideString name = AnsiToWide(FileName);
  // A listed name ends the call with no event and with FStorageID unchanged.
  for (const AnsiString& listed : FFileList)
    if (SameTextWideAnsi(name, listed)) return;
  FFileList.push_back(FileName);
  FStorageID = StorageID;
  TSLObject* script = StorageID != 0 ? StorageIDManager().GetIDInfo(StorageID).Data : nullptr;
  // Both lists grow before the event and stay in step: the selection has the same index as its
  // file name.
  FScrSelList.push_back(std::make_unique<TScriptSelection>(StorageID, script));
  Fire(smsAddFile);
}

TScriptSelection* TScrModel::GetScrSel(std::uint16_t StorageID) const {
  for (const auto& selection : FScrSelList)
    if (selection->FStorageID == StorageID) return selection.get();
  return nullptr;
}

void TScrModel::SelectNextInstruction(std::uint16_t StorageID, std::int32_t Position, std::int32_t Length) {
  FStorageID = StorageID;
  TScriptSelection* selection = GetScrSel(StorageID);
  if (!selection) {
    // A script entered through a nested file gets its tab at its first instruction.
    const AnsiString name = StorageID != 0 ? StorageIDManager().GetIDInfo(StorageID).Name : AnsiString();
    if (!name.empty()) AddScript(name, StorageID);
    // Set again because AddScript may have left early. If the name is listed under another ID,
    // there is still no selection for this one, and nothing is marked.
    FStorageID = StorageID;
    selection = GetScrSel(StorageID);
    if (!selection) return;
  }
  // Fired while FNISel still holds the old range, so the listener can take that mark away before
  // the new one replaces it.
  if (selection->FNISel.UserData != TTextSelection::kMarkNew) Fire(smsDeselectNextInstruction);
  selection->FNISel = TTextSelection(Position, Length, TTextSelection::kMarkShown);
  Fire(smsSelectNextInstruction);
}

void TScrModel::DeselectNextInstruction() {
  TScriptSelection* selection = GetScrSel(FStorageID);
  if (!selection || selection->FNISel.UserData != TTextSelection::kMarkShown) return;
  // The listener still finds the mark as kMarkShown, since it changes only afterwards. A second
  // call then does nothing.
  Fire(smsDisableNextInstruction);
  selection->FNISel.UserData = TTextSelection::kMarkDisabled;
}

void TScrModel::SetStatusLine(const AnsiString& Text) {
  FStatusLine = Text;
  Fire(smsSetStatusLine);
}

TDbgInfo* TScrModel::SearchTok(TSLObject* Script) {
  SearchDbgInfo = nullptr;
  WalkCollection(As<TSLCollection>(Script), [this](const TForEachInfo& Info) {
    auto* ident = As<TSLIdent>(Info.Obj);
    TDbgInfo* info = ident ? ident->DbgInfo() : nullptr;
    if (!info) return true;
    const std::int64_t pos = info->GetTokPos();
    // The end is inclusive here: a token at 10 of length 3 is found from 10 to 13, so also right
    // behind its last character. Where two tokens touch, the one visited first wins, as the walk
    // stops at a find.
    if (pos <= SearchTokPos && pos + info->GetTokLength() >= SearchTokPos && info->GetStorageID() == SearchTokID)
      SearchDbgInfo = info;
    return !SearchDbgInfo;
  }, true);
  return SearchDbgInfo;
}

void TScrModel::ToggleBreak(std::uint16_t StorageID, std::int32_t Position) {
  // SearchTok, RemoveBreak and AddBreak read these members, so they must be set before the search.
  SearchTokPos = Position;
  SearchTokID = StorageID;
  TScriptSelection* selection = GetScrSel(StorageID);
  TDbgInfo* token = selection ? SearchTok(selection->FScript.get()) : nullptr;
  if (!token) return;
  if (token->GetBreakpoint())
    RemoveBreak(selection, token);
  else
    AddBreak(selection, token);
}

void TScrModel::RemoveBreak(TScriptSelection* Selection, TDbgInfo* Token) {
  const std::int32_t pos = static_cast<std::int32_t>(Token->GetTokPos());
  const int index = Selection->BreakAt(pos);
  // Thrown before anything is changed: a token with its breakpoint set must have a mark starting
  // at its position.
  if (index < 0) throw Exception(Format("%s.ToggleBreak: internal error", ClassName()));
  FBrkIndex = index;
  FStorageID = SearchTokID;
  Token->SetBreakpoint(false);
  // Fired before the mark is deleted, so FBrkIndex still points to it; the deletion then moves
  // later marks down by one.
  Fire(smsDeselectBreak);
  Selection->DelBreakAtPos(pos);
}

void TScrModel::AddBreak(TScriptSelection* Selection, TDbgInfo* Token) {
  Selection->AddBreak(static_cast<std::int32_t>(Token->GetTokPos()), static_cast<std::int32_t>(Token->GetTokLength()),
                      SearchTokID);
  // The mark is in the list already, so the listener can use the index: with two marks before, it
  // is 2.
  FBrkIndex = Selection->GetBrkCount() - 1;
  FStorageID = SearchTokID;
  Token->SetBreakpoint(true);
  Fire(smsSelectBreak);
}

}  // namespace vt
