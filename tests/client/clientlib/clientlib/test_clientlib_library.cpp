// The library object: lifecycle and handler ids, the log file, identities,
// property names, and teardown while connections are alive.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/clientlib_frame.h"
#include "client/clientlib/clientlib_identity.h"
#include "client/clientlib/clientlib_private.h"
#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "common/common_crypt_functions.h"
#include "common/cpu_aes.h"
#include "common/cryptosetup.h"
#include "common/encryption/keymanager.h"
#include "common/filehelp.h"
#include "common/log/log.h"
#include "common/log/loguser.h"
#include "common/properties.h"
#include "common/randomnumber.h"
#include "loopbackserver.h"

namespace {

struct Line {
    std::string message;
    int level;
    std::string channel;
    uint64_t id;
};
std::mutex g_linesLock;
std::vector<Line> g_lines;
void captureLine(const char* message, int level, const char* channel, uint64_t id, const char*, const char*) {
    std::lock_guard<std::mutex> guard(g_linesLock);
    g_lines.push_back({message, level, channel, id});
}
std::vector<Line> takeLines() {
    std::lock_guard<std::mutex> guard(g_linesLock);
    std::vector<Line> out;
    out.swap(g_lines);
    return out;
}

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override { registerCryptoFacilities(); }
    void TearDown() override { vmxclient_destroyClientLib(); }

    std::string makeTempDir() {
        char pattern[] = "/tmp/vmxclientlib_XXXXXX";
        const char* dir = mkdtemp(pattern);
        EXPECT_NE(dir, nullptr);
        m_tempDirs.push_back(dir ? dir : "");
        return dir ? dir : "";
    }
    ~LibraryTest() override {
        for (const auto& dir : m_tempDirs) {
            if (!dir.empty()) removeAllUtf8(dir);
        }
    }
    std::vector<std::string> m_tempDirs;
};

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

std::string firstLineOf(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// ---- lifecycle and handler ids

TEST_F(LibraryTest, HandlerIdsCountFromOneAreNeverReusedAndRestartWithANewLibrary) {
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);  // nothing to destroy
    EventCallbackTable first{};
    first.onConnectStatusChangeEvent = [](uint64, int, unsigned int) {};
    ASSERT_EQ(vmxclient_initClientLib(&first, nullptr, 0, nullptr, "./"), 0u);
    EventCallbackTable second{};
    EXPECT_EQ(vmxclient_initClientLib(&second, nullptr, 0, nullptr, "./"), 0u);
    EXPECT_EQ(smile->eventCallbacks().onConnectStatusChangeEvent, first.onConnectStatusChangeEvent)
        << "a second initialisation keeps the first tables";

    uint64* list = nullptr;
    ASSERT_EQ(vmxclient_getServerConnectionHandlerList(&list), 0u);
    EXPECT_EQ(list[0], 0u);
    vmxclient_freeMemory(list);

    uint64 a = 0, b = 0, c = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &a), 0u);
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &b), 0u);
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(vmxclient_destroyServerConnectionHandler(a), 0u);
    EXPECT_EQ(vmxclient_destroyServerConnectionHandler(a), 0x0707u);
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &c), 0u);
    EXPECT_EQ(c, 3u);
    ASSERT_EQ(vmxclient_getServerConnectionHandlerList(&list), 0u);
    EXPECT_EQ(list[0], 2u);
    EXPECT_EQ(list[1], 3u);
    EXPECT_EQ(list[2], 0u);
    vmxclient_freeMemory(list);

    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    EXPECT_EQ(smile, nullptr);
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &a), 0u);
    EXPECT_EQ(a, 1u);
}

TEST_F(LibraryTest, FailedSpawnUsesUpItsIdAndEntersNothing) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    // Hold a UDP port so the handler cannot bind it.
    const int blocker = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(blocker, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(blocker, reinterpret_cast<sockaddr*>(&address), &length);
    const unsigned int busyPort = ntohs(address.sin_port);

    uint64 id = 77;
    EXPECT_EQ(vmxclient_spawnNewServerConnectionHandler(busyPort, &id), 0x0101u);
    EXPECT_EQ(id, 77u);
    close(blocker);
    // A port that cannot exist is refused before an id is taken.
    EXPECT_EQ(vmxclient_spawnNewServerConnectionHandler(70000, &id), 0x0602u);
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(smile->getServerConnectionHandlerIDs(), std::vector<uint64_t>{2});
}

