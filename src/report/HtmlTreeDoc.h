// The HTML reference document of a device's parameters and variables for one user
// level and a choice of firmware layers (1 OS, 2 MC, 4 interface, 8 application, 16
// safety): for each readable object its path, UPID, description, data type and access
// code, and by kind its scaling, limits, default, display mode, string size or choices.
// Windows-1252 text as its head declares, CR LF lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/TextConversion.h"

namespace vt {

class TParameterService;
class TVariableService;

// Takes the document's bytes (lines ended by CR LF) in pieces of some kilobytes: it
// runs to megabytes of short lines.
using THtmlSink = std::function<void(std::string_view Bytes)>;

// Writes the document into Sink. Variables: none writes no variables part. Language:
// of the descriptions. A chosen layer whose name parameter is missing ends the document
// there (still closed with "</body>" and "</html>"): its UPID is the result.
std::optional<std::int32_t> WriteHtmlTreeDoc(TParameterService& Parameters, const TVariableService* Variables,
                                             std::int32_t FirmwareLayers, std::uint8_t Permission,
                                             const AnsiString& Language, const THtmlSink& Sink);

// The document made FileName's whole content, or on a failure nothing changed there.
std::optional<std::int32_t> WriteHtmlTreeDocFile(const std::filesystem::path& FileName, TParameterService& Parameters,
                                                 const TVariableService* Variables, std::int32_t FirmwareLayers,
                                                 std::uint8_t Permission, const AnsiString& Language);

// The access code text of an address-usage word: "010Ah (Write RAM, Write ROM, Live)";
// Live only for parameters.
AnsiString AccessCodeText(std::uint16_t Usage, bool Parameter);

}  // namespace vt
