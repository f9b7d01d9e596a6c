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

// Test strings double each backslash for C++: "name=\\/pic.png" is name=\/pic.png on the wire,
// which parsing turns back into /pic.png, the name the file was stored under.
ServerCommand parse(const std::string& text) { return ServerCommand::parse(text); }

// Connects to the transfer port, presents the key and reads to the end.
std::string fetch(uint16_t port, const std::string& key) {
    // Port and address go into the structure in network byte order, hence htons and htonl.
    // INADDR_LOOPBACK itself is a host order constant.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string out;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE would
    // end the whole test program. A failed connect or a key not sent whole leaves the result
    // empty, the same as a download that serves no bytes.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::send(fd, key.data(), key.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(key.size())) {
        char buffer[4096];
        // recv gives 0 once the server has closed its side and -1 on an error, and both end the
        // loop. So the call returns only after the server closes the connection. Content above
        // 4096 bytes arrives over several rounds and is appended.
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
    // The size is counted from the stored content, 5 for "12345", and the name goes out escaped
    // again. The request's return code is not repeated here, unlike in the file list.
    EXPECT_EQ(info->commands[0], "notifyfileinfo cid=20 name=\\/pic.png size=5 datetime=1600000000");
    EXPECT_FALSE(info->refusal.has_value());
    // Another channel, another name, a removed file: not found.
    for (const char* text : {"ftgetfileinfo cid=21 cpw name=\\/pic.png", "ftgetfileinfo cid=20 cpw name=\\/other.png"}) {
        // The reply has two levels: a value means the store answers this command, and a refusal
        // inside it means the answer is an error. A missing file is therefore a reply without
        // commands but with a refusal.
        auto missing = store.handle(parse(text));
        ASSERT_TRUE(missing.has_value());
        EXPECT_TRUE(missing->commands.empty());
        ASSERT_TRUE(missing->refusal.has_value());
        EXPECT_EQ(missing->refusal->id, 0x0803u);
    }
    store.remove(20, "/pic.png");
    EXPECT_TRUE(store.handle(parse("ftgetfileinfo cid=20 cpw name=\\/pic.png"))->refusal.has_value());
    // A command that is not about files gives no reply at all, which a caller can tell apart from
    // a refusal.
    EXPECT_FALSE(store.handle(parse("channellist")).has_value());
}

