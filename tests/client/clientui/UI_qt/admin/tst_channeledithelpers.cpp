// The channel dialog's input widgets offscreen: the topic's byte limit, the
// description's drops (server files, clients, text) and the sibling order
// list.
#include <QApplication>
#include <QMimeData>
#include <QUrlQuery>
#include <QtTest>

#include <vmxclient/vmxclient_types.h>

#include "admin/adminhost.h"
#include "admin/channeledithelpers.h"
#include "bookmarks/filelinksource.h"
#include "endingline.h"
#include "foundation/mimeclientitem.h"
#include "foundation/uilog.h"
#include "treeitem.h"

namespace {

// Arbitrary but distinct non-zero handles: the lookup set in init() returns them for the uids
// "this" and "other", while 0 is its answer for an unknown uid.
constexpr uint64 kThisServer = 7;
constexpr uint64 kOtherServer = 8;

// File links "host?serverUID=..&channel=..&path=..&filename=..&isDir=..",
// one a line under "vmx/files"; a link without "?" does not parse.
class LinkTable : public FileLinkSource {
public:
    // Registers itself as the current link source for as long as it lives. The destructor sets
    // null rather than the previous source, so two of these must not overlap.
    LinkTable() { FileLinkSource::setCurrent(this); }
    ~LinkTable() override { FileLinkSource::setCurrent(nullptr); }
    QStringList fileLinksFromMimeData(const QMimeData* data) const override
    {
        // Links are separated by a NUL character, matching the join in fileDrop(). Data without
        // that format gives an empty list, since empty parts are skipped.
        return QString::fromUtf8(data->data("vmx/files")).split(QChar(0), Qt::SkipEmptyParts);
    }
    bool parseFileLink(const QString& text, FileLink& link) const override
    {
        const int q = text.indexOf('?');
        // Returning here leaves `link` untouched. The "garbage" row of fileDrops_data() takes this
        // path.
        if (q < 0) return false;
        link.host = text.left(q);
        const QUrlQuery query(text.mid(q + 1));
        link.serverUniqueIdentifier = query.queryItemValue("serverUID", QUrl::FullyDecoded);
        // A missing or non-numeric channel becomes 0 and is not treated as a parse failure.
        link.channelId = query.queryItemValue("channel").toULongLong();
        link.path = query.queryItemValue("path", QUrl::FullyDecoded);
        link.fileName = query.queryItemValue("filename", QUrl::FullyDecoded);
        link.isDirectory = query.queryItemValue("isDir") == "1";
        return true;
    }
};

QString fileLink(const QString& uid, const QString& name, bool dir = false, const QString& path = "/docs")
{
    QUrlQuery q;
    // Values are percent-encoded before they enter the query, so that an "&", "=" or "%" in a name
    // cannot be taken for query syntax. parseFileLink() undoes this with FullyDecoded.
    q.addQueryItem("serverUID", QString::fromLatin1(QUrl::toPercentEncoding(uid)));
    q.addQueryItem("channel", "5");
    q.addQueryItem("path", QString::fromLatin1(QUrl::toPercentEncoding(path)));
    q.addQueryItem("filename", QString::fromLatin1(QUrl::toPercentEncoding(name)));
    q.addQueryItem("isDir", dir ? "1" : "0");
    return QStringLiteral("host.example?") + q.toString(QUrl::FullyEncoded);
}

// The caller owns the returned object; fileDrops() puts it into a unique_ptr.
QMimeData* fileDrop(const QStringList& links)
{
    auto* data = new QMimeData;
    data->setData("vmx/files", links.join(QChar(0)).toUtf8());
    return data;
}

class HostDouble : public AdminHost {
public:
    // The same registration scheme as LinkTable: the double must exist before the drop it is to
    // observe, and one at a time.
    HostDouble() { AdminHost::setCurrent(this); }
    ~HostDouble() override { AdminHost::setCurrent(nullptr); }
    void beep() override { ++beeps; }
    int beeps = 0;
};

struct LogCapture {
    LogCapture()
    {
        // The observer keeps `this`, so the capture must outlive any logging it sees; the
        // destructor removes the observer for that reason.
        uilog::setObserverForTesting([this](int level, const QString& text, const QString&) {
            // A line reads "level text", such as "4 Cannot link images from another server". The
            // text is substituted last, so a "%1" inside it stays as it is.
            lines << QStringLiteral("%1 %2").arg(level).arg(text);
        });
    }
    ~LogCapture() { uilog::setObserverForTesting({}); }
    QStringList lines;
};

// The dialog's editor reaches the text through this: the drop handler is
// protected.
class DescEdit : public ChannelDescTextEdit {
public:
    using ChannelDescTextEdit::ChannelDescTextEdit;
    using ChannelDescTextEdit::canInsertFromMimeData;
    using ChannelDescTextEdit::insertFromMimeData;
};

// Detects half of a UTF-16 pair, which is what a cut through the middle of an emoji would leave
// behind. The bounds are tested first, so a high half at the end or a low half at the start counts
// as lone without reading outside the text.
bool hasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())) return true;
        if (text.at(i).isLowSurrogate() && (i == 0 || !text.at(i - 1).isHighSurrogate())) return true;
    }
    return false;
}

}  // namespace

