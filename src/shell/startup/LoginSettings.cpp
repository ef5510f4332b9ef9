// The login settings written back at exit; see LoginSettings.h.
#include "shell/startup/LoginSettings.h"

#include "comm/login/LoginObjects.h"
#include "runtime/settings/SettingsTree.h"
#include "shell/startup/ViewSettings.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

TRef<TSLObject> Int(std::int64_t Value) { return MakeRef<TSLLongint>(Value); }
TRef<TSLObject> Text(const WideString& Value) { return MakeRef<TSLString>(Value); }

// The history's entries; none is the one entry that stands for no address.
TRef<TSLObject> History(const std::vector<WideString>& Addresses) {
  if (Addresses.empty()) return History({NoIPv6Address});
  auto history = MakeRef<TSLDictionary>();
  for (std::size_t i = 0; i < Addresses.size(); ++i)
    history->SetStrWithName(u"IP" + AnsiToWide(std::to_string(i + 1)), Addresses[i]);
  return history;
}

// The addresses a stored history lists, as the login dialog shows them.
std::vector<WideString> StoredHistory(const TSLObject* Entry) {
  std::vector<WideString> addresses;
  const auto* history = dynamic_cast<const TSLNamedCollection*>(Entry);
  for (int i = 0; history && i < history->GetCount(); ++i) {
    const auto* address = dynamic_cast<const TSLString*>(history->GetObjAtIndex(i));
    if (address && !address->StringValue().empty() && address->StringValue() != NoIPv6Address)
      addresses.push_back(address->StringValue());
  }
  return addresses;
}

// The entries the section holds after the write, in their order: the choices, and what
// the program keeps for windows it does not have yet as it stands.
std::vector<std::pair<const char16_t*, TRef<TSLObject>>> Entries(const TLoginChoices& Choices,
                                                                 const TSLDictionary& Section) {
  return {
      {u"DevMACID", Int(Choices.DevMACID)},
      {u"PortName", Choices.PortName.empty() ? TRef<TSLObject>(Section.GetObjWithName(u"PortName"))
                                              : Text(AnsiToWide(Choices.PortName))},
      {u"IPAddress",
       Choices.IPAddress ? Int(*Choices.IPAddress) : TRef<TSLObject>(Section.GetObjWithName(u"IPAddress"))},
      {u"UserName", Text(Choices.UserName)},
      {u"LoginTimeout", Int(Choices.LoginTimeout)},
      {u"ShowObjectInspector", Text(Choices.ShowObjectInspector ? u"TRUE" : u"FALSE")},
  };
}

// Whether the entry holds the same value: texts exactly, integers by value.
bool Same(const TSLObject* Entry, const TSLObject* Value) {
  if (const auto* number = dynamic_cast<const TSLLongint*>(Value)) {
    const auto* entry = dynamic_cast<const TSLLongint*>(Entry);
    return entry && entry->GetLongintValue() == number->GetLongintValue();
  }
  const auto* entry = dynamic_cast<const TSLString*>(Entry);
  return entry && entry->StringValue() == static_cast<const TSLString*>(Value)->StringValue();
}

}  // namespace

void WriteLoginSettings(TProgramRegistry& Tree, const TLoginChoices& Choices, const WideString& FileName) {
  TSLDictionary* section = SettingsSection(Tree, "LoginConfig");
  const std::pair<const char16_t*, TRef<TSLObject>> missing[] = {
      {u"DevMACID", Int(0)},          {u"PortName", Text(u"COM1")},       {u"UserName", Text(u"USER")},
      {u"IPAddress", Int(0)},         {u"InterfaceName", Text(u"")},      {u"GroupSelEnabled", Int(0)},
      {u"GroupNumber", Int(0)},       {u"ShowObjectInspector", Text(u"TRUE")},
      {u"LoginTimeout", Int(0)},      {u"IPv6History", History({})},
  };
  for (const auto& [name, value] : missing)
    if (!section->NameExists(name)) section->SetObjWithName(name, value.get());
  const auto entries = Entries(Choices, *section);
  bool changed = StoredHistory(section->FindObject(u"IPv6History")) != Choices.IPv6History;
  for (const auto& [name, value] : entries) changed = changed || !Same(section->FindObject(name), value.get());
  if (!changed) return;
  for (const auto& [name, value] : entries) section->DefineObject(name, value.get());
  section->DefineObject(u"IPv6History", History(Choices.IPv6History).get());
  WriteSettingsFile(Tree, FileName);
}

}  // namespace vt
