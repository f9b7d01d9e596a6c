/*
 * Builds channel and client property sets from the model's prototypes and reads back the order of
 * channels, so that model tests can state only the values they care about.
 */
#pragma once
// Property tables and tree readers for model tests.

#include <cstdint>
#include <string>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "common/variables.h"

// Temporary has no flag of its own: channelProps then sets neither the permanent nor the
// semi-permanent one.
enum class Permanence { Temporary, SemiPermanent, Permanent };

inline Variables channelProps(const std::string& name, uint64_t order = 0,
                              Permanence kind = Permanence::Permanent) {
    Variables v(getChannelPrototype());
    v.setVariableAsString(channel_name, name);
    v.setVariableAsUInt64(channel_order, order);
    if (kind == Permanence::Permanent) v.setVariableAsBool(channel_flag_permanent, true);
    if (kind == Permanence::SemiPermanent) v.setVariableAsBool(channel_flag_semi_permanent, true);
    return v;
}

inline Variables clientProps(const std::string& nickname) {
    Variables v(getClientPrototype());
    v.setVariableAsString(client_nickname, nickname);
    return v;
}

// Subchannel ids of one node in display order (the linked order, not the id map).
inline std::vector<uint64_t> displayOrder(const ChannelContainer& node) {
    std::vector<uint64_t> ids;
    // Follows the sibling links from the first subchannel until null; a node without subchannels
    // gives an empty list, and deeper levels aren't entered.
    for (Channel* c = node.getFirstSubchannel(); c != nullptr; c = c->getNextChannel()) ids.push_back(c->getChannelID());
    return ids;
}

// The id must belong to an existing channel, as the result of the lookup is used unchecked.
inline uint64_t orderOf(ChanClients& model, uint64_t id) {
    return model.getChannel(id)->getVariableAsUInt64(channel_order);
}
