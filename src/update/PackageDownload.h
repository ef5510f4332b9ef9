// The motor-data package: fetched by HTTP(S) GET into the work folder as "TestStream.tar",
// unpacked there by the system's tar, then deleted. An archive whose names would land
// outside the folder, or that carries links, is refused before anything is unpacked.
//
// Threads: the GUI thread; the wait for tar runs a local event loop.
#pragma once

#include "platform/TextConversion.h"
#include "platform/UrlDownload.h"

namespace vt {

// Fetches SourceURL with Client (whose certificate verdict picks the message) and
// unpacks it below DestPath (ending with a separator). Every failure is shown; true when
// the package was unpacked.
bool Download_with_HTTP_GET(TDownloadURL& Client, const AnsiString& SourceURL, const WideString& DestPath);

// Unpacks the gzip-compressed tar archive Package into Folder; the message of what went
// wrong, empty when all went well.
WideString UnpackPackage(const WideString& Package, const WideString& Folder);

}  // namespace vt
