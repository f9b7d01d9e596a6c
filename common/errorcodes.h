#pragma once
// Error codes: group * 256 + index; 0 is success. Texts: errorCodeToMessage.

#include <cstdint>
#include <string>

// Message of a code; "unknown error code" for a code outside the table.
std::string errorCodeToMessage(uint32_t code);

// general results
constexpr uint32_t ERROR_ok = 0x0000;  // 0x0000 "ok"
constexpr uint32_t ERROR_undefined_error = 0x0001;  // 0x0001 "undefined error"
constexpr uint32_t ERROR_not_implemented = 0x0002;  // 0x0002 "not implemented"
constexpr uint32_t ERROR_ok_0003 = 0x0003;  // 0x0003 "ok"
constexpr uint32_t ERROR_ok_0004 = 0x0004;  // 0x0004 "ok"

// commands and network ports
constexpr uint32_t ERROR_command_not_found = 0x0100;  // 0x0100 "command not found"
constexpr uint32_t ERROR_unable_to_bind_network_port = 0x0101;  // 0x0101 "unable to bind network port"
constexpr uint32_t ERROR_no_network_port_available = 0x0102;  // 0x0102 "no network port available"

// clients
constexpr uint32_t ERROR_invalid_clientid = 0x0200;  // 0x0200 "invalid clientID"
constexpr uint32_t ERROR_nickname_is_already_in_use = 0x0201;  // 0x0201 "nickname is already in use"
constexpr uint32_t ERROR_invalid_error_code = 0x0202;  // 0x0202 "invalid error code"
constexpr uint32_t ERROR_max_clients_protocol_limit_reached = 0x0203;  // 0x0203 "max clients protocol limit reached"
constexpr uint32_t ERROR_invalid_client_type = 0x0204;  // 0x0204 "invalid client type"
constexpr uint32_t ERROR_already_subscribed = 0x0205;  // 0x0205 "already subscribed"
constexpr uint32_t ERROR_not_logged_in = 0x0206;  // 0x0206 "not logged in"
constexpr uint32_t ERROR_could_not_validate_client_identity = 0x0207;  // 0x0207 "could not validate client identity"
constexpr uint32_t ERROR_invalid_loginname_or_password = 0x0208;  // 0x0208 "invalid loginname or password"
constexpr uint32_t ERROR_too_many_clones_already_connected = 0x0209;  // 0x0209 "too many clones already connected"
constexpr uint32_t ERROR_client_version_outdated_please_update = 0x020a;  // 0x020a "client version outdated, please update"
constexpr uint32_t ERROR_client_is_online = 0x020b;  // 0x020b "client is online"
constexpr uint32_t ERROR_client_is_flooding = 0x020c;  // 0x020c "client is flooding"
constexpr uint32_t ERROR_client_is_modified = 0x020d;  // 0x020d "client is modified"
constexpr uint32_t ERROR_can_not_verify_client_at_this_moment = 0x020e;  // 0x020e "can not verify client at this moment"
constexpr uint32_t ERROR_client_is_not_permitted_to_log_in = 0x020f;  // 0x020f "client is not permitted to log in"
constexpr uint32_t ERROR_client_is_not_subscribed_to_the_channel = 0x0210;  // 0x0210 "client is not subscribed to the channel"

