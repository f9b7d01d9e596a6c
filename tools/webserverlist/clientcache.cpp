/*
 * Keeps the names, parents and id lists of regions and cities in memory, together with the time
 * stamp of the database they came from, and stores them in a text file. Everything in the cache
 * belongs to that one time stamp; adopting a different one empties the cache first. One mutex
 * guards all of it, and the getters hand out copies, so callers hold no reference into the maps.
 * Loading replaces the whole content or leaves it untouched.
 */
#include "tools/webserverlist/clientcache.h"

#include <charconv>
#include <fstream>
#include <vector>

#include "accounting/accountinglog.h"

namespace Vocamesh3WebList {

namespace {

const char* const kWhiteSpace = " \t\r\n\v\f";

// Text of white space alone becomes empty. The set includes '\r', so a file with CRLF line ends
// loads as well.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(kWhiteSpace);
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(kWhiteSpace);
    return s.substr(b, e - b + 1);
}

// A whole decimal integer as written by save (optional minus sign, digits).
bool parseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    // from_chars skips no white space, takes no plus sign and reports overflow through ec. The
    // pointer test turns down trailing text, so "12a" is not read as 12.
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Splits at commas and demands a whole number between them; "1,,2" fails, and so does an empty
// value. On failure out may already hold the items before the bad one, so the caller must discard
// it.
bool parseIdList(const std::string& value, ClientCache::IdSet& out) {
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int id = 0;
        if (!parseInt(item, id)) return false;
        out.insert(id);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

uint32_t ClientCache::getDBTimeStamp() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_DBTimeStamp;
}

// Stores the time stamp without touching the entries. A change from one nonzero value to another
// is logged and still carried out; adoptDBTimeStamp is the call that drops old entries.
void ClientCache::setDBTimeStamp(uint32_t t) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (t == m_DBTimeStamp) return;
    // Callers clear the cache before a different time stamp arrives.
    if (m_DBTimeStamp != 0)
        Vocamesh3Accounting::logAssertion("m_DBTimeStamp==0", "tools/webserverlist/vmxwlClientCache", __LINE__);
    m_DBTimeStamp = t;
}

bool ClientCache::adoptDBTimeStamp(uint32_t t) {
    std::lock_guard<std::mutex> lock(m_lock);
    // With 7 stored, 7 changes nothing and 9 empties the cache and returns true. A stored 0 means
    // no time stamp yet, so entries are kept.
    bool dropped = m_DBTimeStamp != 0 && m_DBTimeStamp != t;
    if (dropped) clearLocked();
    // Must come after clearLocked, which resets the time stamp to 0.
    m_DBTimeStamp = t;
    return dropped;
}

void ClientCache::clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    clearLocked();
}

// The caller holds m_lock. The mutex is not recursive, so code that already has it must use this
// and not clear().
void ClientCache::clearLocked() {
    m_regionNames.clear();
    m_cityNames.clear();
    m_regionsOfCountry.clear();
    m_citiesOfRegion.clear();
    m_regionParents.clear();
    m_cityParents.clear();
    m_DBTimeStamp = 0;
}

bool ClientCache::getRegionsOfCountry(int countryId, IdSet& out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_regionsOfCountry.find(countryId);
    // False means not known yet, and out stays as it was. A country known to have no regions
    // returns true with an empty set.
    if (it == m_regionsOfCountry.end()) return false;
    out = it->second;
    return true;
}

bool ClientCache::getCitiesOfRegion(int regionId, IdSet& out) const {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_citiesOfRegion.find(regionId);
    if (it == m_citiesOfRegion.end()) return false;
    out = it->second;
    return true;
}

void ClientCache::setRegionsOfCountry(int countryId, const IdSet& ids) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_regionsOfCountry[countryId] = ids;
}

void ClientCache::setCitiesOfRegion(int regionId, const IdSet& ids) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_citiesOfRegion[regionId] = ids;
}

// Shared by the four getters below, which hold the lock while it runs. If 3 is known and 5 is not,
// a strict lookup of {3, 5} empties out, while a partial one leaves the entry for 3; both return
// false. An empty id set counts as fully known.
template <class Map, class Out>
bool ClientCache::lookup(const Map& map, const IdSet& ids, Out& out, bool allowPartial) {
    bool allKnown = true;
    for (int id : ids) {
        auto it = map.find(id);
        if (it == map.end()) {
            if (!allowPartial) {
                out.clear();
                return false;
            }
            allKnown = false;
            continue;
        }
        // emplace keeps an entry that out already has for this id.
        out.emplace(id, it->second);
    }
    return allKnown;
}

bool ClientCache::getRegionNames(const IdSet& ids, NameMap& out, bool allowPartial) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return lookup(m_regionNames, ids, out, allowPartial);
}

bool ClientCache::getCityNames(const IdSet& ids, NameMap& out, bool allowPartial) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return lookup(m_cityNames, ids, out, allowPartial);
}

bool ClientCache::getRegionParents(const IdSet& ids, ParentMap& out, bool allowPartial) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return lookup(m_regionParents, ids, out, allowPartial);
}

