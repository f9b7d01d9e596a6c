/*
 * Keeps one shared, read-only table of permission names behind a single accessor, so code that
 * includes it can take a name's position in the vector as its number instead of keeping a second
 * list.
 */
#pragma once
// Every right the channel dialog asks for, by name, in a fixed order: the
// tests' loopback servers number their permission catalogues in this order.

#include <string>
#include <vector>

namespace channelrights {

// Being inline, the function may be included in several source files of one program and they still
// share a single list. A caller that wants more names or another order has to copy the vector
// first.
inline const std::vector<std::string>& names()
{
    // Filled once, on the first call. Position carries meaning: b_channel_create_temporary sits at
    // index 0 and b_channel_create_child at 3, so a name inserted between them would move the
    // latter to 4 and shift everything after it, while one appended after i_icon_id moves nothing.
    // A vector accepts duplicates, so a repeated name would silently take up two positions.
    static const std::vector<std::string> list = {
        "b_channel_create_temporary", "b_channel_create_semi_permanent", "b_channel_create_permanent",
        "b_channel_create_child", "b_channel_create_with_password", "b_channel_create_with_topic",
        "b_channel_create_with_description", "b_channel_create_with_default", "b_channel_create_with_sortorder",
        "b_channel_create_with_maxclients", "b_channel_create_with_maxfamilyclients",
        "b_channel_create_with_needed_talk_power", "b_channel_create_modify_with_codec_speex8",
        "b_channel_create_modify_with_codec_speex16", "b_channel_create_modify_with_codec_speex32",
        "b_channel_create_modify_with_codec_celtmono48", "b_channel_create_modify_with_codec_opusvoice",
        "b_channel_create_modify_with_codec_opusmusic", "i_channel_create_modify_with_codec_maxquality",
        "i_channel_create_modify_temp_delete_delay", "b_channel_create_modify_with_force_password",
        "b_channel_modify_name", "b_channel_modify_password", "b_channel_modify_topic",
        "b_channel_modify_description", "b_channel_modify_codec", "b_channel_modify_codec_quality",
        "b_channel_modify_make_temporary", "b_channel_modify_make_semi_permanent", "b_channel_modify_make_permanent",
        "b_channel_modify_make_default", "b_channel_modify_needed_talk_power", "b_channel_modify_sortorder",
        "b_channel_modify_maxclients", "b_channel_modify_maxfamilyclients", "b_channel_modify_make_codec_encrypted",
        "b_virtualserver_channel_permission_list", "b_icon_manage", "i_channel_needed_join_power",
        "i_channel_needed_subscribe_power", "i_channel_needed_description_view_power",
        "i_channel_needed_modify_power", "i_channel_needed_delete_power", "i_ft_needed_file_browse_power",
        "i_ft_needed_file_upload_power", "i_ft_needed_file_download_power", "i_ft_needed_file_rename_power",
        "i_ft_needed_directory_create_power", "i_icon_id"};
    // The static outlives the call, so the reference stays valid until the program's static
    // objects are destroyed.
    return list;
}

} // namespace channelrights
