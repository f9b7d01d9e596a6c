#include "common/errorcodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Entry {
    uint32_t code;
    const char* message;
};

// Every code with its text, as the table defines them (typos included).
const std::vector<Entry> kTable = {
    {0x0000, "ok"},
    {0x0001, "undefined error"},
    {0x0002, "not implemented"},
    {0x0003, "ok"},
    {0x0004, "ok"},
    {0x0100, "command not found"},
    {0x0101, "unable to bind network port"},
    {0x0102, "no network port available"},
    {0x0200, "invalid clientID"},
    {0x0201, "nickname is already in use"},
    {0x0202, "invalid error code"},
    {0x0203, "max clients protocol limit reached"},
    {0x0204, "invalid client type"},
    {0x0205, "already subscribed"},
    {0x0206, "not logged in"},
    {0x0207, "could not validate client identity"},
    {0x0208, "invalid loginname or password"},
    {0x0209, "too many clones already connected"},
    {0x020a, "client version outdated, please update"},
    {0x020b, "client is online"},
    {0x020c, "client is flooding"},
    {0x020d, "client is modified"},
    {0x020e, "can not verify client at this moment"},
    {0x020f, "client is not permitted to log in"},
    {0x0210, "client is not subscribed to the channel"},
    {0x0300, "invalid channelID"},
    {0x0301, "max channels protocol limit reached"},
    {0x0302, "already member of channel"},
    {0x0303, "channel name is already in use"},
    {0x0304, "channel not empty"},
    {0x0305, "can not delete default channel"},
    {0x0306, "default channel requires permanent"},
    {0x0307, "invalid channel flags"},
    {0x0308, "permanent channel can not be child of non permanent channel"},
    {0x0309, "channel maxclient reached"},
    {0x030a, "channel maxfamily reached"},
    {0x030b, "invalid channel order"},
    {0x030c, "channel does not support filetransfers"},
    {0x030d, "invalid channel password"},
    {0x030e, "channel is private channel"},
    {0x030f, "invalid security hash supplied by client"},
    {0x0400, "invalid serverID"},
    {0x0401, "server is running"},
    {0x0402, "server is shutting down"},
    {0x0403, "server maxclient reached"},
    {0x0404, "invalid server password"},
    {0x0405, "deployment active"},
    {0x0406, "unable to stop own server in your connection class"},
    {0x0407, "server is virtual"},
    {0x0408, "server wrong machineID"},
    {0x0409, "server is not running"},
    {0x040a, "server is booting up"},
    {0x040b, "server got an invalid status for this operation"},
    {0x040c, "server modal quit"},
    {0x040d, "server version is too old for command"},
    {0x0500, "database error"},
    {0x0501, "database empty result set"},
    {0x0502, "database duplicate entry"},
    {0x0503, "database no modifications"},
    {0x0504, "database invalid constraint"},
    {0x0505, "database reinvoke command"},
    {0x0600, "invalid quote"},
    {0x0601, "invalid parameter count"},
    {0x0602, "invalid parameter"},
    {0x0603, "parameter not found"},
    {0x0604, "convert error"},
    {0x0605, "invalid parameter size"},
    {0x0606, "missing required parameter"},
    {0x0607, "invalid checksum"},
    {0x0700, "virtual server got a critical error"},
    {0x0701, "Connection lost"},
    {0x0702, "not connected"},
    {0x0703, "no cached connection info"},
    {0x0704, "currently not possible"},
    {0x0705, "failed connection initialization"},
    {0x0706, "could not resolve hostname"},
    {0x0707, "invalid server connection handler ID"},
    {0x0708, "could not initialize Input Manager"},
    {0x0709, "client library not initialized"},
    {0x070a, "server library not initialized"},
    {0x070b, "too many whisper targets"},
    {0x070c, "no whisper targets found"},
    {0x0800, "invalid file name"},
    {0x0801, "invalid file permissions"},
    {0x0802, "file already exists"},
    {0x0803, "file not found"},
    {0x0804, "file input/output error"},
    {0x0805, "invalid file transfer ID"},
    {0x0806, "invalid file path"},
    {0x0807, "no files available"},
    {0x0808, "overwrite excludes resume"},
    {0x0809, "invalid file size"},
    {0x080a, "file already in use"},
    {0x080b, "could not open file transfer connection"},
    {0x080c, "no space left on device (disk full?)"},
    {0x080d, "file exceeds file system's maximum file size"},
    {0x080e, "file transfer connection timeout"},
    {0x080f, "lost file transfer connection"},
    {0x0810, "file exceeds supplied file size"},
    {0x0811, "file transfer complete"},
    {0x0812, "file transfer canceled"},
    {0x0813, "file transfer interrupted"},
    {0x0814, "file transfer server quota exceeded"},
    {0x0815, "file transfer client quota exceeded"},
    {0x0816, "file transfer reset"},
    {0x0817, "file transfer limit reached"},
    {0x0900, "preprocessor disabled"},
    {0x0901, "internal preprocessor"},
    {0x0902, "internal encoder"},
    {0x0903, "internal playback"},
    {0x0904, "no capture device available"},
    {0x0905, "no playback device available"},
    {0x0906, "could not open capture device"},
    {0x0907, "could not open playback device"},
    {0x0908, "ServerConnectionHandler has a device registered"},
    {0x0909, "invalid capture device"},
    {0x090a, "invalid clayback device"},
    {0x090b, "invalid wave file"},
    {0x090c, "wave file type not supported"},
    {0x090d, "could not open wave file"},
    {0x090e, "internal capture"},
    {0x090f, "device still in use"},
    {0x0910, "device already registerred"},
    {0x0911, "device not registered/known"},
    {0x0912, "unsupported frequency"},
    {0x0913, "invalid channel count"},
    {0x0914, "read error in wave"},
    {0x0915, "sound need more data"},
    {0x0916, "sound device was busy"},
    {0x0917, "there is no sound data for this period"},
    {0x0918, "Channelmask set bits count (speakers) is not the same as channel (count)"},
    {0x0a00, "invalid group ID"},
    {0x0a01, "duplicate entry"},
    {0x0a02, "invalid permission ID"},
    {0x0a03, "empty result set"},
    {0x0a04, "access to default group is forbidden"},
    {0x0a05, "invalid size"},
    {0x0a06, "invalid value"},
    {0x0a07, "group is not empty"},
    {0x0a08, "insufficient client permissions"},
    {0x0a09, "insufficient group modify power"},
    {0x0a0a, "insufficient permission modify power"},
    {0x0a0b, "template group is currently used"},
    {0x0a0c, "permission error"},
    {0x0c00, "invalid message id"},
    {0x0d00, "invalid ban id"},
    {0x0d01, "connection failed, you are banned"},
    {0x0d02, "rename failed, new name is banned"},
    {0x0d03, "flood ban"},
    {0x0e00, "unable to initialize tts"},
    {0x0f00, "invalid privilege key"},
    {0x1000, "unknown error code"},
    {0x1100, "invalid password"},
    {0x1101, "invalid request"},
    {0x1102, "no (more) slots available"},
    {0x1103, "pool missing"},
    {0x1104, "pool unknown"},
    {0x1105, "unknown ip location (perhaps LAN ip?)"},
    {0x1106, "internal error (tried exceeded)"},
    {0x1107, "too many slots requested"},
    {0x1108, "too many reserved"},
    {0x1109, "could not connect to provisioning server"},
    {0x110a, "authentication server not connected"},
    {0x110b, "authentication data too large"},
    {0x110c, "already initialized"},
    {0x110d, "not initialized"},
    {0x110e, "already connecting"},
    {0x110f, "already connected"},
    {0x1110, "not connected"},
    {0x1111, "io_error"},
};

