// The parameter text export: the parameters of one parameter service as raw-data blocks
// (".pvl"), one block per top-level folder that has something to write, one line per
// value that the drive keeps in its ROM: "UPID,Value,Access Code,Caption,ScaledValue Unit",
// in hexadecimal ("0ABCh,FFFFFFFFh,000Fh,...") or decimal ("2748, 4294967295, 15, ...")
// form. A text gives one line per four characters, on UPID + 1, UPID + 2, ..., its
// characters in the value's bytes from the lowest up, as the raw-data import reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "parameters/units/UnitSystems.h"
#include "platform/TextConversion.h"

namespace vt {

class TParameter;
class TParameterService;
class TAtomicFile;

struct TTextExportOptions {
  bool All = false;  // every value, else those that differ from their defaults
  TUnitSystem System = usMetric;
};

// The lines of one parameter (none for a parameter the export leaves out); Hex the form.
// Raises the parameter's "not valid" error when its value was never read.
std::vector<AnsiString> ParameterTextLines(TParameter& Node, const TTextExportOptions& Options, bool Hex);

// Appends the blocks of Service to File, asking RawDataHexChoice for every parameter.
// The captions of integer parameters whose value needs more than 32 bits, which the
// lines carry cut to their low 32 bits, go into Cut.
void WriteParameterText(TAtomicFile& File, TParameterService& Service, const TTextExportOptions& Options,
                        std::vector<AnsiString>& Cut);

// The column line of the export's blocks.
inline constexpr const char* ParameterTextColumns =
    "@Col1:UPID,@Col2:Value,@Col3:Access Code,@Col4:Caption,@Col5:ScaledValue Unit";

}  // namespace vt
