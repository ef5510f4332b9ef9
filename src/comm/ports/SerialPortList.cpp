// The serial ports the program offers; see SerialPortList.h.
#include "comm/ports/SerialPortList.h"

#include "comm/server/TalkServer.h"
#include "platform/Exceptions.h"
#include "platform/SerialPort.h"
#include "runtime/files/ProgramFolders.h"
#include "runtime/settings/SettingsTree.h"
#include "sl/values/Arrays.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Collects device paths from the settings, has ListSerialPorts turn them into port names and gives
// each name that the server has no driver for a serial driver. Missing settings, a missing key or
// a value that is no array all lead to an empty path list, and array entries that are no text are
// skipped.
std::vector<std::string> ListedPaths(TProgramRegistry* Settings) {
  std::vector<std::string> paths;
  if (!Settings) return paths;
  TSLObject* value = nullptr;
  try {
    value = Settings->GetObject(SerialPortsKey);
  } catch (const Exception&) {
    return paths;  // no such key
  }
  if (const auto* list = dynamic_cast<const TSLArray*>(value))
    for (int i = 0; i < list->GetCount(); ++i)
      if (const auto* path = dynamic_cast<const TSLString*>(list->GetObjAtIndex(i)))
        paths.push_back(WideToUtf8(SerialPortPath(path->StringValue())));
  return paths;
}

}  // namespace

WideString SerialPortPath(const WideString& Path) {
  // The two parts are joined as they stand, with no separator put between them. An empty path
  // stays empty and does not become the folder itself.
  return !Path.empty() && Path[0] != u'/' ? WorkDir + Path : Path;
}

std::vector<AnsiString> ListSerialPortNames(TProgramRegistry* Settings) {
  return ListSerialPorts(ListedPaths(Settings));
}

// Really opens the device to find out, so the answer holds only for that moment.
bool SerialPortIsFree(const AnsiString& Name) {
  TSerialPort port;
  return port.Open(Name) == 0;
}

void AddListedSerialPorts(TTalkServer& Server, TProgramRegistry* Settings, std::uint32_t BaudRate) {
  for (const AnsiString& name : ListSerialPortNames(Settings))
    if (!Server.GetPortDriver(name)) Server.AddSerialPortDriver(name, BaudRate);
}

}  // namespace vt
