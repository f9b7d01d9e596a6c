// Every row of the four property tables as published for the protocol:
// number, name, type, default, flags. Compared with the registered tables.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/properties.h"
#include "common/propertytables.h"
#include "common/variables.h"

namespace {

// One expected row in text form. type and def keep the words of the published table and are
// translated by typeCode and expectedText, so a row can be compared with the publication without
// knowing the program's enums.
struct Row {
    // Also the index into the prototype: the lists run from 0 without gaps, so number is used
    // directly on getDefaults().
    uint64_t number;
    const char* name;
    const char* type;
    const char* def;
    // Compared bit for bit. A row with flags 0 shares no bit with a mask, so even
    // PROPERTY_MASK_ALL leaves it out of the generated text.
    uint32_t flags;
};

// Rows 12 to 20 are placeholders named by the row number less 12: row 15 is called "3". They hold
// their numbers so that the rows after them keep theirs, and must not be dropped from the list.
// The default 18446744073709551615 is the largest uint64 value, 2 to the 64th less 1; it is
// checked as text, so all its digits count.
const std::vector<Row> kVirtualServerRows = {
    {0, "virtualserver_unique_identifier", "string", "(empty)", 0x0001},
    {1, "virtualserver_name", "string", "(empty)", 0x0103},
    {2, "virtualserver_welcomemessage", "string", "(empty)", 0x0109},
    {3, "virtualserver_platform", "string", "(empty)", 0x0100},
    {4, "virtualserver_version", "string", "(empty)", 0x0100},
    {5, "virtualserver_maxclients", "uint", "0", 0x0109},
    {6, "virtualserver_password", "string", "(empty)", 0x0001},
    {7, "virtualserver_clientsonline", "uint", "0", 0x0008},
    {8, "virtualserver_channelsonline", "uint", "0", 0x0008},
    {9, "virtualserver_created", "uint64", "0", 0x0101},
    {10, "virtualserver_uptime", "uint64", "0", 0x0008},
    {11, "virtualserver_codec_encryption_mode", "int", "0", 0x0103},
    {12, "0", "int", "0", 0x0000},
    {13, "1", "int", "0", 0x0000},
    {14, "2", "int", "0", 0x0000},
    {15, "3", "int", "0", 0x0000},
    {16, "4", "int", "0", 0x0000},
    {17, "5", "int", "0", 0x0000},
    {18, "6", "int", "0", 0x0000},
    {19, "7", "int", "0", 0x0000},
    {20, "8", "int", "0", 0x0000},
    {21, "virtualserver_keypair", "string", "(empty)", 0x0201},
    {22, "virtualserver_hostmessage", "string", "(empty)", 0x0109},
    {23, "virtualserver_hostmessage_mode", "uint", "0", 0x0109},
    {24, "virtualserver_filebase", "string", "\"files\"", 0x0001},
    {25, "virtualserver_default_server_group", "uint64", "0", 0x0103},
    {26, "virtualserver_default_channel_group", "uint64", "0", 0x0103},
    {27, "virtualserver_flag_password", "bool", "false", 0x0009},
    {28, "virtualserver_default_channel_admin_group", "uint64", "0", 0x0009},
    {29, "virtualserver_max_download_total_bandwidth", "uint64", "18446744073709551615", 0x0009},
    {30, "virtualserver_max_upload_total_bandwidth", "uint64", "18446744073709551615", 0x0009},
    {31, "virtualserver_hostbanner_url", "string", "(empty)", 0x0103},
    {32, "virtualserver_hostbanner_gfx_url", "string", "(empty)", 0x0103},
    {33, "virtualserver_hostbanner_gfx_interval", "uint", "0", 0x0103},
    {34, "virtualserver_complain_autoban_count", "uint", "5", 0x0009},
    {35, "virtualserver_complain_autoban_time", "uint", "1200", 0x0009},
    {36, "virtualserver_complain_remove_time", "uint", "3600", 0x0009},
    {37, "virtualserver_min_clients_in_channel_before_forced_silence", "uint", "100", 0x0009},
    {38, "virtualserver_priority_speaker_dimm_modificator", "double", "-18.0", 0x0103},
    {39, "virtualserver_id", "uint64", "0", 0x0100},
    {40, "virtualserver_antiflood_points_tick_reduce", "int", "5", 0x0009},
    {41, "virtualserver_antiflood_points_needed_command_block", "int", "150", 0x0009},
    {42, "virtualserver_antiflood_points_needed_ip_block", "int", "250", 0x0009},
    {43, "virtualserver_client_connections", "uint64", "0", 0x0008},
    {44, "virtualserver_query_client_connections", "uint64", "0", 0x0008},
    {45, "virtualserver_hostbutton_tooltip", "string", "(empty)", 0x0103},
    {46, "virtualserver_hostbutton_url", "string", "(empty)", 0x0103},
    {47, "virtualserver_hostbutton_gfx_url", "string", "(empty)", 0x0103},
    {48, "virtualserver_queryclientsonline", "uint", "0", 0x0008},
    {49, "virtualserver_download_quota", "uint64", "18446744073709551615", 0x0009},
    {50, "virtualserver_upload_quota", "uint64", "18446744073709551615", 0x0009},
    {51, "virtualserver_month_bytes_downloaded", "uint64", "0", 0x0008},
    {52, "virtualserver_month_bytes_uploaded", "uint64", "0", 0x0008},
    {53, "virtualserver_total_bytes_downloaded", "uint64", "0", 0x0008},
    {54, "virtualserver_total_bytes_uploaded", "uint64", "0", 0x0008},
    {55, "virtualserver_port", "int", "-1", 0x0008},
    {56, "virtualserver_autostart", "bool", "true", 0x0008},
    {57, "virtualserver_machine_id", "string", "(empty)", 0x0008},
    {58, "virtualserver_needed_identity_security_level", "int", "8", 0x0009},
    {59, "virtualserver_log_client", "bool", "false", 0x0009},
    {60, "virtualserver_log_query", "bool", "false", 0x0009},
    {61, "virtualserver_log_channel", "bool", "false", 0x0009},
    {62, "virtualserver_log_permissions", "bool", "true", 0x0009},
    {63, "virtualserver_log_server", "bool", "false", 0x0009},
    {64, "virtualserver_log_filetransfer", "bool", "false", 0x0009},
    {65, "virtualserver_min_client_version", "uint64", "0", 0x0009},
    {66, "virtualserver_name_phonetic", "string", "(empty)", 0x0103},
    {67, "virtualserver_icon_id", "uint64", "0", 0x0103},
    {68, "virtualserver_reserved_slots", "uint", "0", 0x0009},
    {69, "virtualserver_total_packetloss_speech", "double", "0.0", 0x0008},
    {70, "virtualserver_total_packetloss_keepalive", "double", "0.0", 0x0008},
    {71, "virtualserver_total_packetloss_control", "double", "0.0", 0x0008},
    {72, "virtualserver_total_packetloss_total", "double", "0.0", 0x0008},
    {73, "virtualserver_total_ping", "double", "0.0", 0x0008},
    {74, "virtualserver_ip", "string", "(empty)", 0x0100},
    {75, "virtualserver_weblist_enabled", "bool", "true", 0x0009},
    {76, "virtualserver_autogenerated_privilegekey", "string", "(empty)", 0x0201},
    {77, "virtualserver_ask_for_privilegekey", "bool", "false", 0x0100},
    {78, "virtualserver_hostbanner_mode", "int", "0", 0x0103},
    {79, "virtualserver_default_temp_channel_delete_delay", "int", "0", 0x0103},
};

// Placeholders sit at 17 to 22, named by the row number less 15: row 18 is "3". Rows 26 (flags
// 0x0200) and 27 (flags 0x0001) are the two properly named ones that the channel edit mask leaves
// out, which the test on a fresh table relies on.
const std::vector<Row> kChannelRows = {
    {0, "channel_name", "string", "(empty)", 0x0003},
    {1, "channel_topic", "string", "(empty)", 0x0003},
    {2, "channel_description", "string", "(empty)", 0x0005},
    {3, "channel_password", "string", "(empty)", 0x0011},
    {4, "channel_codec", "uint", "4", 0x0003},
    {5, "channel_codec_quality", "uint", "5", 0x0003},
    {6, "channel_maxclients", "int", "-1", 0x0003},
    {7, "channel_maxfamilyclients", "int", "-1", 0x0003},
    {8, "channel_order", "uint64", "0", 0x0003},
    {9, "channel_flag_permanent", "bool", "false", 0x0003},
    {10, "channel_flag_semi_permanent", "bool", "false", 0x0003},
    {11, "channel_flag_default", "bool", "false", 0x0003},
    {12, "channel_flag_password", "bool", "false", 0x0003},
    {13, "channel_codec_latency_factor", "uint", "1", 0x0003},
    {14, "channel_codec_is_unencrypted", "bool", "true", 0x0003},
    {15, "channel_security_salt", "string", "(empty)", 0x0011},
    {16, "channel_delete_delay", "int", "0", 0x0002},
    {17, "2", "int", "0", 0x0000},
    {18, "3", "int", "0", 0x0000},
    {19, "4", "int", "0", 0x0000},
    {20, "5", "int", "0", 0x0000},
    {21, "6", "int", "0", 0x0000},
    {22, "7", "int", "0", 0x0000},
    {23, "channel_flag_maxclients_unlimited", "bool", "true", 0x0003},
    {24, "channel_flag_maxfamilyclients_unlimited", "bool", "true", 0x0003},
    {25, "channel_flag_maxfamilyclients_inherited", "bool", "false", 0x0003},
    {26, "channel_flag_are_subscribed", "bool", "false", 0x0200},
    {27, "channel_filepath", "string", "(empty)", 0x0001},
    {28, "channel_needed_talk_power", "int", "0", 0x0002},
    {29, "channel_forced_silence", "bool", "false", 0x0002},
    {30, "channel_name_phonetic", "string", "(empty)", 0x0003},
    {31, "channel_icon_id", "uint64", "0", 0x0002},
    {32, "channel_flag_private", "bool", "false", 0x0002},
};

// Placeholders sit at 21 to 27, named by the row number less 18: row 21 is "3". On/off properties
// are not bool in this table: client_input_muted is a uint and client_is_muted an int, so a type
// cannot be inferred from the name and has to be taken row by row.
const std::vector<Row> kClientRows = {
    {0, "client_unique_identifier", "string", "(empty)", 0x0002},
    {1, "client_nickname", "string", "(empty)", 0x0102},
    {2, "client_version", "string", "(empty)", 0x0108},
    {3, "client_platform", "string", "(empty)", 0x0108},
    {4, "client_flag_talking", "uint", "0", 0x0000},
    {5, "client_input_muted", "uint", "0", 0x0102},
    {6, "client_output_muted", "uint", "0", 0x0102},
    {7, "client_outputonly_muted", "uint", "0", 0x0102},
    {8, "client_input_hardware", "uint", "0", 0x0102},
    {9, "client_output_hardware", "uint", "0", 0x0102},
    {10, "client_input_deactivated", "uint", "0", 0x0000},
    {11, "client_idle_time", "uint64", "0", 0x0200},
    {12, "client_default_channel", "string", "(empty)", 0x0100},
    {13, "client_default_channel_password", "string", "(empty)", 0x0300},
    {14, "client_server_password", "string", "(empty)", 0x0300},
    {15, "client_meta_data", "string", "(empty)", 0x0102},
    {16, "client_is_muted", "int", "0", 0x0000},
    {17, "client_is_recording", "int", "0", 0x0002},
    {18, "client_volume_modificator", "double", "0.0", 0x0200},
    {19, "client_version_sign", "string", "(empty)", 0x0110},
    {20, "client_security_hash", "string", "(empty)", 0x0110},
    {21, "3", "int", "0", 0x0000},
    {22, "4", "int", "0", 0x0000},
    {23, "5", "int", "0", 0x0000},
    {24, "6", "int", "0", 0x0000},
    {25, "7", "int", "0", 0x0000},
    {26, "8", "int", "0", 0x0000},
    {27, "9", "int", "0", 0x0000},
    {28, "client_key_offset", "uint64", "0", 0x0100},
    {29, "client_last_var_request", "uint64", "0", 0x0200},
    {30, "client_login_name", "string", "(empty)", 0x0008},
    {31, "client_login_password", "string", "(empty)", 0x0000},
    {32, "client_database_id", "uint", "0", 0x0002},
    {33, "client_channel_group_id", "uint", "0", 0x0002},
    {34, "client_servergroups", "string", "(empty)", 0x0002},
    {35, "client_created", "uint64", "0", 0x0009},
    {36, "client_lastconnected", "uint64", "0", 0x0008},
    {37, "client_totalconnections", "uint", "0", 0x0008},
    {38, "client_away", "uint", "0", 0x0102},
    {39, "client_away_message", "string", "(empty)", 0x0102},
    {40, "client_type", "uint", "0", 0x0002},
    {41, "client_flag_avatar", "string", "(empty)", 0x0003},
    {42, "client_talk_power", "int", "0", 0x0060},
    {43, "client_talk_request", "uint64", "0", 0x0002},
    {44, "client_talk_request_msg", "string", "(empty)", 0x0002},
    {45, "client_description", "string", "(empty)", 0x0003},
    {46, "client_is_talker", "int", "0", 0x0002},
    {47, "client_month_bytes_uploaded", "uint64", "0", 0x0008},
    {48, "client_month_bytes_downloaded", "uint64", "0", 0x0008},
    {49, "client_total_bytes_uploaded", "uint64", "0", 0x0008},
    {50, "client_total_bytes_downloaded", "uint64", "0", 0x0008},
    {51, "client_is_priority_speaker", "uint", "0", 0x0002},
    {52, "client_unread_messages", "uint", "0", 0x0003},
    {53, "client_nickname_phonetic", "string", "(empty)", 0x0102},
    {54, "client_needed_serverquery_view_power", "int", "0", 0x0060},
    {55, "client_default_token", "string", "(empty)", 0x0100},
    {56, "client_icon_id", "uint64", "0", 0x0002},
    {57, "client_is_channel_commander", "uint", "0", 0x0002},
    {58, "client_country", "string", "(empty)", 0x0002},
    {59, "client_channel_group_inherited_channel_id", "uint64", "0", 0x0002},
    {60, "client_badges", "string", "(empty)", 0x0102},
};

// Placeholders sit at 52 to 61, named by the row number less 52, so "5" is row 57, which the last
// test writes to. Packet loss differs by direction: rows 28 to 31 carry 0x0082, rows 32 to 35
// carry 0x0008.
const std::vector<Row> kConnectionRows = {
    {0, "connection_ping", "uint", "0", 0x0002},
    {1, "connection_ping_deviation", "double", "0.0", 0x0002},
    {2, "connection_connected_time", "uint64", "0", 0x0000},
    {3, "connection_idle_time", "uint64", "0", 0x0000},
    {4, "connection_client_ip", "string", "\"0.0.0.0\"", 0x0200},
    {5, "connection_client_port", "uint", "0", 0x0200},
    {6, "connection_server_ip", "string", "\"0.0.0.0\"", 0x0200},
    {7, "connection_server_port", "uint", "0", 0x0200},
    {8, "connection_packets_sent_speech", "uint64", "0", 0x0002},
    {9, "connection_packets_sent_keepalive", "uint64", "0", 0x0002},
    {10, "connection_packets_sent_control", "uint64", "0", 0x0002},
    {11, "connection_packets_sent_total", "uint64", "0", 0x0000},
    {12, "connection_bytes_sent_speech", "uint64", "0", 0x0002},
    {13, "connection_bytes_sent_keepalive", "uint64", "0", 0x0002},
    {14, "connection_bytes_sent_control", "uint64", "0", 0x0002},
    {15, "connection_bytes_sent_total", "uint64", "0", 0x0000},
    {16, "connection_packets_received_speech", "uint64", "0", 0x0002},
    {17, "connection_packets_received_keepalive", "uint64", "0", 0x0002},
    {18, "connection_packets_received_control", "uint64", "0", 0x0002},
    {19, "connection_packets_received_total", "uint64", "0", 0x0000},
    {20, "connection_bytes_received_speech", "uint64", "0", 0x0002},
    {21, "connection_bytes_received_keepalive", "uint64", "0", 0x0002},
    {22, "connection_bytes_received_control", "uint64", "0", 0x0002},
    {23, "connection_bytes_received_total", "uint64", "0", 0x0000},
    {24, "connection_packetloss_speech", "double", "0.0", 0x0000},
    {25, "connection_packetloss_keepalive", "double", "0.0", 0x0000},
    {26, "connection_packetloss_control", "double", "0.0", 0x0000},
    {27, "connection_packetloss_total", "double", "0.0", 0x0000},
    {28, "connection_server2client_packetloss_speech", "double", "0.0", 0x0082},
    {29, "connection_server2client_packetloss_keepalive", "double", "0.0", 0x0082},
    {30, "connection_server2client_packetloss_control", "double", "0.0", 0x0082},
    {31, "connection_server2client_packetloss_total", "double", "0.0", 0x0082},
    {32, "connection_client2server_packetloss_speech", "double", "0.0", 0x0008},
    {33, "connection_client2server_packetloss_keepalive", "double", "0.0", 0x0008},
    {34, "connection_client2server_packetloss_control", "double", "0.0", 0x0008},
    {35, "connection_client2server_packetloss_total", "double", "0.0", 0x0008},
    {36, "connection_bandwidth_sent_last_second_speech", "uint64", "0", 0x0002},
    {37, "connection_bandwidth_sent_last_second_keepalive", "uint64", "0", 0x0002},
    {38, "connection_bandwidth_sent_last_second_control", "uint64", "0", 0x0002},
    {39, "connection_bandwidth_sent_last_second_total", "uint64", "0", 0x0000},
    {40, "connection_bandwidth_sent_last_minute_speech", "uint64", "0", 0x0002},
    {41, "connection_bandwidth_sent_last_minute_keepalive", "uint64", "0", 0x0002},
    {42, "connection_bandwidth_sent_last_minute_control", "uint64", "0", 0x0002},
    {43, "connection_bandwidth_sent_last_minute_total", "uint64", "0", 0x0000},
    {44, "connection_bandwidth_received_last_second_speech", "uint64", "0", 0x0002},
    {45, "connection_bandwidth_received_last_second_keepalive", "uint64", "0", 0x0002},
    {46, "connection_bandwidth_received_last_second_control", "uint64", "0", 0x0002},
    {47, "connection_bandwidth_received_last_second_total", "uint64", "0", 0x0000},
    {48, "connection_bandwidth_received_last_minute_speech", "uint64", "0", 0x0002},
    {49, "connection_bandwidth_received_last_minute_keepalive", "uint64", "0", 0x0002},
    {50, "connection_bandwidth_received_last_minute_control", "uint64", "0", 0x0002},
    {51, "connection_bandwidth_received_last_minute_total", "uint64", "0", 0x0000},
    {52, "0", "int", "0", 0x0000},
    {53, "1", "int", "0", 0x0000},
    {54, "2", "int", "0", 0x0000},
    {55, "3", "int", "0", 0x0000},
    {56, "4", "int", "0", 0x0000},
    {57, "5", "int", "0", 0x0000},
    {58, "6", "int", "0", 0x0000},
    {59, "7", "int", "0", 0x0000},
    {60, "8", "int", "0", 0x0000},
    {61, "9", "int", "0", 0x0000},
    {62, "connection_filetransfer_bandwidth_sent", "uint64", "0", 0x0000},
    {63, "connection_filetransfer_bandwidth_received", "uint64", "0", 0x0000},
    {64, "connection_filetransfer_bytes_received_total", "uint64", "0", 0x0000},
    {65, "connection_filetransfer_bytes_sent_total", "uint64", "0", 0x0000},
};
// Maps the type word of a row to the enum of the registered slot. A misspelt word gives vt_none,
// which differs from a real type and so fails the row instead of passing unnoticed.
VariableType typeCode(const std::string& t) {
    if (t == "int") return vt_int;
    if (t == "uint") return vt_uint;
    if (t == "uint64") return vt_uint64;
    if (t == "string") return vt_string;
    if (t == "bool") return vt_bool;
    if (t == "double") return vt_double;
    return vt_none;
}

// The default as the table writes it, turned into the text a fresh table
// reads back for that type.
std::string expectedText(const Row& row) {
    std::string d = row.def;
    if (d == "(empty)") return "";
    // Strips the quotes: "files" with its quotes is 7 characters, and substr(1, 5) leaves files.
    // The size test comes first because front() and back() need a non-empty string, and a lone
    // quote would otherwise count as both the opening and the closing one.
    if (d.size() >= 2 && d.front() == '"' && d.back() == '"') return d.substr(1, d.size() - 2);
    // A bool reads back as a digit, in getVariableAsString as in the generated parameter text.
    if (d == "true") return "1";
    if (d == "false") return "0";
    return d;
}

struct Kind {
    // Ends up in the test name, so it may hold only letters, digits and underscores and must be
    // unique.
    const char* label;
    // A function pointer, so the prototype is fetched when the test runs and not while the
    // parameter list is being built.
    const VariablesPrototype& (*prototype)();
    const std::vector<Row>* rows;
    // Stated apart from the list, so that a row missing from both the list and the registered
    // table is still noticed.
    uint64_t count;
};

class PropertyTableGolden : public ::testing::TestWithParam<Kind> {};

// Checks each row in two places: the prototype's slot for type, flags and unset state, and a
// Variables object built from the prototype for the default a reader gets. Names are looked up in
// both directions, number to name and name to number.
TEST_P(PropertyTableGolden, EveryRowMatchesTheRegisteredPrototype) {
    const Kind& kind = GetParam();
    const VariablesPrototype& proto = kind.prototype();
    // ASSERT, because the loop indexes getDefaults() by row number: with fewer slots than rows it
    // would read past the end.
    ASSERT_EQ(proto.getCount(), kind.count);
    ASSERT_EQ(kind.rows->size(), kind.count);
    Variables fresh(proto);
    for (const Row& row : *kind.rows) {
        SCOPED_TRACE(std::string(kind.label) + " #" + std::to_string(row.number) + " " + row.name);
        EXPECT_EQ(proto.getVariableName(row.number), row.name);
        const VariableValue& slot = proto.getDefaults()[row.number];
        EXPECT_EQ(slot.type, typeCode(row.type));
        EXPECT_EQ(slot.flags, row.flags);
        // Having a default is not the same as being set: a fresh slot has a value to read yet
        // reports unset. Texts limited to set properties depend on this, or they would list
        // defaults nobody wrote.
        EXPECT_FALSE(slot.isSet);
        EXPECT_FALSE(fresh.isVariableSet(row.number));
        // The text form of a double has four decimals, so -18.0 would read -18.0000 and not match
        // the table's spelling.
        if (std::string(row.type) == "double") {
            // Exact comparison works here: the defaults are 0.0 and -18.0, both of which a double
            // holds without rounding.
            EXPECT_EQ(fresh.getVariableAsDouble(row.number), std::stod(row.def));
        } else {
            EXPECT_EQ(fresh.getVariableAsString(row.number), expectedText(row));
        }
        // Placeholder names ("0".."9") are found like any other name; a
        // digit that names two rows of a table does not occur.
        EXPECT_EQ(proto.findIndexByName(row.name), row.number);
    }
    // kind.count is the first number past the end; it must give an empty name rather than a read
    // out of range.
    EXPECT_EQ(proto.getVariableName(kind.count), "");
    EXPECT_EQ(proto.findIndexByName("no_such_property"), VariablesPrototype::kNotFound);
}

// Runs the test once per table. The counts are row totals, so the highest number is one less: 80
// rows end at 79. The last argument builds the test name from the label, which makes a failure
// show its table, for example with the ending /channel.
INSTANTIATE_TEST_SUITE_P(
    AllKinds, PropertyTableGolden,
    ::testing::Values(Kind{"virtualserver", &getVirtualServerPrototype, &kVirtualServerRows, 80},
                      Kind{"channel", &getChannelPrototype, &kChannelRows, 33},
                      Kind{"client", &getClientPrototype, &kClientRows, 61},
                      Kind{"connection", &getConnectionPrototype, &kConnectionRows, 66}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.label); });