class TestChannelEditHelpers : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again for each data row, so no test depends
    // on a lookup left by another.
    void init()
    {
        ChannelDescTextEdit::setServerLookup([](const QString& uid, const QString&, int) -> uint64 {
            return uid == "this" ? kThisServer : uid == "other" ? kOtherServer : 0;
        });
    }
    // The lookup is static and shared by all editors, hence it is emptied again after each test.
    void cleanup() { ChannelDescTextEdit::setServerLookup({}); }

    void topicCut_data();
    void topicCut();
    void topicTypingAtLimit();
    void fileDrops_data();
    void fileDrops();
    void clientDrops();
    void textDrops();
    void orderNewChannel();
    void orderErrors();
};

void TestChannelEditHelpers::topicCut_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QString euro(200, QChar(0x20AC));  // three bytes each
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // four bytes, two UTF-16 units
    QTest::newRow("ascii 300") << QString(300, 'a') << QString(255, 'a');
    // 200 signs take 600 bytes; 85 * 3 = 255 fills the limit exactly.
    QTest::newRow("200 three-byte") << euro << euro.left(85);
    // 253 + 4 = 257 bytes is too long, and the emoji goes as a whole. Two bytes stay unused rather
    // than holding part of a character.
    QTest::newRow("emoji across the edge") << QString(253, 'a') + emoji << QString(253, 'a');
    // 251 + 4 = 255 still fits, so the emoji stays and just the "b" is dropped.
    QTest::newRow("emoji at the edge") << QString(251, 'a') + emoji + "b" << QString(251, 'a') + emoji;
    // 63 * 4 = 252 bytes; a 64th emoji would make 256.
    QTest::newRow("emojis only") << emoji.repeated(70) << emoji.repeated(63);
    QTest::newRow("fits") << QString(255, 'z') << QString(255, 'z');
    QTest::newRow("rtl override kept") << QString::fromUtf8("\u202Eevil") << QString::fromUtf8("\u202Eevil");
}

void TestChannelEditHelpers::topicCut()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    ChannelTopicTextEdit edit;
    edit.setText(pasted);
    QCOMPARE(edit.text(), kept);
    // The limit counts UTF-8 bytes, not characters, so the size is taken after conversion. The
    // lone surrogate check is separate because the conversion would replace a half pair without an
    // error.
    QVERIFY(edit.text().toUtf8().size() <= 255);
    QVERIFY(!hasLoneSurrogate(edit.text()));
    // The cursor stays within the text.
    QVERIFY(edit.cursorPosition() <= edit.text().size());
}

void TestChannelEditHelpers::topicTypingAtLimit()
{
    ChannelTopicTextEdit edit;
    edit.show();
    edit.setText(QString(255, 'a'));
    QVERIFY(edit.isAtLimit());
    // The cursor stands in the middle on purpose. An "x" accepted here with the last "a" cut off
    // would also leave 255 bytes, but the comparison with 255 times "a" would fail.
    edit.setCursorPosition(10);
    QTest::keyClick(&edit, Qt::Key_X);
    QCOMPARE(edit.text(), QString(255, 'a'));
    // Editing keys still work.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Backspace at position 10 removed the character at index 9 and left the cursor there, which
    // is why the "y" typed next is expected at index 9.
    QCOMPARE(edit.text().size(), 254);
    QVERIFY(!edit.isAtLimit());
    QTest::keyClick(&edit, Qt::Key_Y);
    QCOMPARE(edit.text().size(), 255);
    QCOMPARE(edit.text().at(9), QChar('y'));
    // A selection is overwritten by a typed character.
    edit.selectAll();
    // The text is at its limit again, at 255 bytes. The key must still get through, because
    // replacing the selection makes room for it.
    QTest::keyClick(&edit, Qt::Key_B);
    QCOMPARE(edit.text(), QStringLiteral("b"));
    // Typing a multi-byte character into the last byte cuts it off whole.
    edit.setText(QString(254, 'a'));
    edit.end(false);
    // 254 + 3 = 257 bytes: one byte is free, but the sign needs three, so the old text must remain
    // unchanged.
    edit.insert(QString(QChar(0x20AC)));
    QCOMPARE(edit.text(), QString(254, 'a'));
}

