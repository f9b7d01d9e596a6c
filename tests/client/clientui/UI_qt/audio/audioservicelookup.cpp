/*
 * Each lookup asks for the existing notifications service and falls back to an empty string or
 * null without one, so tests put a first question to the service beforehand.
 */
#include "audioservicelookup.h"

#include "audio/notifications.h"

namespace audioservicelookup {

QString packWave(const QString& pack, int notificationID)
{
    // An event without a file name returns early, so no path is built from an empty name.
    Notifications* service = Notifications::existingInstance();
    if (service == nullptr) return {};
    const QString file = service->getWaveFile(pack, NotificationId(notificationID));
    return file.isEmpty() ? QString() : service->confinedSoundPath(pack, file);
}

QString currentPack()
{
    Notifications* service = Notifications::existingInstance();
    return service ? service->currentSoundPack() : QString();
}

QString packName(const QString& folder)
{
    Notifications* service = Notifications::existingInstance();
    return service ? service->getSoundPackName(folder) : QString();
}

TextToSpeech* speechEngine()
{
    // This hands out the service's own engine, so callers must not delete it.
    Notifications* service = Notifications::existingInstance();
    return service ? service->m_textToSpeech : nullptr;
}

}  // namespace audioservicelookup
