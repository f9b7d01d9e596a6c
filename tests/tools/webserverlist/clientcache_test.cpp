/*
 * Checks a cache of region and city names, parents and id lists, both through its text file and
 * through its lookups in memory. The file tests share a fixture that gives each test a temporary
 * folder; they save or write a cache file there and compare either the raw bytes or a dump of the
 * whole cache as one string. The other tests touch no files and cover partial answers, merging,
 * clearing and the rules for changing the time stamp. The time stamp test also captures log
 * output, because a broken rule shows up there and not in a return value.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/log/log.h"
#include "tests/common/log/capturesink.h"
#include "tools/webserverlist/clientcache.h"

using namespace Vocamesh3WebList;

namespace {

class CacheFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and tests apart. TearDown also runs
        // after a failed ASSERT in a test, so the folder is removed in that case too.
        m_dir = std::filesystem::temp_directory_path() /
                ("vmx_serverlist_cache_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path(const std::string& name = "webserverlistcache.dat") const { return (m_dir / name).string(); }

    std::string write(const std::string& text, const std::string& name = "webserverlistcache.dat") const {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
        return path(name);
    }

    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_dir;
};

// Everything the cache holds, in one comparable text.
std::string dump(const ClientCache& c) {
    std::ostringstream out;
    out << "t=" << c.getDBTimeStamp() << ";";
    ClientCache::IdSet all;
    // Only ids from -5 to 400 show up in the result. Test data outside that range would go
    // unnoticed in comparisons through dump().
    for (int i = -5; i <= 400; ++i) all.insert(i);
    ClientCache::NameMap names;
    ClientCache::ParentMap parents;
    c.getRegionNames(all, names, true);
    c.getRegionParents(all, parents, true);
    for (auto& [id, n] : names) out << "r" << id << "=" << parents[id] << " " << n << ";";
    // The lookups keep entries already in the map, so without this a region name would stand in
    // for that of a city with the same id.
    names.clear();
    parents.clear();
    c.getCityNames(all, names, true);
    c.getCityParents(all, parents, true);
    for (auto& [id, n] : names) out << "c" << id << "=" << parents[id] << " " << n << ";";
    for (int i = -5; i <= 400; ++i) {
        ClientCache::IdSet ids;
        if (c.getRegionsOfCountry(i, ids)) {
            out << "R" << i << "=";
            for (int id : ids) out << id << ",";
            out << ";";
        }
        ids.clear();
        if (c.getCitiesOfRegion(i, ids)) {
            out << "C" << i << "=";
            for (int id : ids) out << id << ",";
            out << ";";
        }
    }
    return out.str();
}

}  // namespace

TEST_F(CacheFile, SaveWritesTheDocumentedLines) {
    ClientCache c;
    c.setDBTimeStamp(77);
    c.addRegions({{10, "North"}, {11, "South"}}, {{10, 5}, {11, 5}});
    c.addCities({{100, "Harbour Town"}}, {{100, 10}});
    c.setRegionsOfCountry(5, {11, 10});
    c.setCitiesOfRegion(10, {100});
    ASSERT_TRUE(c.save(path()));
    EXPECT_EQ(read(path()), "s0=77\nr10=5 North\nr11=5 South\nc100=10 Harbour Town\nR5=10,11\nC10=100\n");
}

TEST_F(CacheFile, SaveAndLoadRoundTrip) {
    ClientCache c;
    // 4000000000 does not fit a signed 32-bit number; it becomes -294967296 in the file and load()
    // has to turn it back.
    c.setDBTimeStamp(4000000000u);  // written as a signed number, read back the same
    c.addRegions({{10, "Bayern"}, {-3, "Negative"}, {11, "K\xC3\xB6ln Land"}}, {{10, 83}, {-3, 7}, {11, 83}});
    c.addCities({{100, "M\xC3\xBCnchen"}, {101, "Two Words"}}, {{100, 10}, {101, 10}});
    c.setRegionsOfCountry(83, {10, 11});
    c.setRegionsOfCountry(7, {-3});
    c.setCitiesOfRegion(10, {100, 101});
    ASSERT_TRUE(c.save(path()));
    ClientCache d;
    ASSERT_TRUE(d.load(path()));
    EXPECT_EQ(dump(d), dump(c));
    EXPECT_EQ(d.getDBTimeStamp(), 4000000000u);
}

TEST_F(CacheFile, EmptyRegionSetIsWrittenButNotRestored) {
    ClientCache c;
    c.setDBTimeStamp(3);
    // The empty set is stored and saved as "R3=", but load() skips such a line, so country 3
    // counts as unknown afterwards.
    c.setRegionsOfCountry(3, {});
    ASSERT_TRUE(c.save(path()));
    EXPECT_EQ(read(path()), "s0=3\nR3=\n");
    ClientCache d;
    ASSERT_TRUE(d.load(path()));
    ClientCache::IdSet ids;
    EXPECT_FALSE(d.getRegionsOfCountry(3, ids));
}

TEST_F(CacheFile, RegionWithoutParentIsSavedWithParentZero) {
    ClientCache c;
    c.setDBTimeStamp(1);
    c.addRegions({{4, "Lonely"}}, {});
    ASSERT_TRUE(c.save(path()));
    EXPECT_EQ(read(path()), "s0=1\nr4=0 Lonely\n");
    ClientCache::ParentMap parents;
    // Partial answers are off, so true means that parent 0 counts as a known value and not as a
    // missing one.
    EXPECT_TRUE(c.getRegionParents({4}, parents, false));
    EXPECT_EQ(parents[4], 0);
}

// A name from the service with a line break would split its line: the rest
// would be read back as a line of its own (here a forged region and a forged
// time stamp). Such places are left out of the file, the others kept as
// written.
TEST_F(CacheFile, NamesWithLineBreaksAreNotWritten) {
    ClientCache c;
    c.setDBTimeStamp(9);
    c.addRegions({{10, "North"}, {11, "Evil\nr10=5 Forged"}, {12, "Carriage\rs0=1"}},
                 {{10, 5}, {11, 5}, {12, 5}});
    c.addCities({{100, "Two\r\nLines"}, {101, "Harbour Town"}}, {{100, 10}, {101, 10}});
    // A list holds only numbers, so it is written whole: after loading, R5 still names 11 and 12
    // although their regions were left out.
    c.setRegionsOfCountry(5, {10, 11, 12});
    ASSERT_TRUE(c.save(path()));
    EXPECT_EQ(read(path()), "s0=9\nr10=5 North\nc101=10 Harbour Town\nR5=10,11,12\n");
    ClientCache d;
    ASSERT_TRUE(d.load(path()));
    EXPECT_EQ(dump(d), "t=9;r10=5 North;c101=10 Harbour Town;R5=10,11,12,;");
    // The places left out are unknown: asked for again.
    ClientCache::NameMap names;
    EXPECT_FALSE(d.getRegionNames({10, 11}, names, false));
}

TEST_F(CacheFile, LoadLineTable) {
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        std::string content;  // dump() after the load
    };
    // A load succeeds only with a non-zero s0. Zero counts as not yet set, so s0=0 followed by
    // s0=9 gives 9, while s0=5 followed by s0=9 stays 5. Region lines and lists work the other
    // way: the later line replaces the earlier one. A list with one bad entry is dropped whole, so
    // 1,,2 does not become 1,2.
    const Case cases[] = {
        {"only s0=0", "s0=0\n", false, ""},
        {"only s0=7", "s0=7\n", true, "t=7;"},
        {"no s line", "r1=2 A\nR2=1\n", false, ""},
        {"first s0 wins", "s0=5\ns0=9\n", true, "t=5;"},
        {"zero s0 then another", "s0=0\ns0=9\n", true, "t=9;"},
        {"s with another key", "s1=4\ns0=6\n", true, "t=6;"},
        {"padded region name", "s0=1\nr12=5  North Holland \n", true, "t=1;r12=5 North Holland;"},
        {"CR LF endings", "s0=2\r\nr1=3 A\r\nR3=1\r\n", true, "t=2;r1=3 A;R3=1,;"},
        {"empty list skipped", "s0=1\nR5=\n", true, "t=1;"},
        {"space in list skipped", "s0=1\nR5=1, 2\n", true, "t=1;"},
        {"duplicates collapse", "s0=1\nR5=1,2,2\n", true, "t=1;R5=1,2,;"},
        {"unknown kind and no equals", "s0=1\nx1=2\nnothing here\nC4=9\n", true, "t=1;C4=9,;"},
        {"key not an integer", "s0=1\nr1a=2 A\nr 1=2 B\nr=2 C\n", true, "t=1;"},
        {"parent not an integer", "s0=1\nr1=x A\nc2=3x B\n", true, "t=1;"},
        {"name missing", "s0=1\nr1=2\nc5=6 \n", true, "t=1;"},
        {"later line replaces", "s0=1\nr1=2 Old\nr1=3 New\nR3=1\nR3=4\n", true, "t=1;r1=3 New;R3=4,;"},
        {"one bad entry skips the whole list", "s0=1\nC1=1,,2\nC2=1,x\n", true, "t=1;"},
        {"empty lines", "\n\ns0=8\n\n", true, "t=8;"},
        {"no line break at the end", "s0=3\nr1=2 A", true, "t=3;r1=2 A;"},
        {"time stamp not an integer", "s0=abc\n", false, ""},
        {"number beyond 32 bits", "s0=1\nr99999999999=1 A\n", true, "t=1;"},
    };
    for (const Case& c : cases) {
        ClientCache cache;
        bool loaded = cache.load(write(c.text));
        EXPECT_EQ(loaded, c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(dump(cache), c.content) << c.what;
        }
    }
}

TEST_F(CacheFile, FailedLoadKeepsWhatTheCacheHad) {
    ClientCache c;
    c.setDBTimeStamp(4);
    c.addRegions({{1, "Kept"}}, {{1, 2}});
    std::string before = dump(c);
    // The file holds a valid region line but no time stamp, so load() must not change the cache
    // before it knows that the file counts. Id 1 is already cached, so a partial load would show
    // in dump().
    EXPECT_FALSE(c.load(write("r1=2 Replaced\n")));
    EXPECT_FALSE(c.load(path("missing.dat")));
    EXPECT_FALSE(c.load(m_dir.string()));  // a folder cannot be read as a file
    EXPECT_EQ(dump(c), before);
}

TEST_F(CacheFile, SaveToAnUnwritablePlaceFails) {
    ClientCache c;
    EXPECT_FALSE(c.save((m_dir / "no" / "such" / "folder" / "f.dat").string()));
}

TEST(ClientCache, LookupsWithAndWithoutPartialAnswers) {
    ClientCache c;
    c.addRegions({{2, "Two"}}, {{2, 20}});
    ClientCache::NameMap names;
    // Without partial answers one unknown id, here 1, fails the lookup and leaves the map empty.
    // With them id 2 is filled in, yet the result is still false because 1 is missing.
    EXPECT_FALSE(c.getRegionNames({1, 2}, names, false));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(c.getRegionNames({1, 2}, names, true));
    EXPECT_EQ(names, (ClientCache::NameMap{{2, "Two"}}));
    ClientCache::NameMap prefilled{{2, "Mine"}};
    EXPECT_TRUE(c.getRegionNames({2}, prefilled, false));
    EXPECT_EQ(prefilled[2], "Mine");
    EXPECT_TRUE(c.getRegionNames({}, names, false));
}

TEST(ClientCache, AddKeepsOldEntriesAndSetReplacesLists) {
    ClientCache c;
    c.addRegions({{1, "Old"}}, {{1, 5}});
    // For a known id both the old name and the old parent stay, so 1 keeps "Old" and 5; only id 2
    // is added. Lists are replaced whole: {1, 2} followed by {3} leaves just 3.
    c.addRegions({{1, "New"}, {2, "Other"}}, {{1, 6}, {2, 7}});
    ClientCache::NameMap names;
    ClientCache::ParentMap parents;
    c.getRegionNames({1, 2}, names, false);
    c.getRegionParents({1, 2}, parents, false);
    EXPECT_EQ(names, (ClientCache::NameMap{{1, "Old"}, {2, "Other"}}));
    EXPECT_EQ(parents, (ClientCache::ParentMap{{1, 5}, {2, 7}}));
    c.setRegionsOfCountry(5, {1, 2});
    c.setRegionsOfCountry(5, {3});
    ClientCache::IdSet ids;
    ASSERT_TRUE(c.getRegionsOfCountry(5, ids));
    EXPECT_EQ(ids, (ClientCache::IdSet{3}));
}

TEST(ClientCache, ClearEmptiesEverything) {
    ClientCache c;
    c.setDBTimeStamp(9);
    c.addCities({{1, "A"}}, {{1, 2}});
    c.setCitiesOfRegion(2, {1});
    c.clear();
    EXPECT_EQ(c.getDBTimeStamp(), 0u);
    ClientCache::NameMap names;
    EXPECT_FALSE(c.getCityNames({1}, names, true));
    ClientCache::IdSet ids;
    EXPECT_FALSE(c.getCitiesOfRegion(2, ids));
}

TEST(ClientCache, TimeStampRules) {
    // The broken promise is logged as an assertion at ERROR and the process
    // goes on: a CRITICAL line would end it.
    int criticalLines = 0;
    // The handler refers to a local variable, so it has to be replaced before the test returns;
    // the last line does that.
    setLogCriticalHandlerForTesting([&] { ++criticalLines; });
    CaptureSink sink;
    // Counts afresh over all captured lines on each call, so the expected numbers are running
    // totals: a second 1 means no new assertion. Calling rfind with position 0 tests only the
    // start of the message, leaving open what follows the last colon.
    auto assertions = [&] {
        int n = 0;
        for (const CapturedLine& line : sink.lines) {
            if (line.msg.rfind("Assertion \"m_DBTimeStamp==0\" failed at tools/webserverlist/vmxwlClientCache:", 0) ==
                0) {
                EXPECT_EQ(line.level, LogLevel_ERROR);
                EXPECT_EQ(line.channel, "");
                ++n;
            }
        }
        return n;
    };
    ClientCache c;
    c.setDBTimeStamp(0);
    EXPECT_EQ(assertions(), 0);
    c.setDBTimeStamp(5);
    c.setDBTimeStamp(5);
    EXPECT_EQ(assertions(), 0);
    EXPECT_EQ(c.getDBTimeStamp(), 5u);
    // A new value over a non-zero one breaks the caller's promise to clear first.
    c.setDBTimeStamp(6);
    EXPECT_EQ(assertions(), 1);
    EXPECT_EQ(c.getDBTimeStamp(), 6u);

    // The answer path drops stale places instead of tripping that check.
    c.addRegions({{1, "Stale"}}, {{1, 2}});
    // The result tells whether old places were dropped: adopting 6 over 6 keeps region 1 and gives
    // false, 9 over 6 empties the cache and gives true. From 0, as after clear(), there is nothing
    // old to drop, so 4 gives false.
    EXPECT_FALSE(c.adoptDBTimeStamp(6));
    ClientCache::NameMap names;
    EXPECT_TRUE(c.getRegionNames({1}, names, false));
    EXPECT_TRUE(c.adoptDBTimeStamp(9));
    EXPECT_EQ(c.getDBTimeStamp(), 9u);
    names.clear();
    EXPECT_FALSE(c.getRegionNames({1}, names, true));
    c.clear();
    EXPECT_FALSE(c.adoptDBTimeStamp(4));
    EXPECT_EQ(assertions(), 1);
    EXPECT_EQ(criticalLines, 0);
    setLogCriticalHandlerForTesting({});
}
