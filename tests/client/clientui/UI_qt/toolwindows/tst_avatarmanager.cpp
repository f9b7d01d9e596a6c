// The avatar service of a server tab against a recording connection: the
// file names made from unique identifiers (through the library's own
// conversion), one download per server, the digest check, the refetch of
// reset downloads, the upload's scaling, size limit and private copies, and
// the removals on the server with their answers.
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <utility>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_properties.h>

#include "bridge/errorcallbacklist.h"
#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "logrecorder.h"
#include "toolwindows/avatarmanager.h"
#include "toolwindowstestsupport.h"

namespace {

// Lower-case hex, 32 characters long. It is compared as text with the announced flags, so the case
// of the digits matters.
QByteArray md5Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// A file that can't be opened gives the same empty array as an empty file, so a digest made from
// the result can't tell the two apart.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY leaves only this function when the file can't be opened: the failure is recorded, but
// the caller runs on. The parent folder must exist already.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The picture has a single colour, so even 600 by 400 pixels stay small as PNG. `format` is the
// name of a Qt image writer and is independent of the file name the bytes get later.
QByteArray imageBytes(int w, int h, const char* format) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF of one colour: LZW codes of 3 bits, a clear code before every
// two pixels so the code width never grows (Qt writes no GIF).
QByteArray gifBytes(int w, int h) {
    QByteArray out("GIF89a");
    // The format stores numbers with the low byte first: 400 is 0x0190 and goes out as 90 01.
    auto u16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    u16(w);
    u16(h);
    // The top bit says that a global table follows. The low three bits hold n for 2^(n+1) entries,
    // so 0 means two.
    out.append(char(0x80));  // global table of 2 colours
    out.append(char(0));
    out.append(char(0));
    // Two entries of three bytes, the size promised by the flag byte above. Each pixel below uses
    // entry 0.
    out.append(QByteArray::fromHex("c8285a000000"));
    out.append(char(0x2C));
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.append(char(0));
    // With a minimum of 2, codes 0 to 3 are colours, 4 clears the table and 5 ends the data, so
    // codes start at 3 bits. The first free table entry is 6. After a clear the first pixel adds
    // no entry and the second adds one, and the next clear comes before the table could fill 3
    // bits.
    out.append(char(2));  // minimum code size
    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    // Packs codes from the lowest bit upwards. The group 4, 0, 0 makes 9 bits: the byte 0x04 goes
    // out and one zero bit waits for the next code. At most 7 bits wait between calls, so the
    // accumulator never holds more than 10.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const int pixels = w * h;
    for (int i = 0; i < pixels; i += 2) {
        put(4);
        put(0);
        // With an odd number of pixels the last group holds one pixel only, otherwise the picture
        // would get one pixel too many.
        if (i + 1 < pixels) put(0);
    }
    put(5);
    // The end code rarely finishes on a byte boundary, so the rest goes out as one last byte
    // filled up with zero bits.
    if (bits > 0) data.append(char(acc & 0xFF));
    // A block's length is a single byte, hence pieces of at most 255. For 400 by 100 pixels there
    // are 20000 groups of 9 bits and the end code, 180003 bits or 22501 bytes: 88 full blocks and
    // one of 61.
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    // A block of length 0 ends the image data, and the byte after it ends the file.
    out.append(char(0));
    out.append(char(0x3B));
    return out;
}

// A PNG that claims 20000 by 20000 pixels: signature, IHDR and IEND.
QByteArray hugePngHeader() {
    // The CRC-32 that PNG uses, worked out bit by bit with the reflected polynomial. It must be
    // right, or a reader could reject the file for a bad checksum before it looks at the claimed
    // size.
    auto crc32 = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (const char ch : data) {
            c ^= static_cast<quint8>(ch);
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    // The length counts the data alone, while the checksum covers type and data. An IHDR with 13
    // bytes of data therefore takes 4 + 4 + 13 + 4 = 25 bytes.
    auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
        out += type + data;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(crc32(type + data), crc.data());
        return out + crc;
    };
    // Width and height are big-endian at offsets 0 and 4. The bytes left at zero choose the
    // standard compression and filter and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(20000, ihdr.data());
    qToBigEndian<quint32>(20000, ihdr.data() + 4);
    ihdr[8] = 8;  // bit depth
    ihdr[9] = 6;  // RGBA
    // 8 + 25 + 12 = 45 bytes in all, which claim 400 million pixels. At 4 bytes a pixel a decoder
    // that believed them would need 1.6 GB.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", {});
}

// Base64 identifier of `bytes`.
QString uidOf(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

// What a server tab and the library would answer, recorded.
class FakeConnection : public AvatarManager::Connection {
public:
    // `flag` is the hex digest of the avatar the client announces. An empty one means that the
    // client has no avatar.
    struct Client {
        QString uid;
        QString flag;
    };
    // `name` has no leading slash, unlike the name passed to requestFile. `sizeError` comes back
    // together with `size`, so a test can make the size query fail for a transfer that is known.
    struct Transfer {
        QString folder;
        QString name;
        quint64 size = 0;
        unsigned int sizeError = 0;
    };
    // Tells the tabs apart. Two connections may have different handlers and still the same
    // serverUID, which is how a test models two tabs on one server.
    uint64 handler = 1;
    anyID own = 1;
    QString serverUID = QStringLiteral("server-one");
    QString cache;
    QHash<anyID, Client> clients;
    QHash<anyID, Transfer> transfers;  // the library's view of each transfer
    // Downloads and uploads draw from this one counter. The first transfer of a test is therefore
    // 10 and the second 11, and the tests use these numbers directly.
    anyID nextTransfer = 10;
    unsigned int requestError = 0;
    QStringList requested;   // names asked for with requestFile
    QStringList sent;        // "name|folder" of sendFile
    QStringList sentCopies;  // the bytes' digests of the copy at sendFile time
    QStringList halts;       // "id delete code"
    // What haltTransfer itself returns. The server's later answer is separate, and a test gives it
    // through answer().
    unsigned int haltResult = 0;
    QStringList deletions;   // "name code"
    // One entry for each time the avatar flag is set. An empty entry means that the flag was
    // cleared, while an empty list means that it was never touched.
    QList<QByteArray> ownFlags;
    QStringList pluginCalls;  // "client path" or "client null"
    QList<int> shotDelays;
    // Shots wait here until a test runs them, so no test has to wait for real time and each can
    // change the state between queuing and firing.
    QList<std::function<void()>> shots;
    // A real list, not a fake, so return codes are registered and answered through the program's
    // own code. callbacks() is const but must hand out a pointer that can change the list, hence
    // the cast there.
    ErrorCallbackList callbackList{QStringLiteral("t:")};

    uint64 handlerID() const override { return handler; }
    anyID ownClientID() const override { return own; }
    QString serverUniqueIdentifier() const override { return serverUID; }
    ErrorCallbackList* callbacks() const override { return const_cast<ErrorCallbackList*>(&callbackList); }
    // 0 stands for "not found", so no test may give a client that id. The search is linear, which
    // is enough for a handful of clients.
    anyID clientIDByUniqueIdentifier(const QString& uid) const override {
        for (auto it = clients.constBegin(); it != clients.constEnd(); ++it)
            if (it->uid == uid) return it.key();
        return 0;
    }
    QWidget* dialogParent() const override { return nullptr; }
    // For an unknown client the error comes back and `value` stays as it was. A property other
    // than the unique identifier yields the avatar flag.
    unsigned int clientString(anyID clientID, int property, QString* value) const override {
        if (!clients.contains(clientID)) return 0x0200;
        *value = property == client_unique_identifier ? clients[clientID].uid : clients[clientID].flag;
        return 0;
    }
    QString cacheFolder() const override { return cache; }
    // The name is recorded before a set error is returned, so refused requests count in
    // `requested` too. Only an accepted one takes an id and gets an entry in `transfers`.
    unsigned int requestFile(const QByteArray& name, const QByteArray& folder, anyID* transferID) override {
        requested << QString::fromUtf8(name);
        if (requestError != 0) return requestError;
        *transferID = nextTransfer++;
        // mid(1) drops the slash: "/avatar_x" becomes "avatar_x", to which deliver() puts the
        // folder and a slash again. The size stays 0 until then.
        transfers[*transferID] = Transfer{QString::fromUtf8(folder), QString::fromUtf8(name).mid(1), 0, 0};
        return 0;
    }
    // `name` starts with the slash, so folder and name join without a separator. The copy is
    // hashed right here because its folder is gone once the upload has ended. No entry is made in
    // `transfers`, so the size query answers 0x0805 for an upload's id.
    unsigned int sendFile(const QByteArray& name, const QByteArray& folder, anyID* transferID) override {
        sent << QString::fromUtf8(name) + QLatin1Char('|') + QString::fromUtf8(folder);
        sentCopies << QString::fromLatin1(md5Hex(readAll(QString::fromUtf8(folder) + QString::fromUtf8(name))));
        *transferID = nextTransfer++;
        return 0;
    }
    // Only takes note of the call. Nothing ends until the test plays the server's part with the
    // recorded return code, or has set a haltResult that settles the matter at once.
    unsigned int haltTransfer(anyID transferID, bool deleteUnfinished, const QByteArray& returnCode) override {
        halts << QStringLiteral("%1 %2 %3").arg(transferID).arg(deleteUnfinished ? 1 : 0).arg(QString::fromUtf8(returnCode));
        return haltResult;
    }
    // Neither the names nor the codes used here contain a space, so a test can take the entry
    // apart at its first one.
    unsigned int requestDeleteFile(const QByteArray& name, const QByteArray& returnCode) override {
        deletions << QString::fromUtf8(name) + QLatin1Char(' ') + QString::fromUtf8(returnCode);
        return 0;
    }
    unsigned int transferFileSize(anyID transferID, quint64* size) const override {
        if (!transfers.contains(transferID)) return 0x0805;
        *size = transfers[transferID].size;
        return transfers[transferID].sizeError;
    }
    unsigned int transferFilePath(anyID transferID, QString* path) const override {
        *path = transfers.value(transferID).folder;
        return 0;
    }
    unsigned int transferFileName(anyID transferID, QString* name) const override {
        *name = transfers.value(transferID).name;
        return 0;
    }
    // Other properties are accepted without a trace, so a test sees only what happens to the
    // avatar flag.
    unsigned int setSelfString(int property, const QByteArray& value) override {
        if (property == client_flag_avatar) ownFlags << value;
        return 0;
    }
    unsigned int flushSelfUpdates() override { return 0; }
    QString errorMessage(unsigned int error) const override { return QString::number(error); }
    // A null pointer and an empty path are different messages: a deleted avatar is recorded as "2
    // null", a broken one as "2 " with nothing behind the space.
    void avatarUpdated(anyID clientID, const QString* path) override {
        pluginCalls << QStringLiteral("%1 %2").arg(clientID).arg(path != nullptr ? *path : QStringLiteral("null"));
    }
    // The context object is not watched. A queued shot stays in the list even when that object is
    // gone.
    void singleShot(int ms, QObject*, std::function<void()> shot) override {
        shotDelays << ms;
        shots << std::move(shot);
    }

    // The server delivered `bytes` for a download.
    void deliver(anyID transferID, const QByteArray& bytes) {
        // Needs an id that requestFile has handed out. For any other id operator[] would insert an
        // entry with an empty folder, and the file would be aimed at the root folder.
        Transfer& t = transfers[transferID];
        writeFile(t.folder + QLatin1Char('/') + t.name, bytes);
        t.size = static_cast<quint64>(bytes.size());
    }
    // The answer to a return code.
    QString answer(const QString& code, unsigned int error, const QString& text = QStringLiteral("server text")) {
        // The callback may rewrite the message in place, so the result shows what the user would
        // get: empty when the answer was absorbed, another text when it was replaced, and "server
        // text" when it was left alone.
        QString message = text;
        callbackList.handleServerError(code, message, error, nullptr);
        return message;
    }
};

// Prompts answered from the test: the chosen file, recorded warnings.
class AvatarPrompts : public PromptSeam {
public:
    // Registers itself for the whole program and takes itself out again in the destructor, so only
    // one instance may live at a time.
    AvatarPrompts() { foundationseams::setPrompts(this); }
    ~AvatarPrompts() override { foundationseams::setPrompts(nullptr); }
    // Returns at once, so no modal dialog can block the test run.
    int showMessage(QWidget*, const Message& message) const override {
        warnings << QStringList{message.title, message.text};
        return -1;
    }
    // The callback is moved out before it is called, so it runs for one dialog only and a dialog
    // opened from within it would not run it again.
    QString openFileName(QWidget*, const QString& title, const QString& folder, const QString&) const override {
        dialogs << QStringList{title, folder};
        // Run as events of the file dialog's own loop would be.
        if (whileChoosing) std::exchange(whileChoosing, {})();
        return chosen;
    }
    // Stays in force for each following dialog until chooseFile() replaces it.
    QString chosen;
    // Mutable, like the lists below, because the seam's methods are const and still have to record
    // or use something up.
    mutable std::function<void()> whileChoosing;
    mutable QList<QStringList> warnings;
    mutable QList<QStringList> dialogs;
};

// 20 bytes: 00 1A FF, then seventeen 00.
const QByteArray kRawA = QByteArray::fromHex("001aff") + QByteArray(17, '\0');
// Each half byte becomes a letter from a (0) to p (15). 00 gives "aa", 1A gives "bk" as 1 is b and
// 10 is k, FF gives "pp", and the seventeen zero bytes give 34 times a: 40 letters for 20 bytes.
const QString kNameA = QStringLiteral("aabkpp") + QString(34, QLatin1Char('a'));

}  // namespace

// QtTest calls init() and cleanup() around each test function and around each row of a data-driven
// one. Every row thus starts with empty folders, a new connection and transfer ids from 10.
class TestAvatarManager : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ToolWindowsFolders> m_folders;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<QTemporaryDir> m_cacheDir;
    // Shared with the manager, so a test can still read the recorded calls after the manager has
    // been destroyed.
    std::shared_ptr<FakeConnection> m_conn;
    std::unique_ptr<AvatarManager> m_manager;
    std::unique_ptr<AvatarPrompts> m_prompts;

