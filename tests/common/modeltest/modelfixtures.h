#pragma once
// Property tables for model tests.

#include <cstdint>
#include <string>

#include "common/properties.h"
#include "common/propertytables.h"
#include "common/variables.h"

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