// A second entry under a taken id is a fault of the library itself: the
// assertion names the spawn's check and carries the new id as handler id.
TEST_F(LibraryTest, ASecondHandlerUnderOneIdIsAnAssertion) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 id = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    uint32_t error = 0;
    ClientLibPrivate::HandlerPtr handler = smile->getServerConnectionHandler(id, error);
    ASSERT_TRUE(handler);
    int criticals = 0;
    setLogCriticalHandlerForTesting([&] { ++criticals; });
    takeLines();
    {
        LogUser observer(&captureLine);
        smile->insertServerConnectionHandler(id, handler);
    }
    setLogCriticalHandlerForTesting({});
    EXPECT_EQ(criticals, 1);
    const std::vector<Line> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel_CRITICAL);
    EXPECT_EQ(lines[0].channel, "ClientLib");
    EXPECT_EQ(lines[0].id, id);
    const std::string head =
        "Assertion \"smile->m_ServerConnectionHandlerMap.find(scHandlerID) == "
        "smile->m_ServerConnectionHandlerMap.end()\" failed at client/clientlib/clientlib:240; ";
    EXPECT_EQ(lines[0].message.rfind(head, 0), 0u) << lines[0].message;
    EXPECT_EQ(smile->getServerConnectionHandlerIDs(), std::vector<uint64_t>{id});
}

// ---- log sinks

TEST_F(LibraryTest, LogFileLiesInTheGivenFolderUnderItsDatedNameWithTheBannerFirst) {
    const std::string folder = makeTempDir() + "/logs";
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, LogType_FILE, folder.c_str(), "./"), 0u);
    vmxclient_logMessage("second line", LogLevel_INFO, "Test", 0);
    const std::string path = smile->getLogFilePath();
    ASSERT_EQ(vmxclient_destroyClientLib(), 0u);

    const auto names = filesIn(folder);
    ASSERT_EQ(names.size(), 1u) << "the folder is created and holds one file";
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(vmxclient_\d{4}-\d\d-\d\d__\d\d_\d\d_\d\d\.\d{6}\.log)")))
        << names[0];
    EXPECT_EQ(path, folder + "/" + names[0]);
    const std::string first = firstLineOf(path);
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\|INFO    \|              \|   \| Vocamesh 3 Client .+)")))
        << first;
}

TEST_F(LibraryTest, LogFileWithoutAFolderGoesToLogsBelowTheCurrentDirectory) {
    const std::string dir = makeTempDir();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, LogType_FILE, nullptr, "./"), 0u);
    const std::string path = smile->getLogFilePath();
    vmxclient_destroyClientLib();
    EXPECT_EQ(chdir(previous), 0);
    EXPECT_EQ(path.rfind("logs/vmxclient_", 0), 0u) << path;
    EXPECT_EQ(filesIn(dir + "/logs").size(), 1u);
}

// The folder is used as given and the separator always follows it, also
// after one the folder ends in; an empty folder puts the file into the
// current directory (not at the root of the file system).
TEST_F(LibraryTest, LogFilePathIsTheFolderAsGivenThenOneSeparator) {
    const std::string dir = makeTempDir();
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct Row {
        const char* folder;
        const char* pathStart;
        const char* createdFolder;
    };
    const Row rows[] = {{"plain", "plain/vmxclient_", "plain"},
                        {"trailing/", "trailing//vmxclient_", "trailing"},
                        {"", "vmxclient_", "."}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("folder \"") + row.folder + "\"");
        ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, LogType_FILE, row.folder, "./"), 0u);
        const std::string path = smile->getLogFilePath();
        vmxclient_destroyClientLib();
        EXPECT_EQ(path.rfind(row.pathStart, 0), 0u) << path;
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(vmxclient_\d{4}-\d\d-\d\d__\d\d_\d\d_\d\d\.\d{6}\.log)")))
            << name;
        const auto names = filesIn(dir + "/" + row.createdFolder);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "the file was written";
    }
    EXPECT_EQ(chdir(previous), 0);
}

TEST_F(LibraryTest, LogFileNameFromTheDateTime) {
    EXPECT_EQ(ClientLibPrivate::logFileNameForDateTime("2013-05-04 17:03:22.123456"),
              "vmxclient_2013-05-04__17_03_22.123456.log");
}

TEST_F(LibraryTest, UserLoggingWithoutItsCallbackWarnsAndWithItDelivers) {
    takeLines();
    LogUser observer(&captureLine);
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, LogType_USERLOGGING, nullptr, "./"), 0u);
    bool warned = false;
    for (const auto& line : takeLines()) {
        if (line.message ==
            "User-Logging enabled but onUserLoggingMessageEvent callback is NULL. No User-Logging will take place") {
            warned = line.level == LogLevel_WARNING;
        }
    }
    EXPECT_TRUE(warned);
    vmxclient_destroyClientLib();

    // The library's own threads log too, so the sink is called from more
    // than one thread.
    static std::mutex deliveredLock;
    static std::vector<std::string> delivered;
    delivered.clear();
    EventCallbackTable events{};
    events.onUserLoggingMessageEvent = [](const char* message, int, const char*, uint64, const char*, const char*) {
        std::lock_guard<std::mutex> guard(deliveredLock);
        delivered.push_back(message);
    };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, LogType_USERLOGGING, nullptr, "./"), 0u);
    vmxclient_logMessage("to the caller", LogLevel_INFO, "Test", 0);
    vmxclient_destroyClientLib();
    std::lock_guard<std::mutex> guard(deliveredLock);
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.front().rfind("Vocamesh 3 Client ", 0), 0u);
    EXPECT_EQ(delivered.back(), "to the caller");
}

