// The motor-data package: fetched by HTTP(S) GET into the work folder as "TestStream.tar",
// unpacked there by the system's tar, then deleted. An archive whose names would land
// outside the folder, or that carries links, is refused before anything is unpacked.
//
// Threads: the GUI thread; the transfer runs on a worker thread and the waits for it and
// for tar run local event loops.
#pragma once

#include "platform/TextConversion.h"
#include "update/DownloadSession.h"

namespace vt {

// Fetches SourceURL through Session (whose certificate verdict picks the message of a
// failure; a limit's refusal says itself what happened) and unpacks it below DestPath
// (ending with a separator). Every failure is shown; Done when the package was unpacked,
// Cancelled (nothing shown) when the session was cancelled.
TDownloadEnd Download_with_HTTP_GET(TDownloadSession& Session, const AnsiString& SourceURL, const WideString& DestPath,
                                    const TDownloadKind& Kind);

// Unpacks the gzip-compressed tar archive Package into Folder; the message of what went
// wrong, empty when all went well.
WideString UnpackPackage(const WideString& Package, const WideString& Folder);

}  // namespace vt
