// The import warnings of a configuration of the sample firmware loaded into its older
// release (data/Firmware/OlderReleases), one log line each, whatever the path that loads it.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> OlderReleaseWarnings{
    "Warning,3000h, Servo\\Gains\\Position gain, Parameter was set to default value in the source system. The "
    "default value in the destination system is not the same! This will impact the pvl list.",
    "Info,3000h, Servo\\Gains\\Position gain, Maximal value has changed!",
    "Change,3000h, Servo\\Gains\\Position gain, Parameter value too big! It has been set to the maximal value!",
    "Info,3003h, Servo\\Current\\Current limit, Unit changed!",
    "Warning,3017h, Servo\\Current\\Friction coefficient, Parameter does not exist in the destination system!",
    "Change,3016h, Servo\\Commutation, The selected child in the source system does not exist in the destination "
    "system! The parameter has been set to default!",
    "Change,300Bh, Servo\\Gains\\Brake delay, The parameter exists in the destination system but not in the source "
    "system. The parameter has been set to default!",
};
