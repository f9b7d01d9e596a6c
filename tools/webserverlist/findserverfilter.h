#pragma once
// Search criteria of a find-servers request. The mask says which criteria
// apply; a minimum or maximum of 0 means "no criterion".

#include <cstdint>
#include <string>

namespace Vocamesh3WebList {

class FindServerFilter {
public:
    // Mask bits.
    static constexpr uint32_t kPasswordMask = 0x3;
    static constexpr uint32_t kMaxClientsMinBit = 0x4;
    static constexpr uint32_t kMaxClientsMaxBit = 0x8;
    static constexpr uint32_t kClientsMinBit = 0x40;
    static constexpr uint32_t kClientsMaxBit = 0x80;
    static constexpr uint32_t kNameMask = 0x300;
    static constexpr uint32_t kLocationMask = 0x1c00;
    static constexpr uint32_t kHideEmptyBit = 0x2000;
    static constexpr uint32_t kHideFullBit = 0x4000;
    static constexpr uint32_t kCreateChannelsMask = 0x18000;

    void setFlag(uint32_t password);
    void setMaxClientsMin(uint32_t v);
    void setMaxClientsMax(uint32_t v);
    void setClientsMin(uint32_t v);
    void setClientsMax(uint32_t v);
    void setNameFilter(uint32_t mode, const std::string& text);
    void setLocation(int32_t kind, uint32_t id);
    void setHideEmpty(bool hide);
    void setHideFull(bool hide);
    void setCreateChannelsFilter(uint32_t value);
    std::string getName() const { return name; }

    uint32_t mask = 0;
    uint32_t maxClientsMin = 0;
    uint32_t maxClientsMax = 0;
    uint32_t clientsMin = 0;
    uint32_t clientsMax = 0;
    uint32_t locationId = 0;
    std::string name;
};

}  // namespace Vocamesh3WebList
