/*
 * Connects the channel tree to the client library and to the services it uses. Each service has a
 * built-in default object and a pointer to an installed one, and the accessors at the end pick
 * between them on each call. TreeLibrary's own methods pass straight through to the C library and
 * return its error codes, where 0 means success. Strings handed out by the library are copied and
 * released here, so callers deal only with QString.
 */
#include "treeseams.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

namespace {


// The defaults hold no state, so sharing one of each between all trees is fine. Only the library
// default does real work; the others give the absent answers of their base classes.
const TreeLibrary g_realLibrary;
const TreeContacts g_noContacts;
const TreeRemoteIcons g_noIcons;
const TreeSpeechNames g_noSpeech;
const TreeOverlay g_noOverlay;
// Null means that nothing is installed and the default above applies.
const TreeLibrary* g_library = nullptr;
const TreeContacts* g_contacts = nullptr;
const TreeRemoteIcons* g_icons = nullptr;
const TreeSpeechNames* g_speech = nullptr;
const TreeOverlay* g_overlay = nullptr;

// Takes over the text from the library: it is copied on success and freed in either case. On an
// error the caller's string stays as it was, which lets callers preset a fallback.
unsigned int readString(unsigned int error, char* text, QString* out) {
    if (error == 0 && text && out) *out = QString::fromUtf8(text);
    if (text) vmxclient_freeMemory(text);
    return error;
}

}  // namespace

unsigned int TreeLibrary::clientInt(uint64 h, anyID client, int property, int* out) const {
    return vmxclient_getClientVariableAsInt(h, client, static_cast<uint64>(property), out);
}
unsigned int TreeLibrary::clientUInt64(uint64 h, anyID client, int property, uint64* out) const {
    return vmxclient_getClientVariableAsUInt64(h, client, static_cast<uint64>(property), out);
}
unsigned int TreeLibrary::clientString(uint64 h, anyID client, int property, QString* out) const {
    // Starts as null so that readString has nothing to free if the call fails without setting it.
    char* text = nullptr;
    const unsigned int error = vmxclient_getClientVariableAsString(h, client, static_cast<uint64>(property), &text);
    return readString(error, text, out);
}
unsigned int TreeLibrary::channelInt(uint64 h, uint64 channel, int property, int* out) const {
    return vmxclient_getChannelVariableAsInt(h, channel, static_cast<uint64>(property), out);
}
unsigned int TreeLibrary::channelUInt64(uint64 h, uint64 channel, int property, uint64* out) const {
    return vmxclient_getChannelVariableAsUInt64(h, channel, static_cast<uint64>(property), out);
}
unsigned int TreeLibrary::serverInt(uint64 h, int property, int* out) const {
    return vmxclient_getServerVariableAsInt(h, static_cast<uint64>(property), out);
}
unsigned int TreeLibrary::serverString(uint64 h, int property, QString* out) const {
    char* text = nullptr;
    const unsigned int error = vmxclient_getServerVariableAsString(h, static_cast<uint64>(property), &text);
    return readString(error, text, out);
}
unsigned int TreeLibrary::ownClientId(uint64 h, anyID* out) const { return vmxclient_getClientID(h, out); }
// Changes only the pending value; flushChannel has to follow before it takes effect. The library
// reads up to the first zero byte.
unsigned int TreeLibrary::setChannelName(uint64 h, uint64 channel, const QByteArray& utf8) const {
    return vmxclient_setChannelVariableAsString(h, channel, channel_name, utf8.constData());
}
unsigned int TreeLibrary::flushChannel(uint64 h, uint64 channel) const {
    return vmxclient_flushChannelUpdates(h, channel, nullptr);
}
// Works like setChannelName and needs flushOwnClient afterwards.
unsigned int TreeLibrary::setOwnNickname(uint64 h, const QByteArray& utf8) const {
    return vmxclient_setClientSelfVariableAsString(h, client_nickname, utf8.constData());
}
unsigned int TreeLibrary::flushOwnClient(uint64 h) const { return vmxclient_flushClientSelfUpdates(h, nullptr); }
unsigned int TreeLibrary::setVolumeModifier(uint64 h, anyID client, float decibels) const {
    return vmxclient_setClientVolumeModifier(h, client, decibels);
}
unsigned int TreeLibrary::requestMute(uint64 h, anyID client, bool mute) const {
    // The library expects a list of ids that ends with 0, so one client takes two entries.
    const anyID ids[2] = {client, 0};
    return mute ? vmxclient_requestMuteClients(h, ids, nullptr) : vmxclient_requestUnmuteClients(h, ids, nullptr);
}

namespace treeseams {
// Looks at the pointer on each call, so an installed replacement takes effect at the next use.
// References from here should not be kept across a setLibrary call.
const TreeLibrary& library() { return g_library ? *g_library : g_realLibrary; }
// Stores the bare pointer: the object must outlive its use here, or null must be installed before
// it is destroyed.
void setLibrary(const TreeLibrary* library) { g_library = library; }
// With the default, setLastSeen finds no contact, so attachContact just unmutes the client and
// leaves the row unlinked.
const TreeContacts& contacts() { return g_contacts ? *g_contacts : g_noContacts; }
void setContacts(const TreeContacts* contacts) { g_contacts = contacts; }
const TreeRemoteIcons& remoteIcons() { return g_icons ? *g_icons : g_noIcons; }
void setRemoteIcons(const TreeRemoteIcons* icons) { g_icons = icons; }
const TreeSpeechNames& speechNames() { return g_speech ? *g_speech : g_noSpeech; }
void setSpeechNames(const TreeSpeechNames* names) { g_speech = names; }
const TreeOverlay& overlay() { return g_overlay ? *g_overlay : g_noOverlay; }
void setOverlay(const TreeOverlay* overlay) { g_overlay = overlay; }
}  // namespace treeseams