TEST_F(LibraryTest, EveryLibraryObjectAnnouncesHardwareAes) {
    // The process registered its cipher in SetUp; each object still says
    // which one it works with.
    const bool hardware = hasHardwareAes() && !isSoftwareAesForced();
    LogUser observer(&captureLine);
    for (int object = 0; object < 2; ++object) {
        takeLines();
        ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, LogType_USERLOGGING, nullptr, "./"), 0u);
        int announced = 0;
        for (const auto& line : takeLines()) {
            if (line.message == "Using hardware aes" && line.level == LogLevel_INFO) ++announced;
        }
        EXPECT_EQ(announced, hardware ? 1 : 0) << "library object " << object;
        vmxclient_destroyClientLib();
    }
}

// ---- identities

TEST_F(LibraryTest, IdentityTextRoundTripsAlsoWhenScramblingMakesZeroBytes) {
    struct KeyCase {
        const char* what;
        std::string keyText;
    };
    const std::string scramble =
        "5d3f8a1c9e7b2d4f6a0c8e1b3d5f7a9c2e4b6d8f0a1c3e5b7d9f2a4c6e8b0d1f"
        "3a5c7e9b1d2f4a6c8e0b3d5f7a9c1e2b4d6f8a0c3e5b7d9f1a2c4e6b8d0f3a5c";
    std::string zeroAt25(150, 'Q');
    zeroAt25[25] = scramble[25];  // this byte becomes 0 when scrambled
    std::string zeroAt5(120, 'R');
    zeroAt5[5] = scramble[5];
    const std::vector<KeyCase> cases = {
        {"a long key text", std::string(300, 'K')},
        {"a zero after byte 20 cuts the digest short", zeroAt25},
        {"a zero inside the digest bytes", zeroAt5},
        {"exactly 100 bytes", std::string(100, 'Z')},
        {"a short key text of 40 bytes", std::string(40, 'S')},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint64_t counter : {uint64_t{0}, uint64_t{8}, UINT64_MAX}) {
            const std::string text = clientlib::buildIdentityText(c.keyText, counter);
            EXPECT_EQ(text.substr(0, text.find('V')), std::to_string(counter));
            uint64_t readCounter = 1;
            std::string readKey;
            ASSERT_TRUE(clientlib::decodeIdentityText(text, readCounter, readKey));
            EXPECT_EQ(readCounter, counter);
            EXPECT_EQ(readKey, c.keyText);
        }
    }
}

// A key text of 30 bytes or fewer never comes from the key manager: it is
// named in the library's assertion line and scrambled all the same.
TEST_F(LibraryTest, AShortKeyTextIsAnAssertionAndStillRoundTrips) {
    int criticals = 0;
    setLogCriticalHandlerForTesting([&] { ++criticals; });
    takeLines();
    std::string text;
    {
        LogUser observer(&captureLine);
        text = clientlib::buildIdentityText(std::string(30, 'S'), 4);
    }
    setLogCriticalHandlerForTesting({});
    EXPECT_EQ(criticals, 1);
    const std::vector<Line> lines = takeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel_CRITICAL);
    EXPECT_EQ(lines[0].channel, "ClientLib");
    EXPECT_EQ(lines[0].id, 0u);
    EXPECT_EQ(lines[0].message.rfind("Assertion \"keyPair.size() > 30\" failed at client/clientlib/clientlib:116; ", 0), 0u)
        << lines[0].message;
    uint64_t counter = 0;
    std::string key;
    ASSERT_TRUE(clientlib::decodeIdentityText(text, counter, key));
    EXPECT_EQ(counter, 4u);
    EXPECT_EQ(key, std::string(30, 'S'));
}

TEST_F(LibraryTest, IdentityFunctionsOnRealKeys) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    unsigned int level = 0;
    ASSERT_EQ(vmxclient_getIdentitySecurityLevel(identity, &level), 0u);
    EXPECT_GE(level, 8u);

    auto parsed = clientlib::parseIdentityText(identity);
    ASSERT_TRUE(parsed);
    EXPECT_GT(parsed->keyText.size(), 100u);

    // Asking for a level it has keeps the counter; a higher one moves it on.
    char* same = nullptr;
    ASSERT_EQ(vmxclient_improveIdentitySecurityLevel(identity, level, &same), 0u);
    if (parsed->counter != 0) {
        EXPECT_STREQ(same, identity);
    }
    char* better = nullptr;
    ASSERT_EQ(vmxclient_improveIdentitySecurityLevel(identity, level + 2, &better), 0u);
    unsigned int betterLevel = 0;
    ASSERT_EQ(vmxclient_getIdentitySecurityLevel(better, &betterLevel), 0u);
    EXPECT_GE(betterLevel, level + 2);
    auto improved = clientlib::parseIdentityText(better);
    ASSERT_TRUE(improved);
    EXPECT_EQ(improved->keyText, parsed->keyText);

    // The unique identifier is the digest of the public key, with or
    // without a library.
    char* uid = nullptr;
    ASSERT_EQ(vmxclient_identityStringToUniqueIdentifier(identity, &uid), 0u);
    EXPECT_EQ(std::string(uid), sha1Base64(parsed->key->getPublicKey()));
    EXPECT_EQ(std::strlen(uid), 28u);
    vmxclient_destroyClientLib();
    char* uidWithout = nullptr;
    ASSERT_EQ(vmxclient_identityStringToUniqueIdentifier(identity, &uidWithout), 0u);
    EXPECT_STREQ(uidWithout, uid);

    // A counter part with letters after its digits is read as those digits.
    const std::string keyPart = std::string(identity).substr(std::string(identity).find('V'));
    const std::string trailing = "12abc" + keyPart;
    uint64_t counter = 0;
    std::string key;
    ASSERT_TRUE(clientlib::decodeIdentityText(trailing, counter, key));
    EXPECT_EQ(counter, 12u);

    for (char* p : {identity, same, better, uid, uidWithout}) vmxclient_freeMemory(p);
}

