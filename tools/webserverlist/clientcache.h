#pragma once
// What the server-list service told the client about places: region and city
// names with their parents, the region list of each country, the city list of
// each region, and the service's database time stamp these belong to. Kept in
// a small text file between runs.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace Vocamesh3WebList {

class ClientCache {
public:
    using IdSet = std::set<int>;
    using NameMap = std::map<int, std::string>;
    using ParentMap = std::map<int, int>;

    ClientCache() = default;

    uint32_t getDBTimeStamp() const;
    void setDBTimeStamp(uint32_t t);
    // Takes the time stamp of a fresh answer. Places cached under another
    // non-zero time stamp belong to an older state of the service's database
    // and are dropped first, in the same locked step; true when that happened.
    bool adoptDBTimeStamp(uint32_t t);
    void clear();

    bool getRegionsOfCountry(int countryId, IdSet& out) const;
    bool getCitiesOfRegion(int regionId, IdSet& out) const;
    void setRegionsOfCountry(int countryId, const IdSet& ids);
    void setCitiesOfRegion(int regionId, const IdSet& ids);

    // Fill out with what is known of ids; true when every id was known.
    // Without allowPartial a missing id empties out and fails at once.
    bool getRegionNames(const IdSet& ids, NameMap& out, bool allowPartial) const;
    bool getCityNames(const IdSet& ids, NameMap& out, bool allowPartial) const;
    bool getRegionParents(const IdSet& ids, ParentMap& out, bool allowPartial) const;
    bool getCityParents(const IdSet& ids, ParentMap& out, bool allowPartial) const;

    // Ids already present keep their old entries.
    void addRegions(const NameMap& names, const ParentMap& parents);
    void addCities(const NameMap& names, const ParentMap& parents);

    bool save(const std::string& path);
    bool load(const std::string& path);

private:
    void clearLocked();
    template <class Map, class Out>
    static bool lookup(const Map& map, const IdSet& ids, Out& out, bool allowPartial);

    mutable std::mutex m_lock;
    NameMap m_regionNames;
    NameMap m_cityNames;
    std::map<int, IdSet> m_regionsOfCountry;
    std::map<int, IdSet> m_citiesOfRegion;
    ParentMap m_regionParents;
    ParentMap m_cityParents;
    uint32_t m_DBTimeStamp = 0;
};

}  // namespace Vocamesh3WebList
