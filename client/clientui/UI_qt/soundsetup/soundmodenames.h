#pragma once
// What the Capture and Playback pages show for a sound mode in their mode
// lists; the mode itself stays the item's data and is what gets stored.

#include <QString>

namespace soundmodes {

// The backend's name, or for a backend whose name does not say what it
// does, a text that does.
QString displayName(const QString& mode);

}  // namespace soundmodes