TEST_F(LibraryTest, MalformedIdentityTextsAreRefusedWithOutputsUntouched) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    const std::string validKey = clientlib::buildIdentityText(std::string(200, 'K'), 3);
    const std::vector<std::string> texts = {
        "no separator at all",
        "V" + validKey.substr(validKey.find('V') + 1),
        "abcV" + validKey.substr(validKey.find('V') + 1),
        "5V!!!not base64!!!",
        "5V",
        validKey,  // decodes, but is no key
        // more than the decode buffer holds
        "5V" + std::string(4000, 'Q'),
        // a counter beyond 64 bits
        "99999999999999999999999" + validKey.substr(validKey.find('V')),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        unsigned int level = 4242;
        EXPECT_EQ(vmxclient_getIdentitySecurityLevel(text.c_str(), &level), 0x0207u);
        EXPECT_EQ(level, 4242u);
        char* out = reinterpret_cast<char*>(0x1);
        EXPECT_EQ(vmxclient_improveIdentitySecurityLevel(text.c_str(), 8, &out), 0x0207u);
        EXPECT_EQ(vmxclient_identityStringToUniqueIdentifier(text.c_str(), &out), 0x0207u);
        EXPECT_EQ(out, reinterpret_cast<char*>(0x1));
    }
}

TEST_F(LibraryTest, ConnectionRefusesAnIdentityBelowLevelEight) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    auto key = KeyManager::createKeyPair(*getThreadPrng());
    uint64_t weak = 1;
    while (getSecurityLevel(key->getPublicKey(), weak) >= 8) ++weak;
    const std::string identity = clientlib::buildIdentityText(key->getIdentityKey(), weak);
    uint64 id = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    EXPECT_EQ(vmxclient_startConnection(id, identity.c_str(), "127.0.0.1", 9987, "n", nullptr, 0, "", "", "hw"), 0x0207u);
    int status = -1;
    ASSERT_EQ(vmxclient_getConnectionStatus(id, &status), 0u);
    EXPECT_EQ(status, STATUS_DISCONNECTED);
    EXPECT_EQ(vmxclient_startConnectionPlugin(id + 1, identity.c_str(), "127.0.0.1", 9987, "n", nullptr, "", ""),
              0x0707u);
}

TEST_F(LibraryTest, DefaultChannelPathsAreJoinedAndEscapedAsAsked) {
    struct PathCase {
        std::vector<const char*> names;
        bool escaped;
        std::string path;
    };
    const std::vector<PathCase> cases = {
        {{"Lobby", "Games", ""}, false, "Lobby/Games"},
        {{"A/B", "C", ""}, false, "A\\/B/C"},
        {{"A/B", "C", ""}, true, "A/B/C"},
        {{"", "ignored", ""}, false, ""},
        {{"with space", ""}, false, "with\\sspace"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(clientlib::joinChannelPath(c.names.data(), c.escaped), c.path);
    }
    EXPECT_EQ(clientlib::joinChannelPath(nullptr, false), "");
}

// ---- property names

TEST_F(LibraryTest, PropertyNamesTurnIntoNumbers) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    struct NameCase {
        unsigned int (*lookUp)(const char*, uint64*);
        const char* name;
        unsigned int code;
        uint64 number;
    };
    const std::vector<NameCase> cases = {
        {vmxclient_getClientPropertyNumberByName, "client_nickname", 0, 1},
        {vmxclient_getClientPropertyNumberByName, "client_badges", 0, 60},
        {vmxclient_getChannelPropertyNumberByName, "channel_name", 0, 0},
        {vmxclient_getChannelPropertyNumberByName, "channel_order", 0, 8},
        {vmxclient_getChannelPropertyNumberByName, "channel_nam", 0x0604, UINT64_MAX},
        {vmxclient_getServerPropertyNumberByName, "virtualserver_name", 0, 1},
        {vmxclient_getServerPropertyNumberByName, "client_nickname", 0x0604, UINT64_MAX},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint64 number = 12345;
        EXPECT_EQ(c.lookUp(c.name, &number), c.code);
        EXPECT_EQ(number, c.number);
    }
}

