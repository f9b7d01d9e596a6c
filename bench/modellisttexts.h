// The command texts of the model benches: a client list and a channel list
// with the properties a server sends at login, built the same way for every
// bench that compares against them.
#pragma once

#include <cstdint>
#include <string>

#include "common/parameter/commandbuilder.h"

namespace benchtexts {

// Both functions write one command whose items are numbered from 1 to count, each item closed by a
// separator, and return the finished text. The output depends on count alone, so benches asking
// for the same count compare equal input. A count of 0 adds no item.
inline std::string clientListText(int count) {
    CommandBuilder b("notifycliententerview");
    for (int i = 1; i <= count; ++i) {
        b.addUShort("cfid", 0);
        // Spreads the clients over channels 1 to 20: client 19 goes to 20, client 20 back to 1. A
        // channel list of at least 20 entries therefore has a channel for every client.
        b.addUInt64("ctid", static_cast<uint64_t>(1 + i % 20));
        b.addUShort("reasonid", 0);
        // The id is cut to 16 bits, so ids stay distinct and nonzero only up to a count of 65535;
        // client_database_id below has the same range.
        b.addUShort("clid", static_cast<uint16_t>(i));
        b.add("client_unique_identifier", "uid" + std::to_string(i) + "abcdefghijklmnopqrstuv=");
        b.add("client_nickname", "User " + std::to_string(i));
        b.addUShort("client_input_muted", 0);
        b.addUShort("client_output_muted", 0);
        b.addUShort("client_input_hardware", 1);
        b.addUShort("client_output_hardware", 1);
        b.add("client_meta_data", "");
        b.addUShort("client_is_recording", 0);
        b.addUShort("client_database_id", static_cast<uint16_t>(i));
        b.addUShort("client_channel_group_id", 8);
        b.add("client_servergroups", "6,7");
        b.addUShort("client_away", 0);
        b.add("client_away_message", "");
        b.addUShort("client_type", 0);
        b.addInt("client_talk_power", 75);
        b.add("client_description", "");
        b.add("client_country", "DE");
        b.add("client_badges", "overwolf=0");
        b.addSeparator();
    }
    return b.toString();
}

// Lists channels that all have parent 0, so the result is one level without subchannels.
inline std::string channelListText(int count) {
    CommandBuilder b("channellist");
    for (int i = 1; i <= count; ++i) {
        b.addUInt64("cid", static_cast<uint64_t>(i));
        b.addUInt64("cpid", 0);
        b.add("channel_name", "Channel " + std::to_string(i));
        b.add("channel_topic", "topic of " + std::to_string(i));
        b.addUShort("channel_codec", 4);
        b.addUShort("channel_codec_quality", 6);
        // The limit of -1 goes with the unlimited flag set to 1 below; the family limit has its
        // unlimited flag at 0 and its inherited flag at 1.
        b.addInt("channel_maxclients", -1);
        b.addInt("channel_maxfamilyclients", -1);
        // Holds the id of the channel before this one: channel 1 has 0, channel 5 has 4. The items
        // form an unbroken chain in the order they are written.
        b.addUInt64("channel_order", static_cast<uint64_t>(i - 1));
        b.addUShort("channel_flag_permanent", 1);
        b.addUShort("channel_flag_semi_permanent", 0);
        b.addUShort("channel_flag_default", 0);
        b.addUShort("channel_flag_password", 0);
        b.addUShort("channel_codec_latency_factor", 1);
        b.addUShort("channel_codec_is_unencrypted", 1);
        b.addInt("channel_delete_delay", 0);
        b.addUShort("channel_flag_maxclients_unlimited", 1);
        b.addUShort("channel_flag_maxfamilyclients_unlimited", 0);
        b.addUShort("channel_flag_maxfamilyclients_inherited", 1);
        b.addInt("channel_needed_talk_power", 0);
        b.add("channel_name_phonetic", "");
        b.addUInt64("channel_icon_id", 0);
        b.addUShort("channel_flag_private", 0);
        b.addSeparator();
    }
    return b.toString();
}

}  // namespace benchtexts
