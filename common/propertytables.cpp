// Registration of the four property tables.
#include "common/propertytables.h"

#include "common/properties.h"

namespace {
VariablesPrototype buildVirtualServerPrototype() {
    VariablesPrototype p(VIRTUALSERVER_PROPERTY_COUNT);
    p
        .addStringVariable("virtualserver_unique_identifier", 0, 0x0001, "")
        .addStringVariable("virtualserver_name", 1, 0x0103, "")
        .addStringVariable("virtualserver_welcomemessage", 2, 0x0109, "")
        .addStringVariable("virtualserver_platform", 3, 0x0100, "")
        .addStringVariable("virtualserver_version", 4, 0x0100, "")
        .addUIntVariable("virtualserver_maxclients", 5, 0x0109, 0U)
        .addStringVariable("virtualserver_password", 6, 0x0001, "")
        .addUIntVariable("virtualserver_clientsonline", 7, 0x0008, 0U)
        .addUIntVariable("virtualserver_channelsonline", 8, 0x0008, 0U)
        .addUInt64Variable("virtualserver_created", 9, 0x0101, 0ULL)
        .addUInt64Variable("virtualserver_uptime", 10, 0x0008, 0ULL)
        .addIntVariable("virtualserver_codec_encryption_mode", 11, 0x0103, 0)
        .addIntVariable("0", 12, 0x0000, 0)
        .addIntVariable("1", 13, 0x0000, 0)
        .addIntVariable("2", 14, 0x0000, 0)
        .addIntVariable("3", 15, 0x0000, 0)
        .addIntVariable("4", 16, 0x0000, 0)
        .addIntVariable("5", 17, 0x0000, 0)
        .addIntVariable("6", 18, 0x0000, 0)
        .addIntVariable("7", 19, 0x0000, 0)
        .addIntVariable("8", 20, 0x0000, 0)
        .addStringVariable("virtualserver_keypair", 21, 0x0201, "")
        .addStringVariable("virtualserver_hostmessage", 22, 0x0109, "")
        .addUIntVariable("virtualserver_hostmessage_mode", 23, 0x0109, 0U)
        .addStringVariable("virtualserver_filebase", 24, 0x0001, "files")
        .addUInt64Variable("virtualserver_default_server_group", 25, 0x0103, 0ULL)
        .addUInt64Variable("virtualserver_default_channel_group", 26, 0x0103, 0ULL)
        .addBoolVariable("virtualserver_flag_password", 27, 0x0009, false)
        .addUInt64Variable("virtualserver_default_channel_admin_group", 28, 0x0009, 0ULL)
        .addUInt64Variable("virtualserver_max_download_total_bandwidth", 29, 0x0009, 18446744073709551615ULL)
        .addUInt64Variable("virtualserver_max_upload_total_bandwidth", 30, 0x0009, 18446744073709551615ULL)
        .addStringVariable("virtualserver_hostbanner_url", 31, 0x0103, "")
        .addStringVariable("virtualserver_hostbanner_gfx_url", 32, 0x0103, "")
        .addUIntVariable("virtualserver_hostbanner_gfx_interval", 33, 0x0103, 0U)
        .addUIntVariable("virtualserver_complain_autoban_count", 34, 0x0009, 5U)
        .addUIntVariable("virtualserver_complain_autoban_time", 35, 0x0009, 1200U)
        .addUIntVariable("virtualserver_complain_remove_time", 36, 0x0009, 3600U)
        .addUIntVariable("virtualserver_min_clients_in_channel_before_forced_silence", 37, 0x0009, 100U)
        .addDoubleVariable("virtualserver_priority_speaker_dimm_modificator", 38, 0x0103, -18.0)
        .addUInt64Variable("virtualserver_id", 39, 0x0100, 0ULL)
        .addIntVariable("virtualserver_antiflood_points_tick_reduce", 40, 0x0009, 5)
        .addIntVariable("virtualserver_antiflood_points_needed_command_block", 41, 0x0009, 150)
        .addIntVariable("virtualserver_antiflood_points_needed_ip_block", 42, 0x0009, 250)
        .addUInt64Variable("virtualserver_client_connections", 43, 0x0008, 0ULL)
        .addUInt64Variable("virtualserver_query_client_connections", 44, 0x0008, 0ULL)
        .addStringVariable("virtualserver_hostbutton_tooltip", 45, 0x0103, "")
        .addStringVariable("virtualserver_hostbutton_url", 46, 0x0103, "")
        .addStringVariable("virtualserver_hostbutton_gfx_url", 47, 0x0103, "")
        .addUIntVariable("virtualserver_queryclientsonline", 48, 0x0008, 0U)
        .addUInt64Variable("virtualserver_download_quota", 49, 0x0009, 18446744073709551615ULL)
        .addUInt64Variable("virtualserver_upload_quota", 50, 0x0009, 18446744073709551615ULL)
        .addUInt64Variable("virtualserver_month_bytes_downloaded", 51, 0x0008, 0ULL)
        .addUInt64Variable("virtualserver_month_bytes_uploaded", 52, 0x0008, 0ULL)
        .addUInt64Variable("virtualserver_total_bytes_downloaded", 53, 0x0008, 0ULL)
        .addUInt64Variable("virtualserver_total_bytes_uploaded", 54, 0x0008, 0ULL)
        .addIntVariable("virtualserver_port", 55, 0x0008, -1)
        .addBoolVariable("virtualserver_autostart", 56, 0x0008, true)
        .addStringVariable("virtualserver_machine_id", 57, 0x0008, "")
        .addIntVariable("virtualserver_needed_identity_security_level", 58, 0x0009, 8)
        .addBoolVariable("virtualserver_log_client", 59, 0x0009, false)
        .addBoolVariable("virtualserver_log_query", 60, 0x0009, false)
        .addBoolVariable("virtualserver_log_channel", 61, 0x0009, false)
        .addBoolVariable("virtualserver_log_permissions", 62, 0x0009, true)
        .addBoolVariable("virtualserver_log_server", 63, 0x0009, false)
        .addBoolVariable("virtualserver_log_filetransfer", 64, 0x0009, false)
        .addUInt64Variable("virtualserver_min_client_version", 65, 0x0009, 0ULL)
        .addStringVariable("virtualserver_name_phonetic", 66, 0x0103, "")
        .addUInt64Variable("virtualserver_icon_id", 67, 0x0103, 0ULL)
        .addUIntVariable("virtualserver_reserved_slots", 68, 0x0009, 0U)
        .addDoubleVariable("virtualserver_total_packetloss_speech", 69, 0x0008, 0.0)
        .addDoubleVariable("virtualserver_total_packetloss_keepalive", 70, 0x0008, 0.0)
        .addDoubleVariable("virtualserver_total_packetloss_control", 71, 0x0008, 0.0)
        .addDoubleVariable("virtualserver_total_packetloss_total", 72, 0x0008, 0.0)
        .addDoubleVariable("virtualserver_total_ping", 73, 0x0008, 0.0)
        .addStringVariable("virtualserver_ip", 74, 0x0100, "")
        .addBoolVariable("virtualserver_weblist_enabled", 75, 0x0009, true)
        .addStringVariable("virtualserver_autogenerated_privilegekey", 76, 0x0201, "")
        .addBoolVariable("virtualserver_ask_for_privilegekey", 77, 0x0100, false)
        .addIntVariable("virtualserver_hostbanner_mode", 78, 0x0103, 0)
        .addIntVariable("virtualserver_default_temp_channel_delete_delay", 79, 0x0103, 0);
    return p;
}

VariablesPrototype buildChannelPrototype() {
    VariablesPrototype p(CHANNEL_PROPERTY_COUNT);
    p
        .addStringVariable("channel_name", 0, 0x0003, "")
        .addStringVariable("channel_topic", 1, 0x0003, "")
        .addStringVariable("channel_description", 2, 0x0005, "")
        .addStringVariable("channel_password", 3, 0x0011, "")
        .addUIntVariable("channel_codec", 4, 0x0003, 4U)
        .addUIntVariable("channel_codec_quality", 5, 0x0003, 5U)
        .addIntVariable("channel_maxclients", 6, 0x0003, -1)
        .addIntVariable("channel_maxfamilyclients", 7, 0x0003, -1)
        .addUInt64Variable("channel_order", 8, 0x0003, 0ULL)
        .addBoolVariable("channel_flag_permanent", 9, 0x0003, false)
        .addBoolVariable("channel_flag_semi_permanent", 10, 0x0003, false)
        .addBoolVariable("channel_flag_default", 11, 0x0003, false)
        .addBoolVariable("channel_flag_password", 12, 0x0003, false)
        .addUIntVariable("channel_codec_latency_factor", 13, 0x0003, 1U)
        .addBoolVariable("channel_codec_is_unencrypted", 14, 0x0003, true)
        .addStringVariable("channel_security_salt", 15, 0x0011, "")
        .addIntVariable("channel_delete_delay", 16, 0x0002, 0)
        .addIntVariable("2", 17, 0x0000, 0)
        .addIntVariable("3", 18, 0x0000, 0)
        .addIntVariable("4", 19, 0x0000, 0)
        .addIntVariable("5", 20, 0x0000, 0)
        .addIntVariable("6", 21, 0x0000, 0)
        .addIntVariable("7", 22, 0x0000, 0)
        .addBoolVariable("channel_flag_maxclients_unlimited", 23, 0x0003, true)
        .addBoolVariable("channel_flag_maxfamilyclients_unlimited", 24, 0x0003, true)
        .addBoolVariable("channel_flag_maxfamilyclients_inherited", 25, 0x0003, false)
        .addBoolVariable("channel_flag_are_subscribed", 26, 0x0200, false)
        .addStringVariable("channel_filepath", 27, 0x0001, "")
        .addIntVariable("channel_needed_talk_power", 28, 0x0002, 0)
        .addBoolVariable("channel_forced_silence", 29, 0x0002, false)
        .addStringVariable("channel_name_phonetic", 30, 0x0003, "")
        .addUInt64Variable("channel_icon_id", 31, 0x0002, 0ULL)
        .addBoolVariable("channel_flag_private", 32, 0x0002, false);
    return p;
}

VariablesPrototype buildClientPrototype() {
    VariablesPrototype p(CLIENT_PROPERTY_COUNT);
    p
        .addStringVariable("client_unique_identifier", 0, 0x0002, "")
        .addStringVariable("client_nickname", 1, 0x0102, "")
        .addStringVariable("client_version", 2, 0x0108, "")
        .addStringVariable("client_platform", 3, 0x0108, "")
        .addUIntVariable("client_flag_talking", 4, 0x0000, 0U)
        .addUIntVariable("client_input_muted", 5, 0x0102, 0U)
        .addUIntVariable("client_output_muted", 6, 0x0102, 0U)
        .addUIntVariable("client_outputonly_muted", 7, 0x0102, 0U)
        .addUIntVariable("client_input_hardware", 8, 0x0102, 0U)
        .addUIntVariable("client_output_hardware", 9, 0x0102, 0U)
        .addUIntVariable("client_input_deactivated", 10, 0x0000, 0U)
        .addUInt64Variable("client_idle_time", 11, 0x0200, 0ULL)
        .addStringVariable("client_default_channel", 12, 0x0100, "")
        .addStringVariable("client_default_channel_password", 13, 0x0300, "")
        .addStringVariable("client_server_password", 14, 0x0300, "")
        .addStringVariable("client_meta_data", 15, 0x0102, "")
        .addIntVariable("client_is_muted", 16, 0x0000, 0)
        .addIntVariable("client_is_recording", 17, 0x0002, 0)
        .addDoubleVariable("client_volume_modificator", 18, 0x0200, 0.0)
        .addStringVariable("client_version_sign", 19, 0x0110, "")
        .addStringVariable("client_security_hash", 20, 0x0110, "")
        .addIntVariable("3", 21, 0x0000, 0)
        .addIntVariable("4", 22, 0x0000, 0)
        .addIntVariable("5", 23, 0x0000, 0)
        .addIntVariable("6", 24, 0x0000, 0)
        .addIntVariable("7", 25, 0x0000, 0)
        .addIntVariable("8", 26, 0x0000, 0)
        .addIntVariable("9", 27, 0x0000, 0)
        .addUInt64Variable("client_key_offset", 28, 0x0100, 0ULL)
        .addUInt64Variable("client_last_var_request", 29, 0x0200, 0ULL)
        .addStringVariable("client_login_name", 30, 0x0008, "")
        .addStringVariable("client_login_password", 31, 0x0000, "")
        .addUIntVariable("client_database_id", 32, 0x0002, 0U)
        .addUIntVariable("client_channel_group_id", 33, 0x0002, 0U)
        .addStringVariable("client_servergroups", 34, 0x0002, "")
        .addUInt64Variable("client_created", 35, 0x0009, 0ULL)
        .addUInt64Variable("client_lastconnected", 36, 0x0008, 0ULL)
        .addUIntVariable("client_totalconnections", 37, 0x0008, 0U)
        .addUIntVariable("client_away", 38, 0x0102, 0U)
        .addStringVariable("client_away_message", 39, 0x0102, "")
        .addUIntVariable("client_type", 40, 0x0002, 0U)
        .addStringVariable("client_flag_avatar", 41, 0x0003, "")
        .addIntVariable("client_talk_power", 42, 0x0060, 0)
        .addUInt64Variable("client_talk_request", 43, 0x0002, 0ULL)
        .addStringVariable("client_talk_request_msg", 44, 0x0002, "")
        .addStringVariable("client_description", 45, 0x0003, "")
        .addIntVariable("client_is_talker", 46, 0x0002, 0)
        .addUInt64Variable("client_month_bytes_uploaded", 47, 0x0008, 0ULL)
        .addUInt64Variable("client_month_bytes_downloaded", 48, 0x0008, 0ULL)
        .addUInt64Variable("client_total_bytes_uploaded", 49, 0x0008, 0ULL)
        .addUInt64Variable("client_total_bytes_downloaded", 50, 0x0008, 0ULL)
        .addUIntVariable("client_is_priority_speaker", 51, 0x0002, 0U)
        .addUIntVariable("client_unread_messages", 52, 0x0003, 0U)
        .addStringVariable("client_nickname_phonetic", 53, 0x0102, "")
        .addIntVariable("client_needed_serverquery_view_power", 54, 0x0060, 0)
        .addStringVariable("client_default_token", 55, 0x0100, "")
        .addUInt64Variable("client_icon_id", 56, 0x0002, 0ULL)
        .addUIntVariable("client_is_channel_commander", 57, 0x0002, 0U)
        .addStringVariable("client_country", 58, 0x0002, "")
        .addUInt64Variable("client_channel_group_inherited_channel_id", 59, 0x0002, 0ULL)
        .addStringVariable("client_badges", 60, 0x0102, "");
    return p;
}

VariablesPrototype buildConnectionPrototype() {
    VariablesPrototype p(CONNECTION_PROPERTY_COUNT);
    p
        .addUIntVariable("connection_ping", 0, 0x0002, 0U)
        .addDoubleVariable("connection_ping_deviation", 1, 0x0002, 0.0)
        .addUInt64Variable("connection_connected_time", 2, 0x0000, 0ULL)
        .addUInt64Variable("connection_idle_time", 3, 0x0000, 0ULL)
        .addStringVariable("connection_client_ip", 4, 0x0200, "0.0.0.0")
        .addUIntVariable("connection_client_port", 5, 0x0200, 0U)
        .addStringVariable("connection_server_ip", 6, 0x0200, "0.0.0.0")
        .addUIntVariable("connection_server_port", 7, 0x0200, 0U)
        .addUInt64Variable("connection_packets_sent_speech", 8, 0x0002, 0ULL)
        .addUInt64Variable("connection_packets_sent_keepalive", 9, 0x0002, 0ULL)
        .addUInt64Variable("connection_packets_sent_control", 10, 0x0002, 0ULL)
        .addUInt64Variable("connection_packets_sent_total", 11, 0x0000, 0ULL)
        .addUInt64Variable("connection_bytes_sent_speech", 12, 0x0002, 0ULL)
        .addUInt64Variable("connection_bytes_sent_keepalive", 13, 0x0002, 0ULL)
        .addUInt64Variable("connection_bytes_sent_control", 14, 0x0002, 0ULL)
        .addUInt64Variable("connection_bytes_sent_total", 15, 0x0000, 0ULL)
        .addUInt64Variable("connection_packets_received_speech", 16, 0x0002, 0ULL)
        .addUInt64Variable("connection_packets_received_keepalive", 17, 0x0002, 0ULL)
        .addUInt64Variable("connection_packets_received_control", 18, 0x0002, 0ULL)
        .addUInt64Variable("connection_packets_received_total", 19, 0x0000, 0ULL)
        .addUInt64Variable("connection_bytes_received_speech", 20, 0x0002, 0ULL)
        .addUInt64Variable("connection_bytes_received_keepalive", 21, 0x0002, 0ULL)
        .addUInt64Variable("connection_bytes_received_control", 22, 0x0002, 0ULL)
        .addUInt64Variable("connection_bytes_received_total", 23, 0x0000, 0ULL)
        .addDoubleVariable("connection_packetloss_speech", 24, 0x0000, 0.0)
        .addDoubleVariable("connection_packetloss_keepalive", 25, 0x0000, 0.0)
        .addDoubleVariable("connection_packetloss_control", 26, 0x0000, 0.0)
        .addDoubleVariable("connection_packetloss_total", 27, 0x0000, 0.0)
        .addDoubleVariable("connection_server2client_packetloss_speech", 28, 0x0082, 0.0)
        .addDoubleVariable("connection_server2client_packetloss_keepalive", 29, 0x0082, 0.0)
        .addDoubleVariable("connection_server2client_packetloss_control", 30, 0x0082, 0.0)
        .addDoubleVariable("connection_server2client_packetloss_total", 31, 0x0082, 0.0)
        .addDoubleVariable("connection_client2server_packetloss_speech", 32, 0x0008, 0.0)
        .addDoubleVariable("connection_client2server_packetloss_keepalive", 33, 0x0008, 0.0)
        .addDoubleVariable("connection_client2server_packetloss_control", 34, 0x0008, 0.0)
        .addDoubleVariable("connection_client2server_packetloss_total", 35, 0x0008, 0.0)
        .addUInt64Variable("connection_bandwidth_sent_last_second_speech", 36, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_second_keepalive", 37, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_second_control", 38, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_second_total", 39, 0x0000, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_minute_speech", 40, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_minute_keepalive", 41, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_minute_control", 42, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_sent_last_minute_total", 43, 0x0000, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_second_speech", 44, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_second_keepalive", 45, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_second_control", 46, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_second_total", 47, 0x0000, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_minute_speech", 48, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_minute_keepalive", 49, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_minute_control", 50, 0x0002, 0ULL)
        .addUInt64Variable("connection_bandwidth_received_last_minute_total", 51, 0x0000, 0ULL)
        .addIntVariable("0", 52, 0x0000, 0)
        .addIntVariable("1", 53, 0x0000, 0)
        .addIntVariable("2", 54, 0x0000, 0)
        .addIntVariable("3", 55, 0x0000, 0)
        .addIntVariable("4", 56, 0x0000, 0)
        .addIntVariable("5", 57, 0x0000, 0)
        .addIntVariable("6", 58, 0x0000, 0)
        .addIntVariable("7", 59, 0x0000, 0)
        .addIntVariable("8", 60, 0x0000, 0)
        .addIntVariable("9", 61, 0x0000, 0)
        .addUInt64Variable("connection_filetransfer_bandwidth_sent", 62, 0x0000, 0ULL)
        .addUInt64Variable("connection_filetransfer_bandwidth_received", 63, 0x0000, 0ULL)
        .addUInt64Variable("connection_filetransfer_bytes_received_total", 64, 0x0000, 0ULL)
        .addUInt64Variable("connection_filetransfer_bytes_sent_total", 65, 0x0000, 0ULL);
    return p;
}
// Builds the four tables before main, in their fixed order, so that the
// first table made on any thread never races the construction.
struct BuildAtStartup {
    BuildAtStartup() {
        getVirtualServerPrototype();
        getChannelPrototype();
        getClientPrototype();
        getConnectionPrototype();
    }
};
const BuildAtStartup g_buildAtStartup;
}  // namespace

const VariablesPrototype& getVirtualServerPrototype() {
    static const VariablesPrototype prototype = buildVirtualServerPrototype();
    return prototype;
}

const VariablesPrototype& getChannelPrototype() {
    // The password default is the hashed form of the empty password, which by
    // the hashing rule of passwords is the empty text itself.
    static const VariablesPrototype prototype = buildChannelPrototype();
    return prototype;
}

const VariablesPrototype& getClientPrototype() {
    static const VariablesPrototype prototype = buildClientPrototype();
    return prototype;
}

const VariablesPrototype& getConnectionPrototype() {
    static const VariablesPrototype prototype = buildConnectionPrototype();
    return prototype;
}