// ---- calls and teardown racing with handlers

TEST_F(LibraryTest, HandlerDestroyedDuringACallStaysUsableUntilTheCallReturns) {
    // The password hook runs inside the move request, on the caller's
    // thread: destroying the handler there must not pull it from under the
    // request.
    static uint64 victim = 0;
    static unsigned int destroyResult = 0xFFFF;
    EventCallbackTable events{};
    events.onPasswordTransform = [](uint64, const char*, char* out, int size) {
        destroyResult = vmxclient_destroyServerConnectionHandler(victim);
        std::snprintf(out, static_cast<size_t>(size), "hashed");
    };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./"), 0u);
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &victim), 0u);
    std::string sent;
    {
        uint32_t error = 0;
        auto handler = smile->getServerConnectionHandler(victim, error);
        handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
        handler->setOutgoingCommandObserverForTesting(
            [&sent](const std::string& text, bool, bool, bool) { sent = text; });
    }
    EXPECT_EQ(vmxclient_requestClientMove(victim, 7, 1, "pw", nullptr), 0u);
    EXPECT_EQ(destroyResult, 0u);
    EXPECT_EQ(sent, "clientmove cid=1 cpw=hashed clid=7");
    int status = 0;
    EXPECT_EQ(vmxclient_getConnectionStatus(victim, &status), 0x0707u);
}

TEST_F(LibraryTest, LibraryDestroyedWhileHandlersAreConnectingStopsThemFirst) {
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 110000;
    config.puzzleLevel = 20;
    config.autoLogin = false;  // keep the handlers in the middle of their login
    vmx::loopback::LoopbackServer server(config);
    server.start();

    static std::mutex statusLock;
    static std::vector<int> statuses;
    static std::atomic<int> outgoing{0};
    static std::atomic<int> incoming{0};
    statuses.clear();
    outgoing = 0;
    incoming = 0;
    EventCallbackTable events{};
    // The datagram hooks of the first table reach the UDP server.
    events.onOutgoingPacketTransform = [](uint8_t**, uint32_t*) { ++outgoing; };
    events.onIncomingPacketTransform = [](uint8_t**, uint32_t*) { ++incoming; };
    events.onConnectStatusChangeEvent = [](uint64, int status, unsigned int) {
        std::lock_guard<std::mutex> guard(statusLock);
        statuses.push_back(status);
    };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./"), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    for (int i = 0; i < 2; ++i) {
        uint64 id = 0;
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
        ASSERT_EQ(vmxclient_startConnection(id, identity, "127.0.0.1", server.port(), "n", nullptr, 0, "", "", "hw"), 0u);
    }
    vmxclient_freeMemory(identity);
    // Both got as far as their login command: transport threads, timers and
    // resends are all running now.
    auto sentClientInit = [&](size_t session) {
        for (const auto& command : server.commands(session)) {
            if (command.name == "clientinit") return true;
        }
        return false;
    };
    // Bounds are generous: the puzzle of the login is slow under a sanitizer
    // on a loaded machine; the loop ends as soon as both have sent it.
    for (int i = 0; i < 6000 && !(sentClientInit(0) && sentClientInit(1)); ++i) usleep(10000);
    ASSERT_TRUE(sentClientInit(0) && sentClientInit(1));
    EXPECT_GT(outgoing.load(), 0);
    EXPECT_GT(incoming.load(), 0);
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    EXPECT_EQ(smile, nullptr);
    std::lock_guard<std::mutex> guard(statusLock);
    const size_t afterDestroy = statuses.size();
    // Nothing of the library reports after its destruction returned.
    server.stop();
    EXPECT_EQ(statuses.size(), afterDestroy);
}

}  // namespace

