// Project files: one ".vxc2" container of several drives' configurations ("Info" with
// only "Type" "Vorlix project", then "Items", one configuration dictionary per drive),
// the test that tells it from a single drive's configuration, the interface keys that
// name each drive's data in an export, and the walk that names the project file in each
// exported drive. The save that collects the drives' configurations is ProjectSave.h.
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/DataInterface.h"
#include "devices/ProjectFileName.h"
#include "parameters/service/ParameterTextWrite.h"
#include "platform/TextConversion.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TDevice;

inline constexpr char ProjectType[] = "Vorlix project";

// The file's top dictionary through the storage manager. Raises "File with name <name>
// doesn't exist!" and, for a file that cannot be read as a dictionary, "File corrupted!".
TRef<TSLDictionary> ReadProjectFile(const AnsiString& FileName);
// Exactly when the top has an "Info" dictionary whose "Type" is "Vorlix project" (letter
// case counts).
bool IsProjectContainer(const TSLDictionary& Top);
// One key per data interface of each device's module service, in order: the device's
// label and the interface's caption ("003Drive ETH192.168.1.5Parameters"); a key listed
// already is not added again.
TIntNameList ProjectInterfaceKeys(const std::vector<TDevice*>& Devices);
// The container of the devices' configurations (their last saved dictionaries); a
// device without one, or whose "Items" is missing or empty, is left out.
TRef<TSLDictionary> BuildProjectContainer(const std::vector<TDevice*>& Devices);

// Names the project file in each drive in turn. A drive that is gone, at its turn or
// logged out under its write, ends the walk with "Error: Device not found." (the first) or
// "Error: Device not found" (a later one), a later one without parameter service with
// "Error: ParameterService not found".
class TProjectNameWrite {
 public:
  void Start(std::vector<AnsiString> DeviceNames, AnsiString FileNameOnly);
  bool Running() const { return FWrite.Running(); }

 private:
  void Next();

  TParameterTextWrite FWrite;
  std::vector<AnsiString> FDeviceNames;
  std::size_t FDeviceIndex = 0;
  AnsiString FFileNameOnly;
};

}  // namespace vt
