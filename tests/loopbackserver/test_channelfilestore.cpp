// The loopback server's channel file store: its answers as command text and
// the bytes its downloads serve on the transfer port.
#include "channelfilestore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vmx::loopback {
namespace {

ServerCommand parse(const std::string& text) { return ServerCommand::parse(text); }

// Connects to the transfer port, presents the key and reads to the end.
std::string fetch(uint16_t port, const std::string& key) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, key.data(), key.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(key.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

TEST(ChannelFileStore, FileInfoOfStoredAndMissingFiles) {
    ChannelFileStore store;
    store.put(20, "/pic.png", "12345", 1600000000);
    auto info = store.handle(parse("ftgetfileinfo cid=20 cpw name=\\/pic.png return_code=1:x"));
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->commands.size(), 1u);
    EXPECT_EQ(info->commands[0], "notifyfileinfo cid=20 name=\\/pic.png size=5 datetime=1600000000");
    EXPECT_FALSE(info->refusal.has_value());
    // Another channel, another name, a removed file: not found.
    for (const char* text : {"ftgetfileinfo cid=21 cpw name=\\/pic.png", "ftgetfileinfo cid=20 cpw name=\\/other.png"}) {
        auto missing = store.handle(parse(text));
        ASSERT_TRUE(missing.has_value());
        EXPECT_TRUE(missing->commands.empty());
        ASSERT_TRUE(missing->refusal.has_value());
        EXPECT_EQ(missing->refusal->id, 0x0803u);
    }
    store.remove(20, "/pic.png");
    EXPECT_TRUE(store.handle(parse("ftgetfileinfo cid=20 cpw name=\\/pic.png"))->refusal.has_value());
    EXPECT_FALSE(store.handle(parse("channellist")).has_value());
}

TEST(ChannelFileStore, DownloadServesTheBytesFromTheSeekPosition) {
    ChannelFileStore store;
    const std::string content = "0123456789abcdef";
    store.put(20, "/pic.png", content, 7);
    auto start = store.handle(parse("ftinitdownload clientftfid=3 name=\\/pic.png cid=20 cpw seekpos=4"));
    ASSERT_TRUE(start.has_value());
    ASSERT_EQ(start->commands.size(), 1u);
    const auto downloads = store.downloads();
    ASSERT_EQ(downloads.size(), 1u);
    const ChannelFileStore::Download d = downloads.front();
    EXPECT_EQ(d.clientTransferId, 3);
    EXPECT_EQ(start->commands[0], "notifystartdownload clientftfid=3 serverftfid=" +
                                      std::to_string(d.serverTransferId) + " ftkey=" + d.key +
                                      " port=" + std::to_string(store.endpoint().port()) + " size=16");
    EXPECT_EQ(fetch(store.endpoint().port(), d.key), content.substr(4));

    // ftstop ends it as the server does; an unknown transfer is refused.
    auto stop = store.handle(parse("ftstop serverftfid=" + std::to_string(d.serverTransferId) +
                                   " clientftfid=3 delete=1"));
    ASSERT_TRUE(stop.has_value());
    ASSERT_EQ(stop->commands.size(), 1u);
    EXPECT_EQ(stop->commands[0], "notifystatusfiletransfer clientftfid=3 status=2066 msg=canceled size=16");
    EXPECT_TRUE(store.downloads().front().stopped);
    auto again = store.handle(parse("ftstop serverftfid=" + std::to_string(d.serverTransferId) +
                                    " clientftfid=3 delete=1"));
    ASSERT_TRUE(again->refusal.has_value());
    EXPECT_EQ(again->refusal->id, 0x0805u);
    EXPECT_EQ(store.handle(parse("ftinitdownload clientftfid=4 name=\\/none cid=20 cpw seekpos=0"))->refusal->id,
              0x0803u);
}

TEST(ChannelFileStore, ChannelZeroIsTheIconStore) {
    ChannelFileStore store;
    // Empty: the server's empty result.
    auto empty = store.handle(parse("ftgetfilelist cid=0 cpw path=\\/icons return_code=1:a"));
    ASSERT_TRUE(empty.has_value() && empty->refusal.has_value());
    EXPECT_EQ(empty->refusal->id, 0x0501u);
    store.put(0, "/icon_1234", "png", 7);
    store.put(0, "/readme", "x", 7);
    auto listed = store.handle(parse("ftgetfilelist cid=0 cpw path=\\/icons return_code=1:b"));
    ASSERT_TRUE(listed.has_value());
    EXPECT_FALSE(listed->refusal.has_value());
    ASSERT_EQ(listed->commands.size(), 2u);
    EXPECT_EQ(listed->commands[0],
              "notifyfilelist cid=0 path=\\/icons return_code=1:b name=icon_1234 size=3 datetime=7 type=1 incompletesize=0");
    EXPECT_EQ(listed->commands[1], "notifyfilelistfinished cid=0 path=\\/icons");
    // Downloaded and deleted under its own name.
    auto start = store.handle(parse("ftinitdownload clientftfid=1 name=\\/icon_1234 cid=0 cpw seekpos=0"));
    ASSERT_TRUE(start.has_value());
    EXPECT_FALSE(start->refusal.has_value());
    store.handle(parse("ftdeletefile cid=0 cpw name=\\/icon_1234 return_code=1:c"));
    EXPECT_FALSE(store.hasFile(0, "/icon_1234"));
}

}  // namespace
}  // namespace vmx::loopback
