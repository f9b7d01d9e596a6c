#pragma once
// Log lines of the capture code: channel "CapSoundSet", log id 0.

#include <QString>

#include "foundation/uilog.h"

namespace soundsetuplog {

void capture(int level, const QString& text);

// The broken-invariant line of a profile created under a name that is
// already stored: the program-wide assertion line followed by "; " (its
// note is empty). Stored data reaches it, so it is written at ERROR.
void profileExistsAssertion(const uilog::SourceLocation& where = uilog::SourceLocation::current());

}  // namespace soundsetuplog