bool ClientCache::getCityParents(const IdSet& ids, ParentMap& out, bool allowPartial) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return lookup(m_cityParents, ids, out, allowPartial);
}

void ClientCache::addRegions(const NameMap& names, const ParentMap& parents) {
    std::lock_guard<std::mutex> lock(m_lock);
    // insert leaves known ids as they are, so a different name for the same id gets in only after
    // a clear or a load. The id lists, in contrast, are overwritten by their setters.
    m_regionNames.insert(names.begin(), names.end());
    m_regionParents.insert(parents.begin(), parents.end());
}

void ClientCache::addCities(const NameMap& names, const ParentMap& parents) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cityNames.insert(names.begin(), names.end());
    m_cityParents.insert(parents.begin(), parents.end());
}

bool ClientCache::save(const std::string& path) {
    // Opening empties an existing file before the first line is written.
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out.is_open()) return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Written as a signed number because load reads an int: 0xFFFFFFFF is stored as -1 and
        // converts back to the same value.
        out << "s0=" << static_cast<int32_t>(m_DBTimeStamp) << '\n' << std::flush;
        // One place per line: a name with a line break would end its line
        // early, and the rest of the name would be read as a line of its own
        // (a made-up place, list or time stamp). Such a name is not kept; the
        // place is asked for again when it is needed.
        const auto fitsOneLine = [](const std::string& name) {
            return name.find_first_of("\r\n") == std::string::npos;
        };
        for (const auto& [id, name] : m_regionNames)
            if (fitsOneLine(name))
                out << 'r' << id << '=' << m_regionParents[id] << ' ' << name << '\n' << std::flush;
        for (const auto& [id, name] : m_cityNames)
            if (fitsOneLine(name))
                out << 'c' << id << '=' << m_cityParents[id] << ' ' << name << '\n' << std::flush;
        // One line per list, such as "R83=1,2,3". Capital letters mark lists, small ones single
        // places.
        auto writeLists = [&out](char kind, const std::map<int, IdSet>& lists) {
            for (const auto& [id, ids] : lists) {
                out << kind << id << '=';
                bool first = true;
                for (int member : ids) {
                    if (!first) out << ',';
                    out << member;
                    first = false;
                }
                out << '\n' << std::flush;
            }
        };
        writeLists('R', m_regionsOfCountry);
        writeLists('C', m_citiesOfRegion);
    }
    // Each line was flushed, so a failed write has set the stream state by now.
    if (!out.good()) return false;
    out.close();
    return true;
}

bool ClientCache::load(const std::string& path) {
    std::ifstream in(path);
    if (!in.is_open()) return false;
    // Everything is collected in locals first, so a file that fails halfway leaves the cache
    // unchanged.
    NameMap regionNames, cityNames;
    std::map<int, IdSet> regionsOfCountry, citiesOfRegion;
    ParentMap regionParents, cityParents;
    uint32_t t = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        char kind = line[0];
        std::string rest = line.substr(1);
        // The first '=' ends the key; later ones belong to the name.
        size_t eq = rest.find('=');
        if (eq == std::string::npos) continue;
        int key = 0;
        if (!parseInt(rest.substr(0, eq), key)) continue;
        std::string value = trim(rest.substr(eq + 1));
        switch (kind) {
            case 'r':
            case 'c': {
                // The first space parts the parent id from the name, so "r5=83 New Town" gives
                // parent 83 and "New Town". A line without a name is skipped.
                size_t space = value.find(' ');
                if (space == std::string::npos) break;
                int parent = 0;
                if (!parseInt(value.substr(0, space), parent)) break;
                std::string name = trim(value.substr(space + 1));
                if (kind == 'r') {
                    regionNames[key] = name;
                    regionParents[key] = parent;
                } else {
                    cityNames[key] = name;
                    cityParents[key] = parent;
                }
                break;
            }
            case 'R':
            case 'C': {
                IdSet ids;
                // One bad id drops the whole list, since a shortened one would pass for complete.
                if (!parseIdList(value, ids)) break;
                (kind == 'R' ? regionsOfCountry : citiesOfRegion)[key] = std::move(ids);
                break;
            }
            case 's': {
                int v = 0;
                // Only key 0 counts, and the first nonzero value wins.
                if (key == 0 && t == 0 && parseInt(value, v)) t = static_cast<uint32_t>(v);
                break;
            }
            default:
                break;
        }
    }
    // getline should stop at the end of the file; any other stop is a read error.
    if (!in.eof() || in.bad()) return false;
    // Without a time stamp the entries can't be tied to a state of the database, so the file is
    // rejected.
    if (t == 0) return false;
    in.close();
    {
        // The lock covers just the swaps, not the file access. The old content ends up in the
        // locals and is freed after the lock is released.
        std::lock_guard<std::mutex> lock(m_lock);
        m_regionNames.swap(regionNames);
        m_cityNames.swap(cityNames);
        m_regionsOfCountry.swap(regionsOfCountry);
        m_citiesOfRegion.swap(citiesOfRegion);
        m_regionParents.swap(regionParents);
        m_cityParents.swap(cityParents);
        m_DBTimeStamp = t;
    }
    return true;
}

}  // namespace Vocamesh3WebList
