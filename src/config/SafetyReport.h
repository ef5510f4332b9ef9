// The safety module's ASCII report as the user keeps it: the ".asc" file, whose head
// names the drive, its serial number and when it was written, and the printout with
// the same names in its header and the date and time in its footer.
//
// Threads: the GUI thread only (the printout paints).
#pragma once

#include <QDateTime>

#include <vector>

#include "platform/TextConversion.h"

class QPrinter;

namespace vt {

class TParameterService;

// What the file and the printout name: the drive's name (UPID 1000), the serial number
// (UPID 134), the date as "dd/mm/yyyy" and the short time, each empty for a parameter
// the drive lacks.
struct TSafetyReportHead {
  WideString DriveName;
  WideString SerialNumber;
  WideString Date;
  WideString Time;
};
TSafetyReportHead SafetyReportHead(TParameterService* Service, const QDateTime& When);

// The file name proposed: the module's type (UPID 18304), "_" and the serial number.
WideString SafetyReportFileName(TParameterService* Service);

// "ASCII Report", an empty line, the labelled drive name, serial number, date and time,
// an empty line, then the report's lines.
std::vector<WideString> SafetyReportFileLines(const TSafetyReportHead& Head, const std::vector<WideString>& Report);
// Writes the lines in Windows-1252, each ended by CR LF, to a temporary file that takes
// the name's place only once whole; raises with the error's text, the old file kept.
void WriteSafetyReport(const WideString& FileName, const std::vector<WideString>& Lines);

// Lays the report out and prints it: the header "ASCII Report: " + drive name + " / " +
// serial number, each line of the report (an empty one kept as a line), the footer the
// date and time and the page number.
void PrintSafetyReport(QPrinter& Printer, const TSafetyReportHead& Head, const std::vector<WideString>& Report);

}  // namespace vt
