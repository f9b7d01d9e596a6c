// The server-list cache file read back from disk: any bytes in the file may
// be loaded without a crash; what loads must save, and that file must load
// into the same contents and save to the same bytes again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/webserverlist/clientcache.h"

using Vocamesh3WebList::ClientCache;

namespace {

std::string tempPath(const char* tag) {
    char templ[64];
    std::snprintf(templ, sizeof templ, "/tmp/vmx_fuzz_cache_%s_XXXXXX", tag);
    const int fd = mkstemp(templ);
    if (fd >= 0) close(fd);
    return templ;
}

struct Files {
    std::string in = tempPath("in"), first = tempPath("first"), second = tempPath("second");
    ~Files() {
        std::remove(in.c_str());
        std::remove(first.c_str());
        std::remove(second.c_str());
    }
};

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Files files;
    if (size > 65536) return 0;
    if (FILE* f = std::fopen(files.in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ClientCache cache;
    if (!cache.load(files.in)) {
        check(cache.getDBTimeStamp() == 0);
        return 0;
    }
    check(cache.getDBTimeStamp() != 0);
    // Lookups over a few ids, the way the client asks.
    ClientCache::IdSet ids = {-1, 0, 1, 2, 5, 10, 100};
    ClientCache::NameMap names;
    ClientCache::ParentMap parents;
    cache.getRegionNames(ids, names, true);
    cache.getCityNames(ids, names, false);
    cache.getRegionParents(ids, parents, true);
    cache.getCityParents(ids, parents, false);
    ClientCache::IdSet out;
    cache.getRegionsOfCountry(data[0], out);
    cache.getCitiesOfRegion(data[size - 1], out);

    check(cache.save(files.first));
    ClientCache again;
    check(again.load(files.first));
    check(again.getDBTimeStamp() == cache.getDBTimeStamp());
    check(again.save(files.second));
    check(readAll(files.first) == readAll(files.second));
    return 0;
}