TEST(ChannelFileStore, DownloadServesTheBytesFromTheSeekPosition) {
    ChannelFileStore store;
    const std::string content = "0123456789abcdef";
    store.put(20, "/pic.png", content, 7);
    auto start = store.handle(parse("ftinitdownload clientftfid=3 name=\\/pic.png cid=20 cpw seekpos=4"));
    ASSERT_TRUE(start.has_value());
    ASSERT_EQ(start->commands.size(), 1u);
    // This is a copy taken at this moment. The transfer id and the key are chosen by the store, so
    // the expected text below is built from this record instead of fixed values.
    const auto downloads = store.downloads();
    ASSERT_EQ(downloads.size(), 1u);
    const ChannelFileStore::Download d = downloads.front();
    EXPECT_EQ(d.clientTransferId, 3);
    // The size told is that of the whole file, 16, although seekpos=4 leaves 12 bytes to send.
    EXPECT_EQ(start->commands[0], "notifystartdownload clientftfid=3 serverftfid=" +
                                      std::to_string(d.serverTransferId) + " ftkey=" + d.key +
                                      " port=" + std::to_string(store.endpoint().port()) + " size=16");
    // Skipping 4 of the 16 bytes leaves "456789abcdef". The key alone selects the transfer on the
    // port, as fetch sends nothing else.
    EXPECT_EQ(fetch(store.endpoint().port(), d.key), content.substr(4));

    // ftstop ends it as the server does; an unknown transfer is refused.
    auto stop = store.handle(parse("ftstop serverftfid=" + std::to_string(d.serverTransferId) +
                                   " clientftfid=3 delete=1"));
    ASSERT_TRUE(stop.has_value());
    ASSERT_EQ(stop->commands.size(), 1u);
    EXPECT_EQ(stop->commands[0], "notifystatusfiletransfer clientftfid=3 status=2066 msg=canceled size=16");
    // A stopped transfer stays in the list with its flag set, so the record is read afresh from
    // the store; the copy made earlier would not show the change.
    EXPECT_TRUE(store.downloads().front().stopped);
    auto again = store.handle(parse("ftstop serverftfid=" + std::to_string(d.serverTransferId) +
                                    " clientftfid=3 delete=1"));
    ASSERT_TRUE(again->refusal.has_value());
    // The same request that succeeded a moment ago is refused now, because a transfer that was
    // already stopped counts as unknown.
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
    // This file is in channel 0 too but is no icon, so it must stay out of the /icons listing
    // below.
    store.put(0, "/readme", "x", 7);
    auto listed = store.handle(parse("ftgetfilelist cid=0 cpw path=\\/icons return_code=1:b"));
    ASSERT_TRUE(listed.has_value());
    EXPECT_FALSE(listed->refusal.has_value());
    // One command carries the icon's record and one closes the list. A listed /readme would show
    // either as a further command or as a second record in the first.
    ASSERT_EQ(listed->commands.size(), 2u);
    // The icon is stored as /icon_1234 at the top of channel 0, yet appears under the path /icons
    // with its leading slash removed. type=1 marks a file; a folder is listed with type=0. The
    // return code is repeated here but not in the closing command.
    EXPECT_EQ(listed->commands[0],
              "notifyfilelist cid=0 path=\\/icons return_code=1:b name=icon_1234 size=3 datetime=7 type=1 incompletesize=0");
    EXPECT_EQ(listed->commands[1], "notifyfilelistfinished cid=0 path=\\/icons");
    // Downloaded and deleted under its own name.
    auto start = store.handle(parse("ftinitdownload clientftfid=1 name=\\/icon_1234 cid=0 cpw seekpos=0"));
    ASSERT_TRUE(start.has_value());
    EXPECT_FALSE(start->refusal.has_value());
    // The reply is not looked at; the deletion is judged by its effect on the store.
    store.handle(parse("ftdeletefile cid=0 cpw name=\\/icon_1234 return_code=1:c"));
    EXPECT_FALSE(store.hasFile(0, "/icon_1234"));
}

// Base64 of 00 1A FF and seventeen 00 bytes, and its 40 stored letters.
const std::string kUidA = "ABr/AAAAAAAAAAAAAAAAAAAAAAA=";
// Each half byte becomes one letter, from 'a' for 0 to 'p' for 15: 00 gives "aa", 1A gives "bk"
// and FF gives "pp". The seventeen zero bytes add 34 times 'a', which makes 6 + 34 = 40 letters
// for 20 bytes.
const std::string kNameA = "/avatar_aabkpp" + std::string(34, 'a');
// Another client: twenty 0x11 bytes ("bb" each).
const std::string kUidB = "ERERERERERERERERERERERERERE=";
const std::string kNameB = "/avatar_" + std::string(40, 'b');

TEST(ChannelFileStoreAvatars, StoredNamesComeFromTheUniqueIdentifier) {
    EXPECT_EQ(ChannelFileStore::avatarName(kUidA), kNameA);
    EXPECT_EQ(ChannelFileStore::avatarName(kUidB), kNameB);
    // 19 and 21 bytes, and no identifier at all, have no name.
    EXPECT_EQ(ChannelFileStore::avatarName("AAAAAAAAAAAAAAAAAAAAAAAAAA=="), "");
    // A valid identifier, this one and the 19 byte one are equally long as base64 text, 28
    // characters with padding. The decoded byte count has to decide, not the length of the text.
    EXPECT_EQ(ChannelFileStore::avatarName("AAAAAAAAAAAAAAAAAAAAAAAAAAAA"), "");
    EXPECT_EQ(ChannelFileStore::avatarName(""), "");
}

