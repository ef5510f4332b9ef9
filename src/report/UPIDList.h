// The UPID list (".csv", "@FileType,UPID_LIST"): for one device the UPID the drive uses,
// the master UPID of its description and the path of every parameter and of the
// variables named by UPID, from the descriptions alone (no value is read). One block per
// top-level parameter folder, as the parameter text export has them, then one block of
// the variables directly inside each top-level section.
#pragma once

namespace vt {

class TParameterService;
class TAtomicFile;
class TVariableService;

inline constexpr const char* UPIDListColumns = "@Col1:UPID,@Col2:MasterUPID,@Col3:Path";

// Appends the parameter blocks of Service, then the variable block when Variables is
// there (even without a variable to list).
void WriteUPIDList(TAtomicFile& File, TParameterService& Service, const TVariableService* Variables);

}  // namespace vt