// channels
constexpr uint32_t ERROR_invalid_channelid = 0x0300;  // 0x0300 "invalid channelID"
constexpr uint32_t ERROR_max_channels_protocol_limit_reached = 0x0301;  // 0x0301 "max channels protocol limit reached"
constexpr uint32_t ERROR_already_member_of_channel = 0x0302;  // 0x0302 "already member of channel"
constexpr uint32_t ERROR_channel_name_is_already_in_use = 0x0303;  // 0x0303 "channel name is already in use"
constexpr uint32_t ERROR_channel_not_empty = 0x0304;  // 0x0304 "channel not empty"
constexpr uint32_t ERROR_can_not_delete_default_channel = 0x0305;  // 0x0305 "can not delete default channel"
constexpr uint32_t ERROR_default_channel_requires_permanent = 0x0306;  // 0x0306 "default channel requires permanent"
constexpr uint32_t ERROR_invalid_channel_flags = 0x0307;  // 0x0307 "invalid channel flags"
constexpr uint32_t ERROR_permanent_channel_can_not_be_child_of_non_permanent_channel = 0x0308;  // 0x0308 "permanent channel can not be child of non permanent channel"
constexpr uint32_t ERROR_channel_maxclient_reached = 0x0309;  // 0x0309 "channel maxclient reached"
constexpr uint32_t ERROR_channel_maxfamily_reached = 0x030a;  // 0x030a "channel maxfamily reached"
constexpr uint32_t ERROR_invalid_channel_order = 0x030b;  // 0x030b "invalid channel order"
constexpr uint32_t ERROR_channel_does_not_support_filetransfers = 0x030c;  // 0x030c "channel does not support filetransfers"
constexpr uint32_t ERROR_invalid_channel_password = 0x030d;  // 0x030d "invalid channel password"
constexpr uint32_t ERROR_channel_is_private_channel = 0x030e;  // 0x030e "channel is private channel"
constexpr uint32_t ERROR_invalid_security_hash_supplied_by_client = 0x030f;  // 0x030f "invalid security hash supplied by client"

// servers
constexpr uint32_t ERROR_invalid_serverid = 0x0400;  // 0x0400 "invalid serverID"
constexpr uint32_t ERROR_server_is_running = 0x0401;  // 0x0401 "server is running"
constexpr uint32_t ERROR_server_is_shutting_down = 0x0402;  // 0x0402 "server is shutting down"
constexpr uint32_t ERROR_server_maxclient_reached = 0x0403;  // 0x0403 "server maxclient reached"
constexpr uint32_t ERROR_invalid_server_password = 0x0404;  // 0x0404 "invalid server password"
constexpr uint32_t ERROR_deployment_active = 0x0405;  // 0x0405 "deployment active"
constexpr uint32_t ERROR_unable_to_stop_own_server_in_your_connection_class = 0x0406;  // 0x0406 "unable to stop own server in your connection class"
constexpr uint32_t ERROR_server_is_virtual = 0x0407;  // 0x0407 "server is virtual"
constexpr uint32_t ERROR_server_wrong_machineid = 0x0408;  // 0x0408 "server wrong machineID"
constexpr uint32_t ERROR_server_is_not_running = 0x0409;  // 0x0409 "server is not running"
constexpr uint32_t ERROR_server_is_booting_up = 0x040a;  // 0x040a "server is booting up"
constexpr uint32_t ERROR_server_got_an_invalid_status_for_this_operation = 0x040b;  // 0x040b "server got an invalid status for this operation"
constexpr uint32_t ERROR_server_modal_quit = 0x040c;  // 0x040c "server modal quit"
constexpr uint32_t ERROR_server_version_is_too_old_for_command = 0x040d;  // 0x040d "server version is too old for command"

// the server's database
constexpr uint32_t ERROR_database_error = 0x0500;  // 0x0500 "database error"
constexpr uint32_t ERROR_database_empty_result_set = 0x0501;  // 0x0501 "database empty result set"
constexpr uint32_t ERROR_database_duplicate_entry = 0x0502;  // 0x0502 "database duplicate entry"
constexpr uint32_t ERROR_database_no_modifications = 0x0503;  // 0x0503 "database no modifications"
constexpr uint32_t ERROR_database_invalid_constraint = 0x0504;  // 0x0504 "database invalid constraint"
constexpr uint32_t ERROR_database_reinvoke_command = 0x0505;  // 0x0505 "database reinvoke command"

// command parameters
constexpr uint32_t ERROR_invalid_quote = 0x0600;  // 0x0600 "invalid quote"
constexpr uint32_t ERROR_invalid_parameter_count = 0x0601;  // 0x0601 "invalid parameter count"
constexpr uint32_t ERROR_invalid_parameter = 0x0602;  // 0x0602 "invalid parameter"
constexpr uint32_t ERROR_parameter_not_found = 0x0603;  // 0x0603 "parameter not found"
constexpr uint32_t ERROR_convert_error = 0x0604;  // 0x0604 "convert error"
constexpr uint32_t ERROR_invalid_parameter_size = 0x0605;  // 0x0605 "invalid parameter size"
constexpr uint32_t ERROR_missing_required_parameter = 0x0606;  // 0x0606 "missing required parameter"
constexpr uint32_t ERROR_invalid_checksum = 0x0607;  // 0x0607 "invalid checksum"