// Ties the enumerators to the rows: each must be the index at which its table holds the property
// of the same name. The client and channel samples include rows before and after the placeholders,
// where a miscounted gap would shift the later numbers.
TEST(PropertyTables, EnumeratorsNameTheirRows) {
    struct Case {
        const VariablesPrototype& (*prototype)();
        uint64_t number;
        const char* name;
    };
    const Case cases[] = {
        {&getClientPrototype, client_nickname, "client_nickname"},
        {&getClientPrototype, client_talk_power, "client_talk_power"},
        {&getClientPrototype, client_badges, "client_badges"},
        {&getClientPrototype, client_key_offset, "client_key_offset"},
        {&getChannelPrototype, channel_order, "channel_order"},
        {&getChannelPrototype, channel_flag_maxclients_unlimited, "channel_flag_maxclients_unlimited"},
        {&getChannelPrototype, channel_flag_private, "channel_flag_private"},
        {&getVirtualServerPrototype, virtualserver_keypair, "virtualserver_keypair"},
        {&getVirtualServerPrototype, virtualserver_default_temp_channel_delete_delay,
         "virtualserver_default_temp_channel_delete_delay"},
        {&getConnectionPrototype, connection_filetransfer_bandwidth_sent, "connection_filetransfer_bandwidth_sent"},
        {&getConnectionPrototype, connection_filetransfer_bytes_sent_total, "connection_filetransfer_bytes_sent_total"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.prototype().getVariableName(c.number), c.name);
    }
    // Literal numbers pin the value itself; the loop above would still pass if enumerators and
    // table moved together.
    EXPECT_EQ(client_talk_power, 42u);
    EXPECT_EQ(client_badges, 60u);
    EXPECT_EQ(channel_order, 8u);
    // Placeholder names repeat between tables, so a lookup has meaning only within one: "3" is row
    // 21 for clients and row 18 for channels.
    EXPECT_EQ(getClientPrototype().findIndexByName("3"), 21u);
    EXPECT_EQ(getChannelPrototype().findIndexByName("3"), 18u);
    EXPECT_EQ(getClientPrototype().findIndexByName("Client_Nickname"), VariablesPrototype::kNotFound);
}