    // Client 2 announcing `bytes` (uid kRawA).
    void announce(anyID clientID, const QByteArray& raw, const QByteArray& bytes) {
        // Sets only what the server would tell about the client. No file is made: a test has to
        // deliver the bytes or write the cached file itself.
        m_conn->clients[clientID] = FakeConnection::Client{uidOf(raw), QString::fromLatin1(md5Hex(bytes))};
    }
    // The place where the manager keeps a finished avatar. `name` is the 40-letter form, not the
    // Base64 identifier.
    QString cached(const QString& name) const { return m_conn->cache + QStringLiteral("/avatar_") + name; }
    // The file goes into "chosen", beside the "tmp" folder that TMPDIR names. The refused uploads
    // can then check that "tmp" is empty without finding the user's own file there.
    QString chooseFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_tmp->path() + QStringLiteral("/chosen/") + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, bytes);
        m_prompts->chosen = path;
        return path;
    }
    // The private folder of the single running upload.
    QString onlyUploadFolder() const {
        // The entry reads "name|folder". Taking everything from the first bar on keeps a folder
        // whole even if it contains a bar. At least one upload must have been sent.
        const QString line = m_conn->sent.constLast();
        return line.section(QLatin1Char('|'), 1);
    }

private slots:
    // The order matters: m_tmp is made while TMPDIR is still unset and so lies in the system's
    // temporary folder, and TMPDIR points below it before the manager exists and can create
    // folders of its own.
    void init() {
        m_folders = std::make_unique<ToolWindowsFolders>();
        m_tmp = std::make_unique<QTemporaryDir>();
        m_cacheDir = std::make_unique<QTemporaryDir>();
        // The shared temporary folder of these tests is their own.
        QDir().mkpath(m_tmp->path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", (m_tmp->path() + QStringLiteral("/tmp")).toUtf8());
        m_conn = std::make_shared<FakeConnection>();
        m_conn->cache = m_cacheDir->path();
        // The own client, with a valid identifier of 20 bytes so that it has a file name, and
        // without an avatar.
        m_conn->clients[1] = FakeConnection::Client{uidOf(QByteArray(20, '\x11')), QString()};
        // Without a parent the unique_ptr is the only owner, so resetting it destroys the manager
        // at that moment.
        m_manager = std::make_unique<AvatarManager>(static_cast<QObject*>(nullptr), m_conn);
        m_prompts = std::make_unique<AvatarPrompts>();
    }
    // Roughly the reverse of init(): the manager goes while the folders it works in still exist.
    // TMPDIR has to be unset as well, or the next init() would try to create m_tmp inside a folder
    // that has been deleted.
    void cleanup() {
        m_prompts.reset();
        m_manager.reset();
        m_conn.reset();
        qunsetenv("TMPDIR");
        m_cacheDir.reset();
        m_tmp.reset();
        m_folders.reset();
    }

    // ---- names

    void fileNames_data() {
        // Only identifiers of exactly 20 bytes have a name, so the rows with 19 and 21 bytes stand
        // on both sides of that rule. Twenty bytes of FF give 40 times p, the last letter in use.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("00 1A FF then zeros") << kRawA << kNameA;
        QTest::newRow("all ones") << QByteArray(20, '\xff') << QString(40, QLatin1Char('p'));
        QTest::newRow("19 bytes") << QByteArray(19, '\x01') << QString();
        QTest::newRow("21 bytes") << QByteArray(21, '\x01') << QString();
    }
    void fileNames() {
        QFETCH(QByteArray, raw);
        QFETCH(QString, name);
        // The flag only has to be non-empty here, so that a missing name is the one reason for not
        // requesting anything.
        m_conn->clients[2] = FakeConnection::Client{uidOf(raw), QStringLiteral("0123456789abcdef0123456789abcdef")};
        QCOMPARE(m_manager->avatarFileName(2), name);
        QString path;
        // A result of 0 with an empty path means that a download has been started and the file is
        // not there yet.
        const unsigned int code = m_manager->getAvatarPath(2, path);
        QVERIFY(path.isEmpty());
        if (name.isEmpty()) {
            // No shared "/avatar_" file for clients without a name.
            QCOMPARE(code, 0x0604u);
            QVERIFY(m_conn->requested.isEmpty());
            QCOMPARE(m_manager->getAvatar(2, "0123456789abcdef0123456789abcdef"), QString());
            QVERIFY(m_conn->requested.isEmpty());
        } else {
            QCOMPARE(code, 0u);
            QCOMPARE(m_conn->requested, QStringList{QStringLiteral("/avatar_") + name});
        }
    }

    // ---- downloads

    void getAvatarWithoutClientOrAnnouncement() {
        // Client 2 has an avatar, so the empty results below come from the arguments alone: client
        // 0 in the first call, an empty digest in the second.
        announce(2, kRawA, "x");
        QCOMPARE(m_manager->getAvatar(0, "abc"), QString());
        QCOMPARE(m_manager->getAvatar(2, QByteArray()), QString());
        QVERIFY(m_conn->requested.isEmpty());
        m_conn->clients[2].flag.clear();
        QString path;
        QCOMPARE(m_manager->getAvatarPath(2, path), 0x0501u);
    }

    void oneDownloadPerServerAcrossTabs() {
        const QByteArray bytes = imageBytes(20, 20, "PNG");
        announce(2, kRawA, bytes);
        LogRecorder log;
        const QString loading = IconManager::defaultIconFolder() + QStringLiteral("200x200_loading_image.png");
        QCOMPARE(m_manager->getAvatar(2, md5Hex(bytes)), loading);
        QCOMPARE(m_conn->requested, QStringList{QStringLiteral("/avatar_") + kNameA});
        QCOMPARE(m_conn->transfers[10].folder, m_conn->cache);
        // While the download runs, asking again gives the loading picture once more and adds no
        // request.
        QCOMPARE(m_manager->getAvatar(2, md5Hex(bytes)), loading);
        QCOMPARE(m_conn->requested.size(), 1);
        QVERIFY(log.has(4, QStringLiteral("Request already running, aborting avatar request")));

        // A second tab on the same server fetches nothing; one on another
        // server fetches its own copy.
        auto same = std::make_shared<FakeConnection>();
        // A different handler but the same default serverUID. Managers recognise each other's
        // downloads by the server, not by the tab.
        same->handler = 2;
        same->cache = m_conn->cache;
        same->clients = m_conn->clients;
        AvatarManager second(static_cast<QObject*>(nullptr), same);
        QCOMPARE(second.getAvatar(2, md5Hex(bytes)), loading);
        QVERIFY(same->requested.isEmpty());
        auto other = std::make_shared<FakeConnection>();
        other->handler = 3;
        other->serverUID = QStringLiteral("server-two");
        QTemporaryDir otherCache;
        other->cache = otherCache.path();
        other->clients = m_conn->clients;
        AvatarManager third(static_cast<QObject*>(nullptr), other);
        third.getAvatar(2, md5Hex(bytes));
        QCOMPARE(other->requested.size(), 1);

        // The download ends: the file is shown, views and plug-ins hear of it.
        QSignalSpy available(m_manager.get(), &AvatarManager::avatarAvailable);
        // The bytes must be in place before the completion is reported, because the manager checks
        // the file's digest in that call.
        m_conn->deliver(10, bytes);
        m_manager->onTransferCompleted(10);
        QCOMPARE(available.size(), 1);
        QCOMPARE(available[0][1].toULongLong(), 2ull);
        QCOMPARE(available[0][2].value<short>(), short(2));
        QCOMPARE(m_manager->getAvatar(2, md5Hex(bytes)), cached(kNameA));
        QCOMPARE(m_conn->pluginCalls, QStringList{QStringLiteral("2 ") + cached(kNameA)});
        QString path;
        QCOMPARE(m_manager->getAvatarPath(2, path), 0u);
        QCOMPARE(path, cached(kNameA));

        // Another start of the program: the cached file is used as it is.
        m_manager.reset();
        // The new connection gets the cache folder and the announcements but none of the
        // transfers. The file can only be accepted because its digest matches the announced one.
        auto fresh = std::make_shared<FakeConnection>();
        fresh->cache = m_conn->cache;
        fresh->clients = m_conn->clients;
        fresh->handler = 9;
        AvatarManager again(static_cast<QObject*>(nullptr), fresh);
        QCOMPARE(again.getAvatar(2, md5Hex(bytes)), cached(kNameA));
        QVERIFY(fresh->requested.isEmpty());
    }

    // Neither row matches the announced digest. The empty file also has a transfer size of 0, the
    // same as a transfer that has delivered nothing.
    void brokenDownloads_data() {
        QTest::addColumn<QByteArray>("delivered");
        QTest::newRow("other digest") << QByteArray("not the announced bytes");
        QTest::newRow("empty file") << QByteArray();
    }
    void brokenDownloads() {
        QFETCH(QByteArray, delivered);
        const QByteArray announced = imageBytes(10, 10, "PNG");
        announce(2, kRawA, announced);
        m_manager->getAvatar(2, md5Hex(announced));
        m_conn->deliver(10, delivered);
        m_manager->onTransferCompleted(10);
        // The mark belongs to the announced digest. As long as that stays the same, the broken
        // picture is shown and nothing is requested; another digest, as set further down, starts a
        // new download.
        QVERIFY(m_manager->isBroken(2));
        const QString broken = IconManager::defaultIconFolder() + QStringLiteral("100x100_broken_image.png");
        QCOMPARE(m_manager->getAvatar(2, md5Hex(announced)), broken);
        QString path;
        QCOMPARE(m_manager->getAvatarPath(2, path), 0x0804u);
        QVERIFY(path.isEmpty());
        QCOMPARE(m_conn->requested.size(), 1);  // not fetched again
        QCOMPARE(m_conn->pluginCalls, QStringList{QStringLiteral("2 ")});
        // A new announcement is fetched.
        const QByteArray next = imageBytes(11, 11, "PNG");
        m_conn->clients[2].flag = QString::fromLatin1(md5Hex(next));
        m_manager->getAvatar(2, md5Hex(next));
        QCOMPARE(m_conn->requested.size(), 2);
    }

    // Two of the codes lead to one more attempt after 500 ms. The third ends the download for
    // good, so its row stops in the middle of the test.
    void failedDownloads_data() {
        QTest::addColumn<unsigned int>("status");
        QTest::addColumn<bool>("refetched");
        QTest::newRow("file transfer reset") << 0x0816u << true;
        QTest::newRow("invalid file size") << 0x0809u << true;
        QTest::newRow("no transfer connection") << 0x080Bu << false;
    }
    void failedDownloads() {
        QFETCH(unsigned int, status);
        QFETCH(bool, refetched);
        const QByteArray bytes = imageBytes(12, 12, "PNG");
        announce(2, kRawA, bytes);
        m_manager->getAvatar(2, md5Hex(bytes));
        QVERIFY(!m_manager->onAvatarDownloadFailed(99, status));  // not ours
        // The status comes first and decides about the refetch. The plain failure notice for the
        // same transfer follows and must not queue a second one.
        QVERIFY(m_manager->onAvatarDownloadFailed(10, status));
        m_manager->onTransferFailed(10);
        QVERIFY(!m_manager->isDownloading(2));
        QCOMPARE(m_conn->shotDelays, refetched ? QList<int>{500} : QList<int>{});
        if (!refetched) return;
        QCOMPARE(m_conn->requested.size(), 1);
        // Taken out of the list before it runs, so the list then holds only what the run itself
        // may have queued. The refetch becomes transfer 11.
        m_conn->shots.takeFirst()();
        QCOMPARE(m_conn->requested.size(), 2);
        QVERIFY(m_manager->isDownloading(2));
        // A client that stopped announcing an avatar is not fetched.
        m_conn->clients[2].flag.clear();
        QVERIFY(m_manager->onAvatarDownloadFailed(11, status));
        QVERIFY(m_conn->shots.isEmpty());
        // Nor when it stops within the 500 ms: the queued shot fetches
        // nothing (with the empty flag it fetched an avatar the client no
        // longer has, against a digest no file matches).
        m_conn->clients[2].flag = QString::fromLatin1(md5Hex(bytes));
        m_manager->getAvatar(2, md5Hex(bytes));
        QCOMPARE(m_conn->requested.size(), 3);
        QVERIFY(m_manager->onAvatarDownloadFailed(12, status));
        QCOMPARE(m_conn->shots.size(), 1);
        m_conn->clients[2].flag.clear();
        m_conn->shots.takeFirst()();
        QCOMPARE(m_conn->requested.size(), 3);
        QVERIFY(!m_manager->isDownloading(2));
    }

    void deleteAvatarRemovesTheCachedFile() {
        const QByteArray bytes = imageBytes(8, 8, "PNG");
        announce(2, kRawA, bytes);
        writeFile(cached(kNameA), bytes);
        // The file on disk already has the right digest, so it is shown without a download, and
        // the manager now knows the path it will announce as dropped.
        QCOMPARE(m_manager->getAvatar(2, md5Hex(bytes)), cached(kNameA));
        QSignalSpy dropped(m_manager.get(), &AvatarManager::avatarAboutToBeDeleted);
        m_manager->deleteAvatar(2);
        QVERIFY(!QFileInfo::exists(cached(kNameA)));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0][0].toString(), cached(kNameA));
        QCOMPARE(m_conn->pluginCalls, QStringList{QStringLiteral("2 null")});
        QVERIFY(m_conn->ownFlags.isEmpty());  // not the own client
        // Client 1 has no cached file, yet its flag is still cleared on the server. That happens
        // for the own client only, as the check above shows for client 2.
        m_manager->deleteAvatar(1);
        QCOMPARE(m_conn->ownFlags, QList<QByteArray>{QByteArray()});
    }

    // ---- upload

    void upload_data() {
        // A limit of -1 means none, and `known` says whether the limit may be relied on at all:
        // with false, the 20000 in the row has no effect.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QSize>("uploadedSize");  // invalid: refused
        QTest::addColumn<QString>("warning");
        const QString tooBig = QStringLiteral("Selected avatar file is too large.\nThe maximum allowed file size is 20 kB.");
        const QString animated =
            QStringLiteral("Selected animated avatar is too large.\nThe maximum allowed size is 300x300.");
        const QString invalid = QStringLiteral("Invalid image selected.\nFailed to set avatar.");
        // Zero bytes after the end of a PNG are ignored by the reader. The file can thus have an
        // exact size of 20001 bytes and still be a valid picture of 16 by 16.
        QByteArray padded = imageBytes(16, 16, "PNG");
        padded.append(QByteArray(20001 - padded.size(), '\0'));
        // Scaling fits the picture into 300 by 300 and keeps its proportions: the factor is 300 /
        // 600 = 0.5, which turns 400 into 200.
        QTest::newRow("600x400 scaled") << imageBytes(600, 400, "PNG") << "big.png" << -1 << true << QSize(300, 200) << QString();
        QTest::newRow("600x400 without suffix") << imageBytes(600, 400, "PNG") << "picture" << -1 << true << QSize(300, 200) << QString();
        QTest::newRow("300x300 unchanged") << imageBytes(300, 300, "PNG") << "square.png" << -1 << true << QSize(300, 300) << QString();
        // Still pictures are scaled, GIFs are not. The width of 400 is enough to refuse this one
        // although its height would fit.
        QTest::newRow("GIF 400x100 refused") << gifBytes(400, 100) << "wide.gif" << -1 << true << QSize() << animated;
        QTest::newRow("GIF 300x300 unchanged") << gifBytes(300, 300) << "square.gif" << -1 << true << QSize(300, 300) << QString();
        // Together with the next row this fixes the limit as inclusive: 20001 bytes are refused,
        // 20000 pass.
        QTest::newRow("20001 bytes at 20000") << padded << "padded.png" << 20000 << true << QSize() << tooBig;
        QTest::newRow("20000 bytes at 20000") << padded.left(20000) << "padded.png" << 20000 << true << QSize(16, 16) << QString();
        QTest::newRow("limit unknown") << padded << "padded.png" << 20000 << false << QSize(16, 16) << QString();
        QTest::newRow("no limit") << padded << "padded.png" << -1 << true << QSize(16, 16) << QString();
        QTest::newRow("not an image") << QByteArray("plain text, no picture") << "notes.png" << -1 << true << QSize() << invalid;
        // Named .png but a JPEG inside: the content decides.
        QTest::newRow("format from content") << imageBytes(50, 40, "JPEG") << "photo.png" << -1 << true << QSize(50, 40) << QString();
        QTest::newRow("hostile 20000x20000 PNG") << hugePngHeader() << "huge.png" << -1 << true << QSize() << invalid;
    }
    void upload() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(int, limit);
        QFETCH(bool, known);
        QFETCH(QSize, uploadedSize);
        QFETCH(QString, warning);
        const QString file = chooseFile(name, bytes);
        m_manager->uploadAvatar(1, limit, known);
        QCOMPARE(m_prompts->dialogs.size(), 1);
        QCOMPARE(m_prompts->dialogs[0][0], QStringLiteral("Select Avatar"));
        // A default QSize is -1 by -1 and so not valid, which marks the rows where the upload has
        // to be refused with exactly one warning.
        if (!uploadedSize.isValid()) {
            QCOMPARE(m_prompts->warnings, (QList<QStringList>{{QStringLiteral("Error"), warning}}));
            QVERIFY(m_conn->sent.isEmpty());
            // Nothing is left in the temporary folder.
            QCOMPARE(QDir(m_tmp->path() + QStringLiteral("/tmp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
                     QStringList());
            return;
        }
        QVERIFY(m_prompts->warnings.isEmpty());
        QCOMPARE(m_conn->sent.size(), 1);
        QVERIFY(m_conn->sent[0].startsWith(QStringLiteral("/avatar|")));
        const QString folder = onlyUploadFolder();
        QCOMPARE(folder, m_manager->uploadFolder(10));
        QVERIFY(folder.startsWith(m_tmp->path() + QStringLiteral("/tmp/")));
        // Only the owner may read, write or enter the folder. Each bit is checked, since one for
        // the group or for others would open the copy to other users of the machine.
        const QFile::Permissions perms = QFileInfo(folder).permissions();
        QVERIFY(perms.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                           QFile::WriteOther | QFile::ExeOther)));
        const QString copy = folder + QStringLiteral("/avatar");
        // The copy has no suffix, whatever the chosen file was called, so the reader has to
        // recognise the format from the content.
        QCOMPARE(QImageReader(copy).size(), uploadedSize);
        // Only the two scaled rows end at 300 by 200, and those were encoded anew. Every other
        // picture must arrive byte for byte as it was chosen.
        if (uploadedSize != QSize(300, 200)) QCOMPARE(m_conn->sentCopies[0], QString::fromLatin1(md5Hex(bytes)));
        // The chosen file's folder is remembered.
        QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("LastAvatarDir")).toString(),
                 QFileInfo(file).absolutePath());

        // The upload ends: the copy goes to the cache, the digest is
        // announced, the private folder goes.
        const QByteArray digest = md5Hex(readAll(copy));
        // The digest had to be taken before this call, because the call removes the folder with
        // the copy.
        m_manager->onTransferCompleted(10);
        QCOMPARE(m_conn->ownFlags, QList<QByteArray>{digest});
        QCOMPARE(md5Hex(readAll(cached(m_manager->avatarFileName(1)))), digest);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(m_manager->uploadCount(), 0);
    }

    // The tab (and with it its manager) goes while the file dialog is open:
    // the chosen file reaches nothing.
    void managerGoneWhileChoosing() {
        chooseFile(QStringLiteral("a.png"), imageBytes(20, 20, "PNG"));
        AvatarManager* manager = m_manager.get();
        // Destroys the manager in the middle of its own uploadAvatar(). The raw pointer is needed
        // to make the call, and it dangles from the moment the dialog returns, so nothing may use
        // it afterwards.
        m_prompts->whileChoosing = [this] { m_manager.reset(); };
        manager->uploadAvatar(1, -1, true);
        QVERIFY(!m_manager);
        QVERIFY(m_conn->sent.isEmpty());
    }

    void failedUploadRemovesItsFolder() {
        chooseFile(QStringLiteral("a.png"), imageBytes(20, 20, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        const QString folder = onlyUploadFolder();
        QVERIFY(QFileInfo::exists(folder));
        // A failed upload announces nothing. Other clients would otherwise look for a file that
        // never reached the server.
        m_manager->onTransferFailed(10);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(m_conn->ownFlags.isEmpty());
    }

    void newChoiceMidUploadHaltsFirst() {
        chooseFile(QStringLiteral("first.png"), imageBytes(20, 20, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        const QByteArray second = imageBytes(30, 30, "PNG");
        chooseFile(QStringLiteral("second.png"), second);
        m_manager->uploadAvatar(1, -1, true);
        QCOMPARE(m_conn->sent.size(), 1);  // waits for the halt
        QCOMPARE(m_conn->halts.size(), 1);
        // The entry holds the transfer, the delete mark and the return code, in this order. The
        // code is what the server's answer must carry to reach the waiting upload.
        const QStringList halt = m_conn->halts[0].split(QLatin1Char(' '));
        QCOMPARE(halt[0], QStringLiteral("10"));
        QCOMPARE(halt[1], QStringLiteral("1"));  // the unfinished file goes
        // The server confirms: the halted upload is gone, the new one starts
        // and nothing is reported.
        QCOMPARE(m_conn->answer(halt[2], 0), QString());
        QCOMPARE(m_conn->sent.size(), 2);
        QCOMPARE(m_conn->sentCopies[1], QString::fromLatin1(md5Hex(second)));
        QCOMPARE(m_manager->runningUploadOfClient(1), anyID(11));
        QCOMPARE(m_manager->uploadCount(), 1);
    }

    // The library answers 3 ("ok") for a transfer the server had not started
    // yet, which it stops at once: a success, not a failure to report.
    void haltResultsThatAreSuccess_data() {
        QTest::addColumn<uint>("result");
        QTest::addColumn<bool>("reported");
        QTest::newRow("sent to the server") << 0u << false;
        QTest::newRow("stopped before the server started it") << 3u << false;
        QTest::newRow("unknown transfer") << 0x0805u << true;
    }
    void haltResultsThatAreSuccess() {
        QFETCH(uint, result);
        QFETCH(bool, reported);
        // Set before the first upload, though only the halt caused by the second one makes use of
        // it.
        m_conn->haltResult = result;
        chooseFile(QStringLiteral("first.png"), imageBytes(20, 20, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        chooseFile(QStringLiteral("second.png"), imageBytes(30, 30, "PNG"));
        LogRecorder log;
        m_manager->uploadAvatar(1, -1, true);
        QCOMPARE(m_conn->halts.size(), 1);
        // The code appears in the log as a decimal number, so 0x0805 is looked for as 2053.
        QCOMPARE(log.has(1, QStringLiteral("Error halting avatar upload: %1").arg(result)), reported);
    }

    // Answered 3 the halt sent nothing and no answer will come: what waited
    // for it (the next upload, the deletion) goes on at once, and the
    // return code's entry is gone with it.
    void haltStoppedHereGoesOnAtOnce_data() {
        QTest::addColumn<bool>("removal");
        QTest::newRow("new choice") << false;
        QTest::newRow("removal") << true;
    }
    void haltStoppedHereGoesOnAtOnce() {
        QFETCH(bool, removal);
        m_conn->haltResult = 3;
        chooseFile(QStringLiteral("first.png"), imageBytes(20, 20, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        const QByteArray second = imageBytes(30, 30, "PNG");
        LogRecorder log;
        if (removal) {
            // No new file is chosen here. The deletion has to be sent within this call, since no
            // answer will arrive that could trigger it later.
            m_manager->deleteAvatarOnServer(1);
            QCOMPARE(m_conn->deletions.size(), 1);
            QVERIFY(m_conn->deletions[0].startsWith(QStringLiteral("/avatar_ ")));
            QCOMPARE(m_manager->uploadCount(), 0);
        } else {
            chooseFile(QStringLiteral("second.png"), second);
            m_manager->uploadAvatar(1, -1, true);
            QCOMPARE(m_conn->sent.size(), 2);
            QCOMPARE(m_conn->sentCopies[1], QString::fromLatin1(md5Hex(second)));
            QCOMPARE(m_manager->runningUploadOfClient(1), anyID(11));
            QCOMPARE(m_manager->uploadCount(), 1);
        }
        QCOMPARE(m_conn->halts.size(), 1);
        QVERIFY(!log.has(1, QStringLiteral("Error halting avatar upload: 3")));
        // The entry was answered: a late answer to its code finds nothing.
        QString message = QStringLiteral("late");
        QVERIFY(!m_conn->callbackList.handleServerError(m_conn->halts[0].section(QLatin1Char(' '), 2), message, 0,
                                                        nullptr));
    }

    void haltRefusedKeepsTheUpload() {
        chooseFile(QStringLiteral("first.png"), imageBytes(20, 20, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        chooseFile(QStringLiteral("second.png"), imageBytes(30, 30, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        LogRecorder log;
        // Here the halt itself was accepted with 0 and the refusal arrives later as the server's
        // answer. The second choice is then dropped, because transfer 10 is still running.
        m_conn->answer(m_conn->halts[0].section(QLatin1Char(' '), 2), 0x0805);
        QCOMPARE(m_conn->sent.size(), 1);
        QCOMPARE(m_manager->runningUploadOfClient(1), anyID(10));
        QVERIFY(log.has(1, QStringLiteral("Error halt avatar before reupload: 2053")));
    }

    // The old fixed names in the shared temporary folder, planted as links
    // by someone else: nothing is written through them.
    void linksAtTheOldFixedNamesAreLeftAlone() {
        const QString tmp = m_tmp->path() + QStringLiteral("/tmp");
        const QString target = m_tmp->path() + QStringLiteral("/victim");
        writeFile(target, "precious");
        // Read-only on purpose. Besides a changed content, a change of permissions made through
        // one of the links would then show as well.
        QFile::setPermissions(target, QFile::ReadOwner);
        QVERIFY(QFile::link(target, tmp + QStringLiteral("/avatar")));
        QVERIFY(QFile::link(target, tmp + QStringLiteral("/scaled_big.png")));
        // Large enough to be scaled and named big.png, so that both planted names would matter:
        // one for the copy, the other for the scaled picture.
        chooseFile(QStringLiteral("big.png"), imageBytes(600, 400, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        QCOMPARE(m_conn->sent.size(), 1);
        m_manager->onTransferCompleted(10);
        QCOMPARE(readAll(target), QByteArray("precious"));
        QVERIFY(!(QFileInfo(target).permissions() & QFile::WriteOwner));
        QVERIFY(QFileInfo(tmp + QStringLiteral("/avatar")).isSymLink());
        QVERIFY(QFileInfo(tmp + QStringLiteral("/scaled_big.png")).isSymLink());
    }

    // A 50 MiB avatar is hashed in pieces and shown when it matches.
    void hostileLargeDownload() {
        QByteArray bytes(50 * 1024 * 1024, '\x5a');
        bytes[0] = 'x';
        announce(2, kRawA, bytes);
        m_manager->getAvatar(2, md5Hex(bytes));
        m_conn->deliver(10, bytes);
        // Frees the 50 MiB before the manager reads the file. The digest is taken from the
        // client's flag from here on.
        bytes.clear();
        m_manager->onTransferCompleted(10);
        QVERIFY(!m_manager->isBroken(2));
        QCOMPARE(m_manager->getAvatar(2, m_conn->clients[2].flag.toLatin1()), cached(kNameA));
    }

    // ---- removals on the server

    void removals_data() {
        QTest::addColumn<anyID>("clientID");
        QTest::addColumn<bool>("byUid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<unsigned int>("error");
        QTest::addColumn<QString>("reported");
        const QString uid2 = uidOf(kRawA);
        const QString failed = QStringLiteral("Failed to delete avatar on server.");
        // The own avatar is removed under the bare name "/avatar_". For others the Base64
        // identifier follows, not the 40 letters used for downloads.
        QTest::newRow("own") << anyID(1) << false << QStringLiteral("/avatar_") << 0u << QString();
        QTest::newRow("another's") << anyID(2) << false << QStringLiteral("/avatar_") + uid2 << 0u << QString();
        QTest::newRow("by identifier") << anyID(2) << true << QStringLiteral("/avatar_") + uid2 << 0x0806u << failed;
        // No client is announced in this row, so the name must come from the given identifier
        // alone.
        QTest::newRow("by identifier, not in view") << anyID(0) << true << QStringLiteral("/avatar_") + uid2 << 0x0804u << failed;
        QTest::newRow("no permission keeps the server's text")
            << anyID(2) << false << QStringLiteral("/avatar_") + uid2 << 0x0A08u << QStringLiteral("server text");
    }
    void removals() {
        QFETCH(anyID, clientID);
        QFETCH(bool, byUid);
        QFETCH(QString, name);
        QFETCH(unsigned int, error);
        QFETCH(QString, reported);
        // Client 2 has to be known before its identifier can be looked up. The own client is there
        // since init().
        if (clientID == 2) announce(2, kRawA, "x");
        if (byUid)
            m_manager->deleteAvatarOnServerByUid(uidOf(kRawA));
        else
            m_manager->deleteAvatarOnServer(clientID);
        QCOMPARE(m_conn->deletions.size(), 1);
        QCOMPARE(m_conn->deletions[0].section(QLatin1Char(' '), 0, 0), name);
        const QString code = m_conn->deletions[0].section(QLatin1Char(' '), 1);
        QVERIFY(!code.isEmpty());
        // Only rows with an error get an answer. For 0x0806 and 0x0804 the text is replaced by the
        // manager's own, while 0x0A08 lets the server's text through.
        if (error != 0) QCOMPARE(m_conn->answer(code, error), reported);
    }

    void removalDuringUploadHaltsItFirst() {
        chooseFile(QStringLiteral("a.png"), imageBytes(20, 20, "PNG"));
        m_manager->uploadAvatar(1, -1, true);
        m_manager->deleteAvatarOnServer(1);
        QVERIFY(m_conn->deletions.isEmpty());
        // value() gives an empty string when no halt was recorded, so the comparisons below fail
        // properly instead of reading past the end of the list.
        const QStringList halt = m_conn->halts.value(0).split(QLatin1Char(' '));
        // The halt leaves the unfinished file alone, unlike the one before a new upload, which
        // passes 1. The deletion follows as soon as the halt is confirmed.
        QCOMPARE(halt.value(1), QStringLiteral("0"));
        QCOMPARE(m_conn->answer(halt.value(2), 0), QString());
        QCOMPARE(m_conn->deletions.size(), 1);
        QVERIFY(m_conn->deletions[0].startsWith(QStringLiteral("/avatar_ ")));
        QCOMPARE(m_manager->uploadCount(), 0);
    }
};

QTEST_MAIN(TestAvatarManager)
#include "tst_avatarmanager.moc"