namespace {

struct TransferStatus {
    anyID id;
    unsigned int status;
    std::string message;
    uint64 size;
    uint64 handler;
};
std::vector<TransferStatus> g_transferStatuses;

TEST_F(LibraryTest, FileTransferStatusReachesTheCallerUnchangedAndANullSlotIsSkipped) {
    ExtraEventCallbackTable extra{};
    extra.onFileTransferStatusEvent = [](anyID id, unsigned int status, const char* message, uint64 size,
                                         uint64 handler) {
        g_transferStatuses.push_back({id, status, message, size, handler});
    };
    ASSERT_EQ(vmxclient_initClientLib(nullptr, &extra, 0, nullptr, "./"), 0u);
    g_transferStatuses.clear();
    ClientLibPrivate::onFileTransferStatus(smile, 7, 0x0811, "done", 1234, 3, 9, 10);
    ASSERT_EQ(g_transferStatuses.size(), 1u);
    EXPECT_EQ(g_transferStatuses[0].id, 7u);
    EXPECT_EQ(g_transferStatuses[0].status, 0x0811u);
    EXPECT_EQ(g_transferStatuses[0].message, "done");
    EXPECT_EQ(g_transferStatuses[0].size, 1234u);
    EXPECT_EQ(g_transferStatuses[0].handler, 3u);
    ASSERT_NE(smile->fileManager(), nullptr);
    vmxclient_destroyClientLib();

    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    ClientLibPrivate::onFileTransferStatus(smile, 7, 0x0811, "done", 1234, 3, 9, 10);
    EXPECT_EQ(g_transferStatuses.size(), 1u);
}

TEST_F(LibraryTest, PrivateChannelCallbackIsStoredWhereEveryHandlerReadsIt) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 id = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    const PrivateChannelCallbackTable* before = &smile->privateChannelCallbacks();
    PrivateChannelCallbackTable table{};
    table.onPrivateChannelCreatedEvent = [](uint64, uint64, const char*, anyID, const char*, const char*) {};
    ASSERT_EQ(vmxclient_setExtraCallbacks(&table), 0u);
    // Same place (handlers keep its address), new entry.
    EXPECT_EQ(&smile->privateChannelCallbacks(), before);
    EXPECT_EQ(smile->privateChannelCallbacks().onPrivateChannelCreatedEvent, table.onPrivateChannelCreatedEvent);
    EXPECT_EQ(vmxclient_setExtraCallbacks(nullptr), 0x0602u);
}

}  // namespace

namespace {

std::mutex g_establishedLock;
std::map<uint64, int> g_lastStatus;

TEST_F(LibraryTest, LibraryDestroyedWithEstablishedConnectionsStopsEveryThreadFirst) {
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 110000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();

    g_lastStatus.clear();
    EventCallbackTable events{};
    events.onConnectStatusChangeEvent = [](uint64 id, int status, unsigned int) {
        std::lock_guard<std::mutex> guard(g_establishedLock);
        g_lastStatus[id] = status;
    };
    // A callback that reads back through the library while the handler
    // reports, as the interface does.
    events.onClientMoveEvent = [](uint64 id, anyID clientID, uint64, uint64, int, const char*) {
        char* nickname = nullptr;
        if (vmxclient_getClientVariableAsString(id, clientID, 1, &nickname) == 0) vmxclient_freeMemory(nickname);
    };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./"), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    std::vector<uint64> ids;
    for (const char* nickname : {"first", "second"}) {
        uint64 id = 0;
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
        ASSERT_EQ(vmxclient_startConnection(id, identity, "127.0.0.1", server.port(), nickname, nullptr, 0, "", "", "hw"),
                  0u);
        ids.push_back(id);
    }
    vmxclient_freeMemory(identity);
    auto allEstablished = [&] {
        std::lock_guard<std::mutex> guard(g_establishedLock);
        for (uint64 id : ids) {
            auto it = g_lastStatus.find(id);
            if (it == g_lastStatus.end() || it->second != STATUS_CONNECTION_ESTABLISHED) return false;
        }
        return true;
    };
    for (int i = 0; i < 6000 && !allEstablished(); ++i) usleep(10000);
    ASSERT_TRUE(allEstablished());

    // No stopConnection: the library must bring the live connections down
    // itself, before the services their threads use go away.
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    std::map<uint64, int> after;
    {
        std::lock_guard<std::mutex> guard(g_establishedLock);
        after = g_lastStatus;
    }
    // The server keeps sending (pings, the other client's news) to sockets
    // that are gone; nothing reaches the caller any more.
    usleep(200000);
    std::lock_guard<std::mutex> guard(g_establishedLock);
    EXPECT_EQ(g_lastStatus, after);
    server.stop();
}

}  // namespace

namespace {

TEST_F(LibraryTest, StopRequestEndsARunningImprovementWithAValidIdentity) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    unsigned int before = 0;
    ASSERT_EQ(vmxclient_getIdentitySecurityLevel(identity, &before), 0u);

    // Level 60 is out of reach; only the stop request ends the search. A
    // stop that comes before the search has started has no effect, so it is
    // repeated until the search returns.
    std::atomic<bool> done{false};
    char* improved = nullptr;
    unsigned int result = 0xFFFF;
    std::thread search([&] {
        result = vmxclient_improveIdentitySecurityLevel(identity, 60, &improved);
        done = true;
    });
    for (int i = 0; i < 12000 && !done; ++i) {
        vmxclient_stopIdentityImprovement();
        usleep(5000);
    }
    if (!done) {
        // Keep stopping until the thread can be joined, then fail.
        while (!done) vmxclient_stopIdentityImprovement();
        search.join();
        FAIL() << "the search did not stop";
    }
    search.join();
    ASSERT_EQ(result, 0u);
    unsigned int after = 0;
    ASSERT_EQ(vmxclient_getIdentitySecurityLevel(improved, &after), 0u);
    EXPECT_GE(after, before);
    auto original = clientlib::parseIdentityText(identity);
    auto stopped = clientlib::parseIdentityText(improved);
    ASSERT_TRUE(original && stopped);
    EXPECT_EQ(stopped->keyText, original->keyText);
    vmxclient_freeMemory(identity);
    vmxclient_freeMemory(improved);
}

}  // namespace