// getParameterText applies two filters: the row's flags must share a bit with the mask, and with
// true as the second argument the property must have been set. client_nickname (0x0102) passes
// both. client_idle_time is set, but its only flag, 0x0200, is not in the mask. Rows with the same
// flags as the nickname, such as client_input_muted, stay out because nobody set them.
TEST(PropertyTables, ClientInitSelectsOnlySetPropertiesWithItsBit) {
    Variables own(getClientPrototype());
    own.setVariableAsString(client_nickname, "Alice");
    own.setVariableAsUInt64(client_idle_time, 77);
    EXPECT_EQ(own.getParameterText(PROPERTY_MASK_CLIENT_INIT, true), "client_nickname=Alice");
}

// All three properties are set, so the mask alone decides. channel_filepath carries only 0x0001
// and is left out; channel_password carries 0x0011 and is taken, so it is the 0x0010 bit that lets
// it in. The output follows the row numbers, 0 and then 3.
TEST(PropertyTables, ChannelEditMaskSelectsNameAndPasswordInOrder) {
    Variables channel(getChannelPrototype());
    channel.setVariableAsString(channel_name, "Lobby");
    channel.setVariableAsString(channel_password, "pw");
    channel.setVariableAsString(channel_filepath, "/files/x");
    EXPECT_EQ(channel.getParameterText(PROPERTY_MASK_CHANNEL_EDIT, true), "channel_name=Lobby channel_password=pw");
}

