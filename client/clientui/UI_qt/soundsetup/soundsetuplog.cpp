/*
 * Log helpers for the sound setup code: one writes under a fixed channel name, the other reports a
 * failed assertion as an ordinary error line.
 */
#include "soundsetup/soundsetuplog.h"

#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"

namespace soundsetuplog {

void capture(int level, const QString& text) { uilog::write(level, text, QStringLiteral("CapSoundSet")); }

// The caller passes its own location, so the entry points to the failed check.
void profileExistsAssertion(const uilog::SourceLocation& where) {
    uilog::write(LogLevel_ERROR,
                 uilog::assertionText(
                     QStringLiteral("profiles.indexOf(ProfileManager::profileNameToSaveFormat(profileName)) == -1"),
                     where.file_name(), static_cast<unsigned>(where.line())) +
                     QStringLiteral("; "),
                 QString());
}

}  // namespace soundsetuplog