namespace {

TEST_F(LibraryTest, LogFolderThatCannotBeCreatedIsReportedAndStartUpGoesOn) {
    const std::string dir = makeTempDir();
    const std::string blocker = dir + "/plainfile";
    { std::ofstream(blocker) << "x"; }
    const std::string folder = blocker + "/logs";
    takeLines();
    LogUser observer(&captureLine);
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, LogType_FILE, folder.c_str(), "./"), 0u);
    bool reported = false;
    for (const auto& line : takeLines()) {
        if (line.message == "Failed to create \"" + folder + "\" directory") reported = line.level == LogLevel_ERROR;
    }
    EXPECT_TRUE(reported);
    // The library works all the same.
    uint64 id = 0;
    EXPECT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    // Down before the observer goes: the library's threads may still log.
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

}  // namespace

namespace {

// Spawns from several threads at once get distinct ids from one counter,
// while other threads list, read and destroy the same handlers: the map is
// only ever touched under the library lock and every call keeps its own
// reference.
TEST_F(LibraryTest, ConcurrentSpawnsLookupsAndDestroysKeepIdsDistinct) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    constexpr int kSpawners = 4;
    constexpr int kPerSpawner = 5;
    std::mutex spawnedLock;
    std::vector<uint64> spawned;
    std::atomic<bool> spawning{true};

    std::thread reader([&] {
        while (spawning) {
            uint64* list = nullptr;
            ASSERT_EQ(vmxclient_getServerConnectionHandlerList(&list), 0u);
            for (uint64* p = list; *p != 0; ++p) {
                int status = -1;
                const unsigned int error = vmxclient_getConnectionStatus(*p, &status);
                EXPECT_TRUE(error == 0 || error == 0x0707u) << error;
                if (error == 0) {
                    EXPECT_EQ(status, STATUS_DISCONNECTED);
                }
            }
            vmxclient_freeMemory(list);
        }
    });
    // Destroys every odd id it sees, racing the reader.
    std::thread destroyer([&] {
        while (spawning) {
            uint64* list = nullptr;
            ASSERT_EQ(vmxclient_getServerConnectionHandlerList(&list), 0u);
            for (uint64* p = list; *p != 0; ++p) {
                if (*p % 2 == 1) {
                    const unsigned int error = vmxclient_destroyServerConnectionHandler(*p);
                    EXPECT_TRUE(error == 0 || error == 0x0707u) << error;
                }
            }
            vmxclient_freeMemory(list);
        }
    });
    std::vector<std::thread> spawners;
    for (int t = 0; t < kSpawners; ++t) {
        spawners.emplace_back([&] {
            for (int i = 0; i < kPerSpawner; ++i) {
                uint64 id = 0;
                ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
                std::lock_guard<std::mutex> guard(spawnedLock);
                spawned.push_back(id);
            }
        });
    }
    for (auto& t : spawners) t.join();
    spawning = false;
    reader.join();
    destroyer.join();

    std::sort(spawned.begin(), spawned.end());
    std::vector<uint64> expected;
    for (uint64 id = 1; id <= kSpawners * kPerSpawner; ++id) expected.push_back(id);
    EXPECT_EQ(spawned, expected);
    // Whatever the destroyer did not reach is still there, even ids all.
    for (uint64_t id : smile->getServerConnectionHandlerIDs()) {
        if (id % 2 == 1) {
            EXPECT_EQ(vmxclient_destroyServerConnectionHandler(id), 0u);
        }
    }
    std::vector<uint64_t> evenIds;
    for (uint64 id = 2; id <= kSpawners * kPerSpawner; id += 2) evenIds.push_back(id);
    EXPECT_EQ(smile->getServerConnectionHandlerIDs(), evenIds);
    // The library goes down with the rest still spawned.
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

// A connection's getter answered from a handler that is established and has
// no model yet: client_is_muted needs no client.
unsigned int mutedOf(uint64 id, int* value) {
    return vmxclient_getClientVariableAsInt(id, 1, client_is_muted, value);
}

void establish(uint64 id) {
    uint32_t error = 0;
    auto handler = smile->getServerConnectionHandler(id, error);
    ASSERT_TRUE(handler);
    handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
}

// Lookups remember the entry they found last; a destroyed handler's id must
// answer 0x0707 afterwards however the lookups before it went, and the other
// handlers must still be found.
TEST_F(LibraryTest, DestroyedHandlerIsNotFoundAgainWhicheverHandlerWasLookedUpLast) {
    struct Row {
        const char* name;
        bool lastLookupIsTheVictim;
    };
    for (const Row& row : {Row{"victim looked up last", true}, Row{"other looked up last", false}}) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
        uint64 victim = 0;
        uint64 other = 0;
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &victim), 0u);
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &other), 0u);
        establish(victim);
        establish(other);
        int value = -1;
        ASSERT_EQ(mutedOf(row.lastLookupIsTheVictim ? other : victim, &value), 0u);
        ASSERT_EQ(mutedOf(row.lastLookupIsTheVictim ? victim : other, &value), 0u);
        ASSERT_EQ(vmxclient_destroyServerConnectionHandler(victim), 0u);
        value = -1;
        EXPECT_EQ(mutedOf(victim, &value), 0x0707u);
        EXPECT_EQ(value, -1);
        EXPECT_EQ(mutedOf(other, &value), 0u);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(mutedOf(victim, &value), 0x0707u);
        // A handler spawned afterwards is found under its own id only.
        uint64 next = 0;
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &next), 0u);
        EXPECT_NE(next, victim);
        int status = -1;
        EXPECT_EQ(vmxclient_getConnectionStatus(next, &status), 0u);
        EXPECT_EQ(status, STATUS_DISCONNECTED);
        EXPECT_EQ(mutedOf(victim, &value), 0x0707u);
        EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
        // A new library knows none of the old ids.
        ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
        EXPECT_EQ(mutedOf(other, &value), 0x0707u);
        EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    }
}

