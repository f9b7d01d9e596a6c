// The loopback server's temporary server passwords: "servertemppasswordadd"
// keeps one for a lifetime, "servertemppasswordlist" lists the unexpired
// ones, "servertemppassworddel" removes one; a login that gives an
// unexpired one instead of the server password is let in, into its target
// channel when it names one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmx::loopback {

struct TemporaryPassword {
    std::string password;         // clear text, as the server lists it
    std::string description;
    std::string creatorName;
    std::string creatorUid;
    uint64_t start = 0;           // seconds since 1970
    uint64_t end = 0;
    uint64_t targetChannel = 0;   // 0: none
    std::string targetChannelPassword;
};

struct TemporaryPasswordStore {
    std::vector<TemporaryPassword> passwords;
};

} // namespace vmx::loopback
