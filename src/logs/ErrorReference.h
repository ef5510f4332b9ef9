// The HTML "Error Object Reference Documentation": one table per firmware layer of every
// error code the error service's sources define, with its message and help text. The
// page is opened in a browser: captions, layer names and help texts are escaped, and it
// is written in Windows-1252 as its meta line declares, through a temporary file, so
// that a failed write keeps the file that was there.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "devices/SoftwareInstances.h"
#include "runtime/tasks/Services.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TErrorsService;
class TParameterService;

// One firmware layer, a software instance in the order of SoftwareInstances (which gives its
// bit of the layer mask and the parameter whose value names it): its code range, and
// whether a user below DEVELOPER sees only sources from 1000h on.
struct TErrorLayer {
  std::int64_t Lower, Upper;
  bool OwnSourcesOnly;
};
extern const TErrorLayer ErrorLayers[std::size(SoftwareInstances)];

// A code below 255 by the range, one of 255 or more by the low bytes of the range.
bool LayerListsCode(const TErrorLayer& Layer, std::int64_t Code);
// The lines of the document (without their CR LF), Windows-1252.
std::vector<std::string> HtmlErrorListLines(const TErrorsService& Service, TParameterService* Parameters,
                                            std::int32_t FirmwareLayers);
// Writes them to FileName; raises "Cannot create file ..." with the system's reason.
void CreateHtmlErrorListDoc(const TErrorsService& Service, const std::u16string& FileName,
                            TParameterService* Parameters, std::int32_t FirmwareLayers);

}  // namespace vt
