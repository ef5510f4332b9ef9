// The HTML reference of a device's motion commands ("MotionCmdList.htm"): per command its
// ids, size and description and a table of its header and parameters; and what the
// commander asks of the service that holds the catalogue.
#pragma once

#include "controlpanel/MotionCmdCatalogue.h"

namespace vt {

// The page's lines in file order (the caller ends each with CR LF). Names, captions and
// descriptions stand as in the catalogue, not escaped; Language picks the description.
std::vector<AnsiString> MotionCmdListDocLines(const TMotionCmdCatalogue& Catalogue, const TUnitService& Units,
                                              const TParameterService* Parameters, const AnsiString& Language);
// Writes the page, replacing the file; raises the file error (the old file stays then).
void CreateHtmlMotionCmdListDoc(const TMotionCmdCatalogue& Catalogue, const WideString& FileName,
                                const TUnitService& Units, const TParameterService* Parameters,
                                const AnsiString& Language);

// "ControlPanelService": the reference page of the device's catalogue.
class TMotionCmdListDocument {
 public:
  virtual ~TMotionCmdListDocument() = default;
  // Writes the page into FileName, physical steps in Units' unit system; raises the file
  // error, leaving an old file as it was.
  virtual void CreateHtmlMotionCmdListDoc(const WideString& FileName, const TUnitService& Units) = 0;
};

}  // namespace vt