// Each drop is a list of links; `inserted` the text that results, `beeps`
// and `logged` what else happens.
void TestChannelEditHelpers::fileDrops_data()
{
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QStringList>("logged");
    const QString doc = fileLink("this", "notes].txt");
    QString docAddress = doc;
    // Any "]" the address still holds must be escaped, or it would end the opening URL tag early.
    // If the encoding left none, this changes nothing.
    docAddress.replace("]", "\\]");
    QTest::newRow("image and document")
        << QStringList{fileLink("this", "Photo.PNG", false, "/pics"), doc}
        << QStringLiteral("[IMG]vmximage://Photo.PNG?channel=5&path=/pics[/IMG]\n") +
               "[URL=vmxfile://" + docAddress + "]notes\\].txt[/URL]\n"
        << 0 << QStringList{};
    const QString plain = fileLink("this", "plain");
    // The foreign image costs one beep and one log line, and the loop over the links must go on to
    // the next one.
    QTest::newRow("other server's image, the rest still inserted")
        << QStringList{fileLink("other", "x.png"), plain}
        << "[URL=vmxfile://" + plain + "]plain[/URL]\n" << 1
        << QStringList{"4 Cannot link images from another server"};
    const QString folder = fileLink("this", "pics.png", true);
    // The directory flag outranks the extension: a folder called "pics.png" becomes a file link
    // and not an image.
    QTest::newRow("folder named like an image") << QStringList{folder}
                                                << "[URL=vmxfile://" + folder + "]pics.png[/URL]\n" << 0
                                                << QStringList{};
    QTest::newRow("unparsable link skipped") << QStringList{"garbage", plain}
                                             << "[URL=vmxfile://" + plain + "]plain[/URL]\n" << 0
                                             << QStringList{"2 Failed to extract mime file data"};
    // Names that would end the tag are shown as they are, not as markup.
    const QString closing = fileLink("this", "a[/IMG][IMG]http://x/y.png");
    QString closingAddress = closing;
    closingAddress.replace("]", "\\]");
    // The name ends in ".png", yet a file link is expected: inside an IMG tag its brackets would
    // close the tag and open a second image with an address of the name's choosing.
    QTest::newRow("name closing the image tag")
        << QStringList{closing}
        << "[URL=vmxfile://" + closingAddress + "]a\\[/IMG\\]\\[IMG\\]http://x/y.png[/URL]\n" << 0 << QStringList{};
    const QString lineFeed = fileLink("this", "two\nlines.png");
    // The line feed stays in the address as %0A and turns into a space in the label, so one link
    // still takes one line. Like the name with brackets, this one is not shown as an image despite
    // its extension.
    QTest::newRow("line feed in name") << QStringList{lineFeed}
                                       << "[URL=vmxfile://" + QString(lineFeed).replace("\n", "%0A") +
                                              "]two lines.png[/URL]\n"
                                       << 0 << QStringList{};
    const QString longName = fileLink("this", QString(4096, 'n'));
    // The name appears twice, in the address and in the label, and neither may be shortened.
    QTest::newRow("4 KiB name") << QStringList{longName}
                                << "[URL=vmxfile://" + longName + "]" + QString(4096, 'n') + "[/URL]\n" << 0
                                << QStringList{};
}

