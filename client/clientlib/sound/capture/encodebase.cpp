/*
 * Hands encoded frames to the owning connection, or drops them without an owner.
 */
#include "client/clientlib/sound/capture/encodebase.h"

#include "client/clientlib/sound/capture/captureconnection.h"

void EncodeBase::send(const uint8_t* data, uint32_t size, uint8_t codec) {
    if (m_Owner) m_Owner->sendVoiceData(data, size, codec);
}
