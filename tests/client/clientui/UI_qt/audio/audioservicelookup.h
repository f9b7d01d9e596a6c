#pragma once
// What the main-window audio tests ask of the running notifications service,
// in a unit of its own: the service's event ids and the server view's share
// their names and cannot meet in one file.

#include <QString>

class TextToSpeech;

namespace audioservicelookup {

// The full path of the wave file a pack plays for an event; empty when the
// service does not run or the pack names none.
QString packWave(const QString& pack, int notificationID);
// The service's current sound pack; empty when the service does not run.
QString currentPack();
// A pack's display name; empty when the service does not run.
QString packName(const QString& folder);
// The service's speech engine; null without one.
TextToSpeech* speechEngine();

}  // namespace audioservicelookup