void TestChannelEditHelpers::fileDrops()
{
    QFETCH(QStringList, links);
    QFETCH(QString, inserted);
    QFETCH(int, beeps);
    QFETCH(QStringList, logged);
    LinkTable table;
    HostDouble host;
    DescEdit edit;
    // The 4 KiB row needs this: its name alone comes to 2 * 4096 = 8192 characters, the default
    // limit, before tags and address are added.
    edit.setMaxLength(0);  // the limit is the editor's own business, tested below
    // The drop compares this handle with the one looked up for a link's uid; "other" gives 8
    // against 7 and so counts as another server.
    edit.setServerConnectionHandlerID(kThisServer);
    std::unique_ptr<QMimeData> data(fileDrop(links));
    QVERIFY(edit.canInsertFromMimeData(data.get()));
    // Capturing starts after the acceptance check, so `logged` describes the insertion alone.
    LogCapture log;
    edit.insertFromMimeData(data.get());
    QCOMPARE(edit.toPlainText(), inserted);
    QCOMPARE(host.beeps, beeps);
    QCOMPARE(log.lines, logged);
}

void TestChannelEditHelpers::clientDrops()
{
    DescEdit edit;
    // The second name carries both BBCode and HTML characters, to show that a client's name is
    // inserted as text.
    QList<ClientMimeItem> clients = {{12, "Anna", "uidA="}, {13, "B [b]ob[/b] & <i>", "uidB="}};
    for (const char* format : {clientmime::kTreeItemClient, clientmime::kContactItem, clientmime::kClientUidList}) {
        edit.clear();
        QMimeData data;
        // A drag from the tree marks its clients and carries the tree's records.
        const bool tree = qstrcmp(format, clientmime::kTreeItemClient) == 0;
        // For a tree drag this format is an empty marker and the records travel under kTreeItem;
        // the other two formats hold the records themselves.
        data.setData(format, tree ? QByteArray() : ClientMimeItem::encode(clients));
        if (tree) data.setData(clientmime::kTreeItem, ClientMimeItem::encode(clients));
        QVERIFY(edit.canInsertFromMimeData(&data));
        edit.insertFromMimeData(&data);
        // Paragraph separators are turned into line feeds first, so the count is the same
        // whichever of them divides the entries. Two clients must give exactly two lines, with no
        // empty one at the end.
        const QStringList lines = edit.toPlainText().split(QChar(0x2029)).join("\n").split("\n");
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(0).startsWith("[URL=client://0/uidA="), qPrintable(lines.at(0)));
        QVERIFY(lines.at(0).endsWith("]Anna[/URL]"));
        QVERIFY(lines.at(1).startsWith("[URL=client://0/uidB="));
        // Had the text been inserted as HTML, "<i>" would have been taken as a tag and vanished
        // from the plain text.
        QVERIFY2(lines.at(1).contains("& <i>"), qPrintable(lines.at(1)));
    }
    // A truncated record: the whole ones before it are inserted, nothing
    // else.
    edit.clear();
    QByteArray bytes = ClientMimeItem::encode(clients);
    // The missing five bytes belong to the second record, so Anna's is complete and one link is
    // expected.
    bytes.chop(5);
    QMimeData cut;
    cut.setData(clientmime::kTreeItemClient, QByteArray());
    cut.setData(clientmime::kTreeItem, bytes);
    edit.insertFromMimeData(&cut);
    QCOMPARE(edit.toPlainText().count("[URL=client://0/"), 1);
    // Garbage only: nothing.
    edit.clear();
    QMimeData garbage;
    // The explicit length is needed because a plain C string would end at its first zero byte and
    // give empty data.
    garbage.setData(clientmime::kContactItem, QByteArray("\x00\x00", 2));
    edit.insertFromMimeData(&garbage);
    QCOMPARE(edit.toPlainText(), QString());
    QVERIFY(!edit.canInsertFromMimeData(nullptr));
}

void TestChannelEditHelpers::textDrops()
{
    DescEdit edit;
    // No limit was set on this editor, so this is the default that the 1,048,576 characters below
    // are cut to.
    QCOMPARE(edit.maxLength(), 8192);
    QCOMPARE(edit.windowTitle(), QStringLiteral("Channel Description"));
    QMimeData data;
    data.setText(QString(1 << 20, 'a'));
    QVERIFY(edit.canInsertFromMimeData(&data));
    edit.insertFromMimeData(&data);
    QCOMPARE(edit.toPlainText().size(), 8192);
    // Rich text arrives as its plain text.
    edit.clear();
    edit.setAcceptRichText(false);
    QMimeData html;
    // The data offers both formats; neither the bold markup nor the image may reach the document.
    html.setHtml("<b>bold</b><img src=\"/etc/passwd\">");
    html.setText("bold");
    edit.insertFromMimeData(&html);
    QCOMPARE(edit.toPlainText(), QStringLiteral("bold"));
}