// An upload named /avatar in channel 0 is stored under a name made from the sender's identifier,
// which handle takes as its second argument. The tests for the other cases change one of these
// three conditions at a time.
TEST(ChannelFileStoreAvatars, UploadOfAvatarIsKeptUnderTheSendersName) {
    ChannelFileStore store;
    auto start = store.handle(parse("ftinitupload clientftfid=5 name=\\/avatar cid=0 cpw size=3 overwrite=1 resume=0"), kUidA);
    ASSERT_TRUE(start.has_value());
    ASSERT_EQ(start->commands.size(), 1u);
    // rfind with start position 0 tests for a prefix. The rest of the command holds values the
    // store chooses.
    EXPECT_EQ(start->commands[0].rfind("notifystartupload clientftfid=5 ", 0), 0u) << start->commands[0];
    const auto uploads = store.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].cid, 0u);
    EXPECT_EQ(uploads[0].name, kNameA);
    // "ftstop" of the running upload ends it.
    auto stop = store.handle(parse("ftstop serverftfid=" + std::to_string(uploads[0].serverTransferId) + " delete=1"), kUidA);
    ASSERT_TRUE(stop.has_value());
    EXPECT_FALSE(stop->refusal.has_value());
    // The list is asked for again because the copy above was taken before the stop.
    EXPECT_TRUE(store.uploads()[0].stopped);
    // A sender without a convertible identifier is refused.
    auto refused = store.handle(parse("ftinitupload clientftfid=6 name=\\/avatar cid=0 cpw size=3 overwrite=1 resume=0"), "");
    ASSERT_TRUE(refused.has_value() && refused->refusal.has_value());
    EXPECT_EQ(refused->refusal->id, 0x0806u);
    // Other names and channels are ordinary uploads.
    store.handle(parse("ftinitupload clientftfid=7 name=\\/avatar cid=3 cpw size=3 overwrite=1 resume=0"), kUidA);
    // The newest upload is last in the list. Sender and name are as in the first request, so
    // channel 3 alone makes the difference and the name is kept.
    EXPECT_EQ(store.uploads().back().name, "/avatar");
}

TEST(ChannelFileStoreAvatars, DeletionOfTheOwnAndAnotherClientsAvatar) {
    struct Row {
        const char* name;
        std::string sender;
        // "/avatar_" with nothing after it means the sender's own avatar; with a base64 identifier
        // after it, the avatar of that client.
        std::string deleted;  // the name sent
        // The error the store is told to answer deletions with; 0 leaves it to its normal
        // behaviour.
        uint32_t knob;
        uint32_t refusal;     // 0: ok
        bool aGone, bGone;
    };
    const std::vector<Row> rows = {
        {"own", kUidA, "/avatar_", 0, 0, true, false},
        {"another's by identifier", kUidA, "/avatar_" + kUidB, 0, 0, false, true},
        {"missing", kUidA, "/avatar_" + std::string("ERERERERERERERERERERERERERE="), 0, 0x0806, false, false},
        {"invalid file path switched on", kUidA, "/avatar_", 0x0806, 0x0806, false, false},
        {"input/output error switched on", kUidA, "/avatar_", 0x0804, 0x0804, false, false},
        {"no permission switched on", kUidB, "/avatar_" + kUidA, 0x0A08, 0x0A08, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelFileStore store;
        store.put(0, kNameA, "a-bytes", 0);
        // In the "missing" row the second client has no avatar stored, so deleting it by
        // identifier is refused with 0x0806.
        if (std::string(row.name) != "missing") store.put(0, kNameB, "b-bytes", 0);
        ChannelFileStore::AvatarKnobs knobs;
        // With an error switched on, the reply carries that code and both files stay, even where
        // the deletion would have succeeded.
        knobs.deleteError = row.knob;
        store.setAvatarKnobs(knobs);
        CommandText t("ftdeletefile");
        t.add("cid", 0LL).add("cpw", "").add("name", row.deleted).add("return_code", "1:9");
        auto reply = store.handle(parse(t.str()), row.sender);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->refusal ? reply->refusal->id : 0u, row.refusal);
        EXPECT_EQ(!store.hasFile(0, kNameA), row.aGone);
        // The second file was not stored in this row, so its absence would wrongly read as a
        // deletion.
        if (std::string(row.name) != "missing") {
            EXPECT_EQ(!store.hasFile(0, kNameB), row.bGone);
        }
    }
}

