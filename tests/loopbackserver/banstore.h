// The loopback server's ban rules and complaints: "banadd" adds a rule with
// the asker as its creator, "banlist" lists them, "bandel" removes one by id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmx::loopback {

struct BanRule {
    uint64_t id = 0;
    std::string ip;
    std::string name;
    std::string uid;
    uint64_t created = 0;   // seconds since 1970
    uint64_t duration = 0;  // 0: permanent
    std::string creatorName;
    uint64_t creatorDbid = 0;  // the creator's client id: the loopback server keeps no client database ids
    std::string creatorUid;
    std::string reason;
    int enforcements = 0;
    std::string lastNickname;
};

struct BanStore {
    std::vector<BanRule> rules;
    uint64_t nextId = 1;
};

// A complaint about a client: "complainadd" files one with the asker as
// author, "complainlist", "complaindel" and "complaindelall" read and
// remove them.
struct Complaint {
    uint64_t targetDbid = 0;
    std::string targetName;
    uint64_t authorDbid = 0;
    std::string authorName;
    std::string message;
    uint64_t timestamp = 0;
};

} // namespace vmx::loopback