// connections and the client library
constexpr uint32_t ERROR_virtual_server_got_a_critical_error = 0x0700;  // 0x0700 "virtual server got a critical error"
constexpr uint32_t ERROR_connection_lost = 0x0701;  // 0x0701 "Connection lost"
constexpr uint32_t ERROR_not_connected = 0x0702;  // 0x0702 "not connected"
constexpr uint32_t ERROR_no_cached_connection_info = 0x0703;  // 0x0703 "no cached connection info"
constexpr uint32_t ERROR_currently_not_possible = 0x0704;  // 0x0704 "currently not possible"
constexpr uint32_t ERROR_failed_connection_initialization = 0x0705;  // 0x0705 "failed connection initialization"
constexpr uint32_t ERROR_could_not_resolve_hostname = 0x0706;  // 0x0706 "could not resolve hostname"
constexpr uint32_t ERROR_invalid_server_connection_handler_id = 0x0707;  // 0x0707 "invalid server connection handler ID"
constexpr uint32_t ERROR_could_not_initialize_input_manager = 0x0708;  // 0x0708 "could not initialize Input Manager"
constexpr uint32_t ERROR_client_library_not_initialized = 0x0709;  // 0x0709 "client library not initialized"
constexpr uint32_t ERROR_server_library_not_initialized = 0x070a;  // 0x070a "server library not initialized"
constexpr uint32_t ERROR_too_many_whisper_targets = 0x070b;  // 0x070b "too many whisper targets"
constexpr uint32_t ERROR_no_whisper_targets_found = 0x070c;  // 0x070c "no whisper targets found"

// files and file transfers
constexpr uint32_t ERROR_invalid_file_name = 0x0800;  // 0x0800 "invalid file name"
constexpr uint32_t ERROR_invalid_file_permissions = 0x0801;  // 0x0801 "invalid file permissions"
constexpr uint32_t ERROR_file_already_exists = 0x0802;  // 0x0802 "file already exists"
constexpr uint32_t ERROR_file_not_found = 0x0803;  // 0x0803 "file not found"
constexpr uint32_t ERROR_file_input_output_error = 0x0804;  // 0x0804 "file input/output error"
constexpr uint32_t ERROR_invalid_file_transfer_id = 0x0805;  // 0x0805 "invalid file transfer ID"
constexpr uint32_t ERROR_invalid_file_path = 0x0806;  // 0x0806 "invalid file path"
constexpr uint32_t ERROR_no_files_available = 0x0807;  // 0x0807 "no files available"
constexpr uint32_t ERROR_overwrite_excludes_resume = 0x0808;  // 0x0808 "overwrite excludes resume"
constexpr uint32_t ERROR_invalid_file_size = 0x0809;  // 0x0809 "invalid file size"
constexpr uint32_t ERROR_file_already_in_use = 0x080a;  // 0x080a "file already in use"
constexpr uint32_t ERROR_could_not_open_file_transfer_connection = 0x080b;  // 0x080b "could not open file transfer connection"
constexpr uint32_t ERROR_no_space_left_on_device_disk_full = 0x080c;  // 0x080c "no space left on device (disk full?)"
constexpr uint32_t ERROR_file_exceeds_file_system_s_maximum_file_size = 0x080d;  // 0x080d "file exceeds file system's maximum file size"
constexpr uint32_t ERROR_file_transfer_connection_timeout = 0x080e;  // 0x080e "file transfer connection timeout"
constexpr uint32_t ERROR_lost_file_transfer_connection = 0x080f;  // 0x080f "lost file transfer connection"
constexpr uint32_t ERROR_file_exceeds_supplied_file_size = 0x0810;  // 0x0810 "file exceeds supplied file size"
constexpr uint32_t ERROR_file_transfer_complete = 0x0811;  // 0x0811 "file transfer complete"
constexpr uint32_t ERROR_file_transfer_canceled = 0x0812;  // 0x0812 "file transfer canceled"
constexpr uint32_t ERROR_file_transfer_interrupted = 0x0813;  // 0x0813 "file transfer interrupted"
constexpr uint32_t ERROR_file_transfer_server_quota_exceeded = 0x0814;  // 0x0814 "file transfer server quota exceeded"
constexpr uint32_t ERROR_file_transfer_client_quota_exceeded = 0x0815;  // 0x0815 "file transfer client quota exceeded"
constexpr uint32_t ERROR_file_transfer_reset = 0x0816;  // 0x0816 "file transfer reset"
constexpr uint32_t ERROR_file_transfer_limit_reached = 0x0817;  // 0x0817 "file transfer limit reached"

