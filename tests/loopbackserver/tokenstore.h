// The loopback server's privilege keys: "tokenadd" makes one (told to the
// asker as notifytokenadd before the answer), "tokenlist" lists them,
// "tokendelete" removes one, "tokenuse" grants one's group once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmx::loopback {

struct PrivilegeKey {
    std::string token;
    int type = 0;          // 0 server group, 1 channel group
    uint64_t id1 = 0;      // the group
    uint64_t id2 = 0;      // the channel of a channel group key
    uint64_t created = 0;  // seconds since 1970
    std::string description;
};

struct TokenStore {
    std::vector<PrivilegeKey> keys;
    uint64_t made = 0;
};

} // namespace vmx::loopback
