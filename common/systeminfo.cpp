/*
 * Builds a one-line description of the operating system; fetching the facts is kept apart from
 * formatting them, so the text can be produced from given facts.
 */
#include "common/systeminfo.h"

bool isWow64Process() { return false; }

std::string buildSystemInformationText(bool ok, const platform::OsDescription& os) {
    std::string line = "SystemInformation: ";
    if (!ok) {
        line += "Error getting system information";
    } else {
        line += os.kernelName;
        line += ' ';
        line += os.release;
        // Without a distribution name the parentheses are left out too.
        if (!os.prettyName.empty()) line += " (" + os.prettyName + ")";
        line += ' ';
        line += os.machine;
    }
    line += " Binary: ";
    line += "64bit";
    return line;
}

std::string getSystemInformationText() {
    platform::OsDescription os;
    const bool ok = platform::describeOs(os);
    return buildSystemInformationText(ok, os);
}