// Getters on two handlers race the destruction of one of them: each call
// answers 0 from a live handler or 0x0707 once it is gone, never anything
// from a freed one (the sanitizer builds see a use after free or a race).
TEST_F(LibraryTest, GettersRacingAHandlersDestructionAnswerFromALiveHandlerOr0707) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 keeper = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &keeper), 0u);
    establish(keeper);
    for (int round = 0; round < 20; ++round) {
        uint64 victim = 0;
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &victim), 0u);
        establish(victim);
        std::atomic<int> started{0};
        std::atomic<int> unexpected{0};
        auto reader = [&] {
            started.fetch_add(1);
            // Ends when the destruction is seen; alternating ids moves the
            // remembered entry between the two handlers on every call.
            for (;;) {
                int value = -1;
                const unsigned int victimAnswer = mutedOf(victim, &value);
                if (victimAnswer == 0x0707u) break;
                if (victimAnswer != 0 || value != 0) unexpected.fetch_add(1);
                value = -1;
                if (mutedOf(keeper, &value) != 0 || value != 0) unexpected.fetch_add(1);
            }
            int value = -1;
            if (mutedOf(victim, &value) != 0x0707u || value != -1) unexpected.fetch_add(1);
        };
        std::thread first(reader);
        std::thread second(reader);
        while (started.load() < 2) std::this_thread::yield();
        EXPECT_EQ(vmxclient_destroyServerConnectionHandler(victim), 0u);
        first.join();
        second.join();
        EXPECT_EQ(unexpected.load(), 0) << "round " << round;
    }
    int value = -1;
    EXPECT_EQ(mutedOf(keeper, &value), 0u);
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

std::atomic<uint64> g_selfDestroyTarget{0};
std::atomic<unsigned int> g_selfDestroyResult{0xFFFF};
std::atomic<int> g_selfDestroyCalls{0};

// A connection's own event callback, on its transport thread, destroys the
// connection (the interface closes a tab from an event). The handler must go
// away once that thread has left it, and the library must come down cleanly
// afterwards.
TEST_F(LibraryTest, HandlerDestroyedFromItsOwnCallbackGoesAwayAfterTheCallback) {
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 110000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();

    g_selfDestroyTarget = 0;
    g_selfDestroyResult = 0xFFFF;
    g_selfDestroyCalls = 0;
    EventCallbackTable events{};
    events.onConnectStatusChangeEvent = [](uint64 id, int status, unsigned int) {
        if (status != STATUS_CONNECTION_ESTABLISHED || id != g_selfDestroyTarget) return;
        ++g_selfDestroyCalls;
        g_selfDestroyResult = vmxclient_destroyServerConnectionHandler(id);
        // The handler is gone from the map, but this thread still runs in it.
        int after = -1;
        if (vmxclient_getConnectionStatus(id, &after) != 0x0707u) g_selfDestroyResult = 0xBAD;
    };
    ASSERT_EQ(vmxclient_initClientLib(&events, nullptr, 0, nullptr, "./"), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    uint64 id = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    g_selfDestroyTarget = id;
    ASSERT_EQ(vmxclient_startConnection(id, identity, "127.0.0.1", server.port(), "self", nullptr, 0, "", "", "hw"), 0u);
    vmxclient_freeMemory(identity);

    // Generous: the login includes the puzzle and may be slow on a loaded
    // machine or under a sanitizer.
    for (int i = 0; i < 9000 && g_selfDestroyResult == 0xFFFFu; ++i) usleep(10000);
    ASSERT_EQ(g_selfDestroyResult.load(), 0u);
    EXPECT_EQ(g_selfDestroyCalls.load(), 1);
    int status = -1;
    EXPECT_EQ(vmxclient_getConnectionStatus(id, &status), 0x0707u);
    EXPECT_EQ(vmxclient_destroyServerConnectionHandler(id), 0x0707u);
    EXPECT_TRUE(smile->getServerConnectionHandlerIDs().empty());
    // The library's teardown waits for the handler's deferred end.
    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    server.stop();
}

}  // namespace
