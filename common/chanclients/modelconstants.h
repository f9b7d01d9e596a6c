#pragma once
// Values of the channel/client model that the protocol leaves to each
// implementation, with the reason for each.

#include <cstdint>
#include <string_view>

namespace modelconstants {

// A channel's stored password is never the real one (the server sends only a
// hash and the client must not keep it); every new channel holds this
// five-letter placeholder instead.
inline constexpr std::string_view CHANNEL_PASSWORD_PLACEHOLDER = "xxxxx";

// Client ids are 16-bit and the id limit is 2 x clients + 1; from this many
// clients on no free id is handed out.
inline constexpr uint64_t MAX_CLIENTS_FOR_NEW_ID = 32767;

// A forward jump of the clock larger than this refreshes the clock-check tick.
inline constexpr uint64_t CLOCK_CHECK_REFRESH_MS = 300000;

}  // namespace modelconstants
