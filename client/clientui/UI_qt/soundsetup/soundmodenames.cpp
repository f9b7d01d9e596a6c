#include "soundsetup/soundmodenames.h"

#include <QCoreApplication>

namespace soundmodes {

QString displayName(const QString& mode) {
    // The "file" backend needs no sound hardware: its own devices discard
    // what is played and capture silence. Beside a real sound server a bare
    // "file" reads like a way to play sound, and a user who picks it hears
    // nothing and is not heard.
    if (mode == QLatin1String("file"))
        return QCoreApplication::translate("SoundModes", "file (no sound: plays nothing, records silence)");
    return mode;
}

}  // namespace soundmodes
