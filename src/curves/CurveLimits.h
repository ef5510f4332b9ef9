// The numbers the motion curves keep: the curve's stored form, the model images of its
// tree entry, the setpoint wizards' window rows and proposal, and the drive parameters
// their unit factors read. One place, so that the drive's curve format and the wizards'
// rules can be seen at a glance.
#pragma once

#include <cstdint>

namespace vt {

// The version of the curves the program stores and opens, and the byte size of the info
// block the drive keeps in front of a curve's setpoints.
inline constexpr std::int32_t CurveVersion = 3;
inline constexpr std::int64_t CurveInfoBlockSize = 70;
// "ObjType" is the curve type ID × 256 + this kind of drive object.
inline constexpr std::int64_t CurveObjectKind = 3;
// A wizard's type code is its definition's ID × 256 + this.
inline constexpr std::int32_t WizardTypeKind = 1;

// Images of a curve's tree entry (through the object-container manager).
inline constexpr std::int32_t CurveModifiedImage = 27;
inline constexpr std::int32_t CurveNotModifiedImage = 18;

// The wizard window has this many parameter rows and info-value rows, so a curve keeps
// this many wizard parameters ("WizardPar1" … "WizardPar7").
inline constexpr int MaxWizardPars = 7;
inline constexpr const char16_t* WizardParKeys[MaxWizardPars] = {
    u"WizardPar1", u"WizardPar2", u"WizardPar3", u"WizardPar4", u"WizardPar5", u"WizardPar6", u"WizardPar7"};
// The caption of the wizards whose setpoints come from a file.
inline constexpr const char* FromFileCaption = "FromFile...";

// A curve holds at most this many setpoints: adding, inserting, importing and joining
// stop there.
inline constexpr std::int32_t MaxSetPoints = 16001;
// The setpoints a file wizard's curve gets when its file is gone.
inline constexpr std::int32_t MissingFileSetPoints = 2;

// A wizard's setpoints are computed and converted in blocks of this many, which stay in
// the processor's first-level cache.
inline constexpr std::int64_t SetpointBlock = 512;

// The proposed number of setpoints: one per this many seconds of the curve, plus the end
// point, at least MinSetPointsProposal.
inline constexpr double ProposalStepSeconds = 0.001;
inline constexpr std::int32_t MinSetPointsProposal = 2;

// The drive parameters the wizards' unit factors name: the double factors of the
// position, velocity and acceleration units (their high halves 4 UPIDs above); the
// gear's motor side is GearMotorSideUPID (MasterUPIDs.h).
inline constexpr std::int32_t PositionFactorUPID = 2049;
inline constexpr std::int32_t VelocityFactorUPID = 2051;
inline constexpr std::int32_t AccelerationFactorUPID = 2052;

// The curve service: the highest curve ID (and number of download curves) until the
// drive's curve information says otherwise; the bytes of curve memory when it does not
// give its block's size; the user level that reads and writes curves (USER); the tree
// image of its entry; the caption of its work task. A drive's curve IDs are 16-bit: a
// highest ID beyond is no drive's, and the default holds.
inline constexpr std::int32_t DefaultMaxCurveID = 100;
inline constexpr std::int64_t LargestCurveID = 0xFFFF;
inline constexpr std::int32_t DefaultMaxCurveDataSize = 65280;
inline constexpr std::int32_t CurvePermission = 3;
inline constexpr std::int32_t CurveServiceImage = 17;
inline constexpr const char* CurveTaskCaption = "CurveService.Create";
// The device profile that installs and configures a drive: its curves are not read.
inline constexpr const char* InstallProfileName = "VorlixInstallAndConfigure";
// The transfer scripts, and the four letters that label them in the script debugger.
inline constexpr const char* CurveReaderScript = "archive://Archives\\CurveCreator\\CurveReader.sct";
inline constexpr const char* CurveWriterScript = "archive://Archives\\CurveCreator\\CurveWriter.sct";
inline constexpr const char* CurveScriptName = "CRVS";

}  // namespace vt