void TestChannelEditHelpers::orderNewChannel()
{
    TreeItem server(0, Server, "Server", QString(), false);
    QList<TreeItem*> owned;
    const QStringList names = {"First", QString::fromUtf8("\u202Eevil name that is long enough to be cut off"),
                               "Third"};
    TreeItem* parent = new TreeItem(2, Channel, "Parent", QString(), false);
    owned << parent;
    // Parent and child are linked in both directions by separate calls. The items made with new
    // are also kept in `owned` and deleted at the end.
    server.appendChild(parent, 0);
    parent->setParent(&server);
    for (int i = 0; i < names.size(); ++i) {
        auto* c = new TreeItem(20 + i, Channel, names.at(i), QString(), false);
        owned << c;
        parent->appendChild(c, i);
        c->setParent(parent);
    }
    auto* client = new TreeItem(99, Client, "A client", "uid", false);
    owned << client;
    parent->appendChild(client, 3);

    ChannelOrderComboBox combo;
    combo.setChannelItems(1, parent->getID(), parent);
    // One entry for the first position plus three channels. The client is a child too, but gets no
    // entry.
    QCOMPARE(combo.count(), 4);
    QCOMPARE(combo.currentIndex(), 3);
    // The last entry is preselected, so the channel would be sorted after "Third", whose id is 20
    // + 2 = 22.
    QCOMPARE(combo.getSelectedChannelID(), uint64(22));
    QVERIFY(combo.isLastSelected());
    QCOMPARE(combo.itemData(0, Qt::UserRole).typeId(), QMetaType::Int);
    // Entry 0 stands for the first position, so channels are shifted by one: entry 2 is the second
    // channel, id 21.
    QCOMPARE(combo.itemData(2, Qt::UserRole).toULongLong(), 21ull);
    // A right-to-left override in a name ends inside its entry, also when
    // the entry is cut.
    QVERIFY(combo.itemText(2).endsWith(QChar(0x202C)));
    QVERIFY(combo.fontMetrics().horizontalAdvance(combo.itemText(0)) <= ChannelOrderComboBox::kEntryWidthPixels + 2);
    combo.setCurrentIndex(0);
    QCOMPARE(combo.getSelectedChannelID(), uint64(0));
    QVERIFY(!combo.isLastSelected());
    // The top level: the server item's name first; channel id 0 is new.
    combo.setChannelItems(1, 0, &server);
    // The four earlier entries are replaced. The server's one direct child is "Parent"; the
    // channels beneath it are not siblings and stay out.
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("Server"));
    qDeleteAll(owned);
}

void TestChannelEditHelpers::orderErrors()
{
    // A client is no parent: only a broken dialog hands one over, and the
    // CRITICAL line ends the program.
    const EndingLine ended = runEndingCall([] {
        TreeItem client(5, Client, "c", "u", false);
        ChannelOrderComboBox combo;
        combo.setChannelItems(1, 5, &client);
    });
    QCOMPARE(ended.lines, QByteArray("0||Invalid parentChannels in setChannelItems()\n"));
    QVERIFY(!ended.returned);
    QVERIFY(ended.exited);
    // A non-zero code together with `returned` being false tells a stop on error from a call that
    // simply ran to its end.
    QVERIFY(ended.exitCode != 0);

    LogCapture log;
    ChannelOrderComboBox combo;
    // An existing channel whose order cannot be read (no connection).
    TreeItem parent(2, Channel, "p", QString(), false);
    combo.setChannelItems(424242, 3, &parent);
    // This failure is logged at level 1 and the program goes on; the list is left empty and
    // disabled, so no order can be chosen from it.
    QCOMPARE(log.lines, QStringList{"1 Error setting channel items in channel sort combobox"});
    QVERIFY(!combo.isEnabled());
    QCOMPARE(combo.count(), 0);
    // A null parent, unlike the client above, must neither crash nor end the program; it just
    // leaves the list empty.
    combo.setChannelItems(1, 0, nullptr);
    QCOMPARE(combo.count(), 0);
}

QTEST_MAIN(TestChannelEditHelpers)
#include "tst_channeledithelpers.moc"