// sound devices, capture, playback and wave files
constexpr uint32_t ERROR_preprocessor_disabled = 0x0900;  // 0x0900 "preprocessor disabled"
constexpr uint32_t ERROR_internal_preprocessor = 0x0901;  // 0x0901 "internal preprocessor"
constexpr uint32_t ERROR_internal_encoder = 0x0902;  // 0x0902 "internal encoder"
constexpr uint32_t ERROR_internal_playback = 0x0903;  // 0x0903 "internal playback"
constexpr uint32_t ERROR_no_capture_device_available = 0x0904;  // 0x0904 "no capture device available"
constexpr uint32_t ERROR_no_playback_device_available = 0x0905;  // 0x0905 "no playback device available"
constexpr uint32_t ERROR_could_not_open_capture_device = 0x0906;  // 0x0906 "could not open capture device"
constexpr uint32_t ERROR_could_not_open_playback_device = 0x0907;  // 0x0907 "could not open playback device"
constexpr uint32_t ERROR_serverconnectionhandler_has_a_device_registered = 0x0908;  // 0x0908 "ServerConnectionHandler has a device registered"
constexpr uint32_t ERROR_invalid_capture_device = 0x0909;  // 0x0909 "invalid capture device"
constexpr uint32_t ERROR_invalid_clayback_device = 0x090a;  // 0x090a "invalid clayback device"
constexpr uint32_t ERROR_invalid_wave_file = 0x090b;  // 0x090b "invalid wave file"
constexpr uint32_t ERROR_wave_file_type_not_supported = 0x090c;  // 0x090c "wave file type not supported"
constexpr uint32_t ERROR_could_not_open_wave_file = 0x090d;  // 0x090d "could not open wave file"
constexpr uint32_t ERROR_internal_capture = 0x090e;  // 0x090e "internal capture"
constexpr uint32_t ERROR_device_still_in_use = 0x090f;  // 0x090f "device still in use"
constexpr uint32_t ERROR_device_already_registerred = 0x0910;  // 0x0910 "device already registerred"
constexpr uint32_t ERROR_device_not_registered_known = 0x0911;  // 0x0911 "device not registered/known"
constexpr uint32_t ERROR_unsupported_frequency = 0x0912;  // 0x0912 "unsupported frequency"
constexpr uint32_t ERROR_invalid_channel_count = 0x0913;  // 0x0913 "invalid channel count"
constexpr uint32_t ERROR_read_error_in_wave = 0x0914;  // 0x0914 "read error in wave"
constexpr uint32_t ERROR_sound_need_more_data = 0x0915;  // 0x0915 "sound need more data"
constexpr uint32_t ERROR_sound_device_was_busy = 0x0916;  // 0x0916 "sound device was busy"
constexpr uint32_t ERROR_there_is_no_sound_data_for_this_period = 0x0917;  // 0x0917 "there is no sound data for this period"
constexpr uint32_t ERROR_channelmask_set_bits_count_speakers_is_not_the_same_as_channel_count = 0x0918;  // 0x0918 "Channelmask set bits count (speakers) is not the same as channel (count)"

