// The parameter text export: the parameters of one parameter service as raw-data blocks
// (".pvl"), one block per top-level folder that has something to write, one line per
// value that the drive keeps in its ROM: "UPID,Value,Access Code,Caption,ScaledValue Unit",
// in hexadecimal ("0ABCh,FFFFFFFFh,000Fh,...") or decimal ("2748, 4294967295, 15, ...")
// form. A text gives one line per four characters, on UPID + 1, UPID + 2, ..., its
// characters in the value's bytes from the lowest up, as the raw-data import reads them.
// A value is the 32-bit pattern of its parameter's width; a 64-bit value that 32 bits
// read by the parameter's sign do not give back is written whole, in 16 hexadecimal or
// 20 decimal digits.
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
void WriteParameterText(TAtomicFile& File, TParameterService& Service, const TTextExportOptions& Options);

// The column line of the export's blocks.
inline constexpr const char* ParameterTextColumns =
    "@Col1:UPID,@Col2:Value,@Col3:Access Code,@Col4:Caption,@Col5:ScaledValue Unit";

}  // namespace vt