// Number of messages per group; groups 11 and 18 upwards have none.
const std::vector<std::pair<uint32_t, uint32_t>> kGroupSizes = {
    {0, 5},
    {1, 3},
    {2, 17},
    {3, 16},
    {4, 14},
    {5, 6},
    {6, 8},
    {7, 13},
    {8, 24},
    {9, 25},
    {10, 13},
    {12, 1},
    {13, 4},
    {14, 1},
    {15, 1},
    {16, 1},
    {17, 18},
};

TEST(ErrorCodes, EveryCodeHasItsText) {
    for (const auto& e : kTable) EXPECT_EQ(errorCodeToMessage(e.code), e.message) << std::hex << e.code;
}

TEST(ErrorCodes, GroupBoundaries) {
    for (const auto& [group, count] : kGroupSizes) {
        // The last code of each group has a text (group 16's text is the unknown-code text itself).
        if (group != 16) {
            EXPECT_NE(errorCodeToMessage(group << 8 | (count - 1)), "unknown error code") << group;
        }
        EXPECT_EQ(errorCodeToMessage(group << 8 | count), "unknown error code") << group;
        EXPECT_EQ(errorCodeToMessage(group << 8 | 0xff), "unknown error code") << group;
    }
    struct Case {
        uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {0x0000, "ok"},
        {0x0003, "ok"},
        {0x0004, "ok"},
        {0x0005, "unknown error code"},
        {0x0211, "unknown error code"},
        {0x0604, "convert error"},
        {0x0604 + 0x10000, "unknown error code"},
        {0x80000000u | 0x0001, "unknown error code"},
        {0x0b00, "unknown error code"},  // group 11 is empty
        {0x1000, "unknown error code"},  // its own entry
        {0x1111, "io_error"},
        {0x1112, "unknown error code"},
        {0x1200, "unknown error code"},  // group 18
        {0xff00, "unknown error code"},
        {static_cast<uint32_t>(-1), "unknown error code"},
        {static_cast<uint32_t>(-0x0604), "unknown error code"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorCodeToMessage(c.code), c.message) << std::hex << c.code;
}

TEST(ErrorCodes, NamedConstantsCarryTheirNumbers) {
    struct Case {
        uint32_t named;
        uint32_t code;
    };
    const Case cases[] = {
        {ERROR_ok, 0x0000},
        {ERROR_undefined_error, 0x0001},
        {ERROR_ok_0003, 0x0003},
        {ERROR_ok_0004, 0x0004},
        {ERROR_invalid_clientid, 0x0200},
        {ERROR_client_is_not_subscribed_to_the_channel, 0x0210},
        {ERROR_invalid_channelid, 0x0300},
        {ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel, 0x0308},
        {ERROR_parameter_not_found, 0x0603},
        {ERROR_convert_error, 0x0604},
        {ERROR_connection_lost, 0x0701},
        {ERROR_not_connected, 0x0702},
        {ERROR_currently_not_possible, 0x0704},
        {ERROR_invalid_file_name, 0x0800},
        {ERROR_file_input_output_error, 0x0804},
        {ERROR_invalid_file_path, 0x0806},
        {ERROR_no_space_left_on_device_disk_full, 0x080c},
        {ERROR_invalid_clayback_device, 0x090a},
        {ERROR_channelmask_set_bits_count_speakers_is_not_the_same_as_channel_count, 0x0918},
        {ERROR_unknown_error_code, 0x1000},
        {ERROR_provisioning_not_connected, 0x1110},
        {ERROR_io_error, 0x1111},
    };
    for (const auto& c : cases) EXPECT_EQ(c.named, c.code);
}

}  // namespace
