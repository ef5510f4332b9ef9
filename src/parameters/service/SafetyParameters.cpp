// The parameter service's safety parameter string, exchanged with the drive's safety
// module through the safety service, and the "<UPID>" references in help texts; see
// ParameterService.h.
#include <algorithm>

#include "parameters/service/ParameterService.h"
#include "platform/Format.h"
#include "platform/NumberText.h"

namespace vt {

namespace {

// The check of the safety string itself: the module computes it, so it is read but
// never sent back.
constexpr std::int32_t SafetyCheckUPID = 0x47CE;
// Folders and options have UPIDs above the drive's range.
constexpr std::int32_t MaxDriveUPID = 0xFFFF;

// Ends each sort key's text in the comparison.
constexpr char KeyEnd = '=';

constexpr std::string_view UPIDTag = "<UPID>";
constexpr std::size_t UPIDDigits = 5;

// The safety parameters in main-index order, with or without the string's check.
std::vector<TParameter*> SafetyParameters(const TParameterIndex& Index, bool WithCheck) {
  std::vector<TParameter*> nodes;
  for (int i = 0; i < Index.Count(); ++i) {
    TParameter* node = Index.At(i).Node;
    if (!node->IsSafetyParameter() || node->MasterUPID() >= MaxDriveUPID) continue;
    if (WithCheck || node->MasterUPID() != SafetyCheckUPID) nodes.push_back(node);
  }
  return nodes;
}

AnsiString Reversed(AnsiString Bytes) {
  std::reverse(Bytes.begin(), Bytes.end());
  return Bytes;
}

}  // namespace

AnsiString TParameterService::GetSafetyParameters() {
  std::vector<std::pair<AnsiString, TParameter*>> keyed;
  for (TParameter* node : SafetyParameters(FParameterList, false))
    keyed.emplace_back(Format("%.2x", static_cast<std::uint32_t>(node->SafetyParIndex())), node);
  // The module's order is that of the keys as texts, each ended by a mark that sorts
  // after the digits and before the letters: 0x100 ("100") before 0x10 ("10").
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& A, const auto& B) { return A.first + KeyEnd < B.first + KeyEnd; });
  AnsiString text;
  for (const auto& [key, node] : keyed) text += SafetyImageBytes(*node);
  return text;
}

AnsiString TParameterService::SafetyImageBytes(TParameter& Node) {
  return Node.IsString() ? Node.GetSafetyPar() : Reversed(Node.GetSafetyPar());
}

void TParameterService::SetSafetyParameters(const AnsiString& Text, bool Login) {
  for (TParameter* node : SafetyParameters(FParameterList, true)) {
    const auto position = static_cast<std::size_t>(std::max(node->SafetyParPosition(), 0));
    const AnsiString piece =
        position < Text.size() ? Text.substr(position, static_cast<std::size_t>(node->GetSize())) : AnsiString();
    node->SetSafetyPar(node->IsString() ? piece : Reversed(piece), Login);
    node->SetAttrFlag(AttrChanged | AttrValid);
    node->ClrAttrFlag(AttrReadPending);
  }
  SetChangeFlags();
}

std::size_t TParameterService::SafetyImageSize() {
  std::size_t size = 0;
  for (TParameter* node : SafetyParameters(FParameterList, true))
    size = std::max(size, static_cast<std::size_t>(std::max(node->SafetyParPosition(), 0) + node->GetSize()));
  return size;
}

bool TParameterService::AreSafetyParsActual() {
  const std::vector<TParameter*> nodes = SafetyParameters(FParameterList, false);
  return std::all_of(nodes.begin(), nodes.end(), [](TParameter* Node) { return Node->IsSafetyParActual(); });
}

void TParameterService::ReplaceMasterUPID(const TUPIDReference& Reference) {
  ForEachParameter([&Reference](TParameter* Node, bool&) { ReplaceMasterUPID(Node->PropList(), Reference); });
}

void TParameterService::ReplaceMasterUPID(TPropertyList& Texts, const TUPIDReference& Reference) {
  for (int i = 0; i < Texts.GetNoOfInfoStr(); ++i) {
    const AnsiString language = Texts.GetLanguageWithIndex(i);
    const AnsiString original = Texts.GetInfoStr(language);
    AnsiString text = original;
    ReplaceUPIDTags(text, Reference);
    if (text != original) Texts.ReplaceInfoStr(language, text);
  }
}

void TParameterService::ReplaceUPIDTags(AnsiString& Text, const TUPIDReference& Reference) {
  // The search goes on after what was put in: a caption holding the tag stays.
  for (std::size_t at = Text.find(UPIDTag); at != AnsiString::npos; at = Text.find(UPIDTag, at)) {
    const std::string_view digits = std::string_view(Text).substr(at + UPIDTag.size(), UPIDDigits);
    const auto upid = digits.starts_with('$') ? TryParseWhole<std::int32_t>(digits.substr(1), 16)
                                               : TryParseWhole<std::int32_t>(digits);
    const std::optional<AnsiString> named = upid ? Reference(*upid) : std::nullopt;
    if (!named) {
      Text.erase(at, UPIDTag.size());
      continue;
    }
    Text.replace(at, UPIDTag.size() + digits.size(), *named);
    at += named->size();
  }
}

std::optional<AnsiString> TParameterService::UPIDReference(std::int32_t MasterUPID) const {
  TParameter* named = FindParameter(MasterUPID);
  if (!named) return std::nullopt;
  return named->GetStrVarProp(named, 2) + " (" + named->Caption() + ")";
}

}  // namespace vt
