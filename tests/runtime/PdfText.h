// The text of a printed PDF, as the tests read it back.
#pragma once

#include <string>

// The text of File by pdftotext's layout mode (empty when it cannot run); pages end with
// '\f'. Compatibility characters are folded to their plain letters (NFKC): a font may
// print "fi" as one ligature glyph, which is right in the printout, and the tests look
// for the words.
std::string PdfText(const std::string& File);
