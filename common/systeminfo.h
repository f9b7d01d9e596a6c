#pragma once
#include <string>

#include "common/platform/platform.h"

// Never true on this platform (no 32-bit emulation layer to detect).
bool isWow64Process();
// "SystemInformation: <kernel> <release> (<distribution>) <machine> Binary: 64bit",
// or "SystemInformation: Error getting system information Binary: 64bit".
std::string getSystemInformationText();
inline std::string getSystemInformationString() { return getSystemInformationText(); }
// The line for given facts (ok false: the failure line).
std::string buildSystemInformationText(bool ok, const platform::OsDescription& os);
