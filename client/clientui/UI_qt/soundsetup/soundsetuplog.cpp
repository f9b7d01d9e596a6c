#include "soundsetup/soundsetuplog.h"

#include "foundation/uilog.h"

namespace soundsetuplog {

void capture(int level, const QString& text) { uilog::write(level, text, QStringLiteral("CapSoundSet")); }

}  // namespace soundsetuplog
