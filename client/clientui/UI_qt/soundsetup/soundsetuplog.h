#pragma once
// Log lines of the capture code: channel "CapSoundSet", log id 0.

#include <QString>

namespace soundsetuplog {

void capture(int level, const QString& text);

}  // namespace soundsetuplog
