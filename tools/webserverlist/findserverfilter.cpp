/*
 * Packs the search conditions into one bit mask and keeps their values beside it. Each setter
 * clears its own bits before setting them, so calls can be repeated in any order.
 */
#include "tools/webserverlist/findserverfilter.h"

namespace Vocamesh3WebList {

namespace {
void setBit(uint32_t& mask, uint32_t bit, bool on) {
    if (on)
        mask |= bit;
    else
        mask &= ~bit;
}
}  // namespace

void FindServerFilter::setFlag(uint32_t password) { mask = (mask & ~kPasswordMask) | (password & kPasswordMask); }

void FindServerFilter::setMaxClientsMin(uint32_t v) {
    maxClientsMin = v;
    // Zero means no limit, so it switches the condition off.
    setBit(mask, kMaxClientsMinBit, v != 0);
}

void FindServerFilter::setMaxClientsMax(uint32_t v) {
    maxClientsMax = v;
    setBit(mask, kMaxClientsMaxBit, v != 0);
}

void FindServerFilter::setClientsMin(uint32_t v) {
    clientsMin = v;
    setBit(mask, kClientsMinBit, v != 0);
}

void FindServerFilter::setClientsMax(uint32_t v) {
    clientsMax = v;
    setBit(mask, kClientsMaxBit, v != 0);
}

void FindServerFilter::setNameFilter(uint32_t mode, const std::string& text) {
    mask &= ~kNameMask;
    if (mode != 0) {
        // Mode 2 becomes 0x200; the mask cuts off bits that would spill into neighbouring fields.
        mask |= (mode << 8) & kNameMask;
        name = text;
    } else {
        name.clear();
    }
}

void FindServerFilter::setLocation(int32_t kind, uint32_t id) {
    mask = (mask & ~kLocationMask) | ((static_cast<uint32_t>(kind) << 10) & kLocationMask);
    // Only kinds from 4 up carry an id: kind 3 with id 7 stores 0, kind 4 stores 7.
    locationId = kind >= 4 ? id : 0;
}

void FindServerFilter::setHideEmpty(bool hide) { setBit(mask, kHideEmptyBit, hide); }

void FindServerFilter::setHideFull(bool hide) { setBit(mask, kHideFullBit, hide); }

void FindServerFilter::setCreateChannelsFilter(uint32_t value) {
    mask = (mask & ~kCreateChannelsMask) | ((value << 15) & kCreateChannelsMask);
}

}  // namespace Vocamesh3WebList