// false as the second argument drops the filter on set properties, so each row chosen by the mask
// appears with its default. Of the 33 rows 8 are left out: the six placeholders with flags 0,
// channel_flag_are_subscribed (0x0200) and channel_filepath (0x0001), which leaves 25.
TEST(PropertyTables, ChannelEditMaskOnAFreshTableListsTwentyFiveProperties) {
    Variables channel(getChannelPrototype());
    // An empty string is written as the bare name without an equals sign, a bool as 0 or 1.
    // channel_description is taken with 0x0005 and channel_delete_delay with 0x0002, so the mask
    // covers 0x0004 as well as 0x0002.
    EXPECT_EQ(channel.getParameterText(PROPERTY_MASK_CHANNEL_EDIT, false),
              "channel_name channel_topic channel_description channel_password channel_codec=4 "
              "channel_codec_quality=5 channel_maxclients=-1 channel_maxfamilyclients=-1 channel_order=0 "
              "channel_flag_permanent=0 channel_flag_semi_permanent=0 channel_flag_default=0 "
              "channel_flag_password=0 channel_codec_latency_factor=1 channel_codec_is_unencrypted=1 "
              "channel_security_salt channel_delete_delay=0 channel_flag_maxclients_unlimited=1 "
              "channel_flag_maxfamilyclients_unlimited=1 channel_flag_maxfamilyclients_inherited=0 "
              "channel_needed_talk_power=0 channel_forced_silence=0 channel_name_phonetic channel_icon_id=0 "
              "channel_flag_private=0");
}