// groups and permissions
constexpr uint32_t ERROR_invalid_group_id = 0x0a00;  // 0x0a00 "invalid group ID"
constexpr uint32_t ERROR_duplicate_entry = 0x0a01;  // 0x0a01 "duplicate entry"
constexpr uint32_t ERROR_invalid_permission_id = 0x0a02;  // 0x0a02 "invalid permission ID"
constexpr uint32_t ERROR_empty_result_set = 0x0a03;  // 0x0a03 "empty result set"
constexpr uint32_t ERROR_access_to_default_group_is_forbidden = 0x0a04;  // 0x0a04 "access to default group is forbidden"
constexpr uint32_t ERROR_invalid_size = 0x0a05;  // 0x0a05 "invalid size"
constexpr uint32_t ERROR_invalid_value = 0x0a06;  // 0x0a06 "invalid value"
constexpr uint32_t ERROR_group_is_not_empty = 0x0a07;  // 0x0a07 "group is not empty"
constexpr uint32_t ERROR_insufficient_client_permissions = 0x0a08;  // 0x0a08 "insufficient client permissions"
constexpr uint32_t ERROR_insufficient_group_modify_power = 0x0a09;  // 0x0a09 "insufficient group modify power"
constexpr uint32_t ERROR_insufficient_permission_modify_power = 0x0a0a;  // 0x0a0a "insufficient permission modify power"
constexpr uint32_t ERROR_template_group_is_currently_used = 0x0a0b;  // 0x0a0b "template group is currently used"
constexpr uint32_t ERROR_permission_error = 0x0a0c;  // 0x0a0c "permission error"

// messages
constexpr uint32_t ERROR_invalid_message_id = 0x0c00;  // 0x0c00 "invalid message id"

// bans
constexpr uint32_t ERROR_invalid_ban_id = 0x0d00;  // 0x0d00 "invalid ban id"
constexpr uint32_t ERROR_connection_failed_you_are_banned = 0x0d01;  // 0x0d01 "connection failed, you are banned"
constexpr uint32_t ERROR_rename_failed_new_name_is_banned = 0x0d02;  // 0x0d02 "rename failed, new name is banned"
constexpr uint32_t ERROR_flood_ban = 0x0d03;  // 0x0d03 "flood ban"

// text to speech
constexpr uint32_t ERROR_unable_to_initialize_tts = 0x0e00;  // 0x0e00 "unable to initialize tts"

// privilege keys
constexpr uint32_t ERROR_invalid_privilege_key = 0x0f00;  // 0x0f00 "invalid privilege key"

// the unknown-code text
constexpr uint32_t ERROR_unknown_error_code = 0x1000;  // 0x1000 "unknown error code"

// slot provisioning
constexpr uint32_t ERROR_invalid_password = 0x1100;  // 0x1100 "invalid password"
constexpr uint32_t ERROR_invalid_request = 0x1101;  // 0x1101 "invalid request"
constexpr uint32_t ERROR_no_more_slots_available = 0x1102;  // 0x1102 "no (more) slots available"
constexpr uint32_t ERROR_pool_missing = 0x1103;  // 0x1103 "pool missing"
constexpr uint32_t ERROR_pool_unknown = 0x1104;  // 0x1104 "pool unknown"
constexpr uint32_t ERROR_unknown_ip_location_perhaps_lan_ip = 0x1105;  // 0x1105 "unknown ip location (perhaps LAN ip?)"
constexpr uint32_t ERROR_internal_error_tried_exceeded = 0x1106;  // 0x1106 "internal error (tried exceeded)"
constexpr uint32_t ERROR_too_many_slots_requested = 0x1107;  // 0x1107 "too many slots requested"
constexpr uint32_t ERROR_too_many_reserved = 0x1108;  // 0x1108 "too many reserved"
constexpr uint32_t ERROR_could_not_connect_to_provisioning_server = 0x1109;  // 0x1109 "could not connect to provisioning server"
constexpr uint32_t ERROR_authentication_server_not_connected = 0x110a;  // 0x110a "authentication server not connected"
constexpr uint32_t ERROR_authentication_data_too_large = 0x110b;  // 0x110b "authentication data too large"
constexpr uint32_t ERROR_already_initialized = 0x110c;  // 0x110c "already initialized"
constexpr uint32_t ERROR_not_initialized = 0x110d;  // 0x110d "not initialized"
constexpr uint32_t ERROR_already_connecting = 0x110e;  // 0x110e "already connecting"
constexpr uint32_t ERROR_already_connected = 0x110f;  // 0x110f "already connected"
constexpr uint32_t ERROR_provisioning_not_connected = 0x1110;  // 0x1110 "not connected"
constexpr uint32_t ERROR_io_error = 0x1111;  // 0x1111 "io_error"
