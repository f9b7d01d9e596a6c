/*
 * Pins down the place table, the search filter, the server record and the error names with plain
 * values, without any network. The country tests go from two-letter codes to numeric ids and then
 * through the table parser, which builds on the same ids. The filter test drives one object
 * through a chain of setters, so each expected mask depends on the calls before it.
 */
#include <gtest/gtest.h>

#include "tools/webserverlist/clienterror.h"
#include "tools/webserverlist/countrytable.h"
#include "tools/webserverlist/findserverfilter.h"
#include "tools/webserverlist/serverdata.h"

using namespace Vocamesh3WebList;

TEST(CountryTable, BuiltInTableHasEveryCountry) {
    EXPECT_EQ(kCountryTableTextLength, 3755u);
    auto countries = loadCountryTable();
    EXPECT_EQ(countries.size(), 246u);
    struct Case {
        int id;
        const char* name;
    };
    // Names are UTF-8: C3 85 is the letter A with a ring and C3 94 is O with a circumflex.
    const Case cases[] = {
        {6, "AFGHANISTAN"},      {83, "GERMANY"},        {24, "\xC3\x85LAND ISLANDS"},
        {673, "ZIMBABWE"},       {539, "UNITED STATES"}, {517, "TAIWAN"},
        {14, "NETHERLANDS ANTILLES"}, {61, "C\xC3\x94TE D'IVOIRE"},
    };
    for (const Case& c : cases) EXPECT_EQ(countries[c.id], c.name) << c.id;
}

TEST(CountryTable, CodeToId) {
    struct Case {
        const char* code;
        int id;
    };
    // The id is 26 * first letter + second letter + 1, counting letters from 0: DE gives 26 * 3 +
    // 4 + 1 = 83 and ZZ gives 676. Zero means no valid code. '@' and '[' are the ASCII neighbours
    // of 'A' and 'Z', so they check both ends of the range.
    const Case cases[] = {{"AA", 1}, {"AF", 6}, {"DE", 83}, {"US", 539}, {"ZZ", 676}, {"de", 0},
                          {"D1", 0}, {"D", 0},  {"DEU", 0}, {"", 0},     {"@A", 0},  {"A[", 0}};
    for (const Case& c : cases) EXPECT_EQ(countryCodeToId(c.code), c.id) << c.code;
}

TEST(CountryTable, MalformedLinesAreSkipped) {
    auto t = parseCountryTable(
        "GOOD;DE\n"
        "small;de\n"
        "DIGIT;D1\n"
        "ONE;D\n"
        "NO SEPARATOR\n"
        "TOO;MANY;FIELDS\n"
        " PADDED NAME ; US \n"
        "LATER;DE");
    // The second DE line replaces GOOD, and the last line counts although no line break ends it.
    // Spaces around the code are ignored, while those around the name stay.
    EXPECT_EQ(t, (std::map<int, std::string>{{83, "LATER"}, {539, " PADDED NAME "}}));
}

TEST(FindServerFilter, SettersTouchOnlyTheirBits) {
    FindServerFilter f;
    EXPECT_EQ(f.mask, 0u);
    f.setClientsMin(5);
    EXPECT_EQ(f.mask, 0x40u);
    EXPECT_EQ(f.clientsMin, 5u);
    // Zero means no limit, so it also clears the bit that announces the field.
    f.setClientsMin(0);
    EXPECT_EQ(f.mask, 0u);
    EXPECT_EQ(f.clientsMin, 0u);

    f.setLocation(5, 1234);
    EXPECT_EQ(f.mask, 5u << 10);
    EXPECT_EQ(f.locationId, 1234u);
    // The location mode sits in bits 10 to 12 and is replaced, not OR-ed. Mode 2 takes no id, so
    // the 1234 passed here is dropped.
    f.setLocation(2, 1234);
    EXPECT_EQ(f.mask, 2u << 10);
    EXPECT_EQ(f.locationId, 0u);

    f.setNameFilter(1, "abc");
    EXPECT_EQ(f.mask & 0x300u, 0x100u);
    EXPECT_EQ(f.getName(), "abc");
    f.setNameFilter(0, "ignored");
    EXPECT_EQ(f.mask & 0x300u, 0u);
    EXPECT_EQ(f.getName(), "");

    f.setFlag(2);
    f.setFlag(1);
    // Setting 2 and then 1 leaves 1, not 3: the two bits hold one choice.
    EXPECT_EQ(f.mask & 0x3u, 1u);
    f.setHideEmpty(true);
    f.setHideFull(true);
    f.setCreateChannelsFilter(1);
    f.setMaxClientsMin(3);
    f.setMaxClientsMax(9);
    f.setClientsMax(4);
    EXPECT_EQ(f.mask, 0x1u | (2u << 10) | 0x2000u | 0x4000u | 0x8000u | 0x4u | 0x8u | 0x80u);
    f.setHideEmpty(false);
    f.setCreateChannelsFilter(2);
    f.setMaxClientsMax(0);
    // Gone are 0x2000 (hide empty) and 0x8 (upper client limit); 0x8000 gave way to 0x10000.
    EXPECT_EQ(f.mask, 0x1u | (2u << 10) | 0x4000u | 0x10000u | 0x4u | 0x80u);
}

TEST(ServerData, CopyKeepsEveryField) {
    ServerData d;
    d.flags = 6;
    d.name = "n";
    d.cityName = "c";
    d.regionName = "r";
    d.countryName = "k";
    d.address = "::1";
    d.cityId = 1;
    d.regionId = 2;
    d.countryId = 3;
    d.maxClients = 4;
    d.currentClients = 5;
    d.port = 6;
    ServerData e = d;
    EXPECT_EQ(e.flags, 6u);
    EXPECT_EQ(e.name + e.cityName + e.regionName + e.countryName + e.address, "ncrk::1");
    // The six numbers are 1 to 6, so a field left out of the copy would lower the sum of 21.
    EXPECT_EQ(e.cityId + e.regionId + e.countryId + e.maxClients + e.currentClients + e.port, 21u);
}

TEST(ClientError, NamesOfEveryCode) {
    struct Case {
        int32_t code;
        const char* name;
    };
    // The last two rows lie just outside the known range of -11 to 5.
    const Case cases[] = {
        {-11, "CE_SERVER_DB_OUT_OF_SYNC"}, {-10, "CE_TOO_MANY_CITIES"},
        {-9, "CE_TOO_MANY_REGIONS"},       {-8, "CE_INVALID_COUNTRY_ID"},
        {-7, "CE_INVALID_REGION_ID"},      {-6, "CE_INVALID_CITY_ID"},
        {-5, "CE_NAME_ARGUMENT_IS_TOO_SHORT"}, {-4, "CE_TOO_MANY_QUERIES"},
        {-3, "CE_INVALID_REQUEST_TYPE"},   {-2, "CE_INVALID_PROTOCOL_VERSION"},
        {-1, "CE_GENERAL_ERROR"},          {0, "CE_NO_ERROR"},
        {1, "CE_COULD_NOT_CONTACT_SERVER"}, {2, "CE_CANCELED"},
        {3, "CE_EXCEPTION"},               {4, "CE_WRITE_ERROR"},
        {5, "CE_READ_ERROR"},              {6, "unknown Client error"},
        {-12, "unknown Client error"},
    };
    for (const Case& c : cases) EXPECT_EQ(clientErrorToString(static_cast<ClientError>(c.code)), c.name) << c.code;
}