// The three string rows written here share the 0x0100 bit, yet client_version (0x0108) is left
// out, so that bit does not select. The nickname gets in through 0x0002 and the version sign
// through 0x0010. The second call repeats the comparison with the full mask to show that the other
// changes were really there.
TEST(PropertyTables, OwnClientUpdateMaskSelectsBitsTwoAndSixteen) {
    Variables before(getClientPrototype());
    // A copy, so both sides start equal and the difference consists only of the writes below.
    Variables after(before);
    after.setVariableAsString(client_nickname, "Bob");           // 0x0102: selected
    after.setVariableAsString(client_version_sign, "sig");       // 0x0110: selected
    after.setVariableAsString(client_version, "3.0");            // 0x0108: not selected
    after.setVariableAsInt(client_talk_power, 5);                // 0x0060: not selected
    // Changed like the others, yet flags 0 keep it out of both results, even with
    // PROPERTY_MASK_ALL.
    after.setVariableAsInt(21, 9);                               // placeholder, flags 0
    EXPECT_EQ(Variables::getUpdateDiff(before, after, PROPERTY_MASK_CLIENT_UPDATE),
              "client_nickname=Bob client_version_sign=sig");
    // Row order, not writing order: client_version is row 2 and client_version_sign row 19,
    // although the sign was written first.
    EXPECT_EQ(Variables::getUpdateDiff(before, after, PROPERTY_MASK_ALL),
              "client_nickname=Bob client_version=3.0 client_version_sign=sig client_talk_power=5");
}

