#pragma once
// One server of a find-servers result. Strings are UTF-8.

#include <cstdint>
#include <string>

namespace Vocamesh3WebList {

struct ServerData {
    static constexpr uint32_t kFlagPassword = 0x1;
    static constexpr uint32_t kFlagCreateChannels = 0x2;
    static constexpr uint32_t kFlagIPv6 = 0x4;

    uint32_t flags = 0;
    std::string name;
    std::string cityName;
    std::string regionName;
    std::string countryName;
    std::string address;
    uint32_t cityId = 0;
    uint32_t regionId = 0;
    uint16_t countryId = 0;
    uint16_t maxClients = 0;
    uint16_t currentClients = 0;
    uint16_t port = 0;
};

}  // namespace Vocamesh3WebList
