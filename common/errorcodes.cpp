#include "common/errorcodes.h"

#include <array>
#include <cstddef>

namespace {

const char* const kGroup0[] = {
    "ok",
    "undefined error",
    "not implemented",
    "ok",
    "ok",
};
const char* const kGroup1[] = {
    "command not found",
    "unable to bind network port",
    "no network port available",
};
const char* const kGroup2[] = {
    "invalid clientID",
    "nickname is already in use",
    "invalid error code",
    "max clients protocol limit reached",
    "invalid client type",
    "already subscribed",
    "not logged in",
    "could not validate client identity",
    "invalid loginname or password",
    "too many clones already connected",
    "client version outdated, please update",
    "client is online",
    "client is flooding",
    "client is modified",
    "can not verify client at this moment",
    "client is not permitted to log in",
    "client is not subscribed to the channel",
};
const char* const kGroup3[] = {
    "invalid channelID",
    "max channels protocol limit reached",
    "already member of channel",
    "channel name is already in use",
    "channel not empty",
    "can not delete default channel",
    "default channel requires permanent",
    "invalid channel flags",
    "permanent channel can not be child of non permanent channel",
    "channel maxclient reached",
    "channel maxfamily reached",
    "invalid channel order",
    "channel does not support filetransfers",
    "invalid channel password",
    "channel is private channel",
    "invalid security hash supplied by client",
};
const char* const kGroup4[] = {
    "invalid serverID",
    "server is running",
    "server is shutting down",
    "server maxclient reached",
    "invalid server password",
    "deployment active",
    "unable to stop own server in your connection class",
    "server is virtual",
    "server wrong machineID",
    "server is not running",
    "server is booting up",
    "server got an invalid status for this operation",
    "server modal quit",
    "server version is too old for command",
};
const char* const kGroup5[] = {
    "database error",
    "database empty result set",
    "database duplicate entry",
    "database no modifications",
    "database invalid constraint",
    "database reinvoke command",
};
const char* const kGroup6[] = {
    "invalid quote",
    "invalid parameter count",
    "invalid parameter",
    "parameter not found",
    "convert error",
    "invalid parameter size",
    "missing required parameter",
    "invalid checksum",
};
const char* const kGroup7[] = {
    "virtual server got a critical error",
    "Connection lost",
    "not connected",
    "no cached connection info",
    "currently not possible",
    "failed connection initialization",
    "could not resolve hostname",
    "invalid server connection handler ID",
    "could not initialize Input Manager",
    "client library not initialized",
    "server library not initialized",
    "too many whisper targets",
    "no whisper targets found",
};
const char* const kGroup8[] = {
    "invalid file name",
    "invalid file permissions",
    "file already exists",
    "file not found",
    "file input/output error",
    "invalid file transfer ID",
    "invalid file path",
    "no files available",
    "overwrite excludes resume",
    "invalid file size",
    "file already in use",
    "could not open file transfer connection",
    "no space left on device (disk full?)",
    "file exceeds file system's maximum file size",
    "file transfer connection timeout",
    "lost file transfer connection",
    "file exceeds supplied file size",
    "file transfer complete",
    "file transfer canceled",
    "file transfer interrupted",
    "file transfer server quota exceeded",
    "file transfer client quota exceeded",
    "file transfer reset",
    "file transfer limit reached",
};
const char* const kGroup9[] = {
    "preprocessor disabled",
    "internal preprocessor",
    "internal encoder",
    "internal playback",
    "no capture device available",
    "no playback device available",
    "could not open capture device",
    "could not open playback device",
    "ServerConnectionHandler has a device registered",
    "invalid capture device",
    "invalid clayback device",
    "invalid wave file",
    "wave file type not supported",
    "could not open wave file",
    "internal capture",
    "device still in use",
    "device already registerred",
    "device not registered/known",
    "unsupported frequency",
    "invalid channel count",
    "read error in wave",
    "sound need more data",
    "sound device was busy",
    "there is no sound data for this period",
    "Channelmask set bits count (speakers) is not the same as channel (count)",
};
const char* const kGroup10[] = {
    "invalid group ID",
    "duplicate entry",
    "invalid permission ID",
    "empty result set",
    "access to default group is forbidden",
    "invalid size",
    "invalid value",
    "group is not empty",
    "insufficient client permissions",
    "insufficient group modify power",
    "insufficient permission modify power",
    "template group is currently used",
    "permission error",
};
const char* const kGroup12[] = {
    "invalid message id",
};
const char* const kGroup13[] = {
    "invalid ban id",
    "connection failed, you are banned",
    "rename failed, new name is banned",
    "flood ban",
};
const char* const kGroup14[] = {
    "unable to initialize tts",
};
const char* const kGroup15[] = {
    "invalid privilege key",
};
const char* const kGroup16[] = {
    "unknown error code",
};
const char* const kGroup17[] = {
    "invalid password",
    "invalid request",
    "no (more) slots available",
    "pool missing",
    "pool unknown",
    "unknown ip location (perhaps LAN ip?)",
    "internal error (tried exceeded)",
    "too many slots requested",
    "too many reserved",
    "could not connect to provisioning server",
    "authentication server not connected",
    "authentication data too large",
    "already initialized",
    "not initialized",
    "already connecting",
    "already connected",
    "not connected",
    "io_error",
};

struct Group {
    const char* const* messages;
    size_t count;
};

const std::array<Group, 18> kGroups = {{
    {kGroup0, 5},
    {kGroup1, 3},
    {kGroup2, 17},
    {kGroup3, 16},
    {kGroup4, 14},
    {kGroup5, 6},
    {kGroup6, 8},
    {kGroup7, 13},
    {kGroup8, 24},
    {kGroup9, 25},
    {kGroup10, 13},
    {nullptr, 0},
    {kGroup12, 1},
    {kGroup13, 4},
    {kGroup14, 1},
    {kGroup15, 1},
    {kGroup16, 1},
    {kGroup17, 18},
}};

}  // namespace

std::string errorCodeToMessage(uint32_t code) {
    const uint32_t group = (code >> 8) & 0xff;
    const uint32_t index = code & ~static_cast<uint32_t>(0xff00);
    if (group < kGroups.size() && index < kGroups[group].count) return kGroups[group].messages[index];
    return "unknown error code";
}