// Separates being written from being changed. Both texts come from the same edits: the diff needs
// a value that differs from the other table, while getParameterText with true needs only a write.
TEST(PropertyTables, ServerEditWithAllBitsListsEveryWrittenChangedProperty) {
    Variables server(getVirtualServerPrototype());
    Variables edit(server);
    edit.setVariableAsString(virtualserver_name, "My Server");
    // Writing the default value marks the property as set without changing it, so the diff leaves
    // it out and the parameter text shows it.
    edit.setVariableAsDouble(virtualserver_priority_speaker_dimm_modificator, -18.0);  // unchanged
    edit.setVariableAsInt(12, 3);  // placeholder "0"
    edit.setVariableAsBool(virtualserver_weblist_enabled, false);
    // The space in the name is escaped as \s, since a bare space separates parameters; the C++
    // literal needs a second backslash.
    EXPECT_EQ(Variables::getUpdateDiff(server, edit, PROPERTY_MASK_ALL),
              "virtualserver_name=My\\sServer virtualserver_weblist_enabled=0");
    // A double is written with four decimals, hence -18.0000 for the -18.0 set above.
    EXPECT_EQ(edit.getParameterText(PROPERTY_MASK_ALL, true),
              "virtualserver_name=My\\sServer virtualserver_priority_speaker_dimm_modificator=-18.0000 "
              "virtualserver_weblist_enabled=0");
}

// A placeholder can be received but is not written out again. The name "5" is looked up in the
// connection table and gives row 57 (52 + 5), where 7 is stored; its flags of 0 then keep it out
// of the generated text.
TEST(PropertyTables, ReceivedPlaceholderParameterIsStored) {
    Variables connection(getConnectionPrototype());
    EXPECT_EQ(connection.setFromCommandText("connection_ping=12 5=7"), 0u);
    EXPECT_EQ(connection.getVariableAsUInt(connection_ping), 12u);
    EXPECT_EQ(connection.getVariableAsInt(57), 7);
    EXPECT_EQ(connection.getParameterText(PROPERTY_MASK_ALL, true), "connection_ping=12");
}

}  // namespace