TEST(ChannelFileStoreAvatars, DownloadKnobs) {
    const std::string content = "avatar-bytes";
    struct Row {
        const char* name;
        ChannelFileStore::AvatarKnobs knobs;
        std::string served;
        bool reset;
    };
    ChannelFileStore::AvatarKnobs wrong;
    wrong.wrongDigest = true;
    ChannelFileStore::AvatarKnobs empty;
    empty.empty = true;
    ChannelFileStore::AvatarKnobs reset;
    // A countdown, not a switch: with 1 the first download is reset and the second is served as
    // usual.
    reset.resetsLeft = 1;
    std::string changed = content;
    // Flipping bits in the first byte, 'a' (0x61) to ';' (0x3B), keeps the length at 12. The size
    // told still fits and only the content differs.
    changed[0] = static_cast<char>(changed[0] ^ 0x5A);
    const std::vector<Row> rows = {
        {"as stored", {}, content, false},
        {"other digest", wrong, changed, false},
        {"empty", empty, "", false},
        {"reset after the start", reset, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelFileStore store;
        store.put(0, kNameA, content, 0);
        store.setAvatarKnobs(row.knobs);
        CommandText t("ftinitdownload");
        t.add("clientftfid", 4LL).add("name", kNameA).add("cid", 0LL).add("cpw", "").add("seekpos", 0LL);
        auto start = store.handle(parse(t.str()), kUidB);
        ASSERT_TRUE(start.has_value());
        ASSERT_FALSE(start->refusal.has_value());
        // A reset download is still answered with a normal start, followed at once by the status
        // that ends it.
        ASSERT_EQ(start->commands.size(), row.reset ? 2u : 1u);
        // In the reset row the start tells the full size of 12 although nothing is served, so the
        // size comes from the content there. In the "empty" row the size told is 0.
        EXPECT_NE(start->commands[0].find(" size=" + std::to_string(row.reset ? content.size() : row.served.size())),
                  std::string::npos)
            << start->commands[0];
        if (row.reset) {
            EXPECT_EQ(start->commands[1].rfind("notifystatusfiletransfer clientftfid=4 status=2070 ", 0), 0u)
                << start->commands[1];
            // Only the first download is reset: the next one is served.
            auto again = store.handle(parse(t.str()), kUidB);
            ASSERT_EQ(again->commands.size(), 1u);
            EXPECT_EQ(fetch(store.endpoint().port(), store.downloads().back().key), content);
        } else {
            EXPECT_EQ(fetch(store.endpoint().port(), store.downloads().back().key), row.served);
        }
    }
}

TEST(ChannelFileStore, MadeFoldersAreListedWithTheirTime) {
    ChannelFileStore store;
    // The clock has to be replaced before the folder is made, since the folder's time is taken
    // from it.
    store.clock = [] { return uint64_t(1700000123); };
    auto made = store.handle(parse("ftcreatedir cid=5 cpw dirname=\\/new"));
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(made->refusal.has_value());
    auto listed = store.handle(parse("ftgetfilelist cid=5 cpw path=\\/"));
    ASSERT_TRUE(listed.has_value() && !listed->commands.empty());
    EXPECT_NE(listed->commands[0].find("name=new size=0 datetime=1700000123 type=0"), std::string::npos)
        << listed->commands[0];
}

}  // namespace
}  // namespace vmx::loopback
