// Painting of the channel tree into images with an icon pack of solid
// colours: the icon block at the right edge, oversized icons left out, group
// icons in sort order, spacer lines, repeat spacers, elision, hover drawing
// and the tips of the icons.

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>
#include <QScopeGuard>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QDir>
#include <QtTest>

#include "foundation/singleton.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"
#include "treedelegate.h"
#include "treemodelfixture.h"

using namespace treetest;

namespace {

// Maps an icon ID to a picture on disk; the connection and the other arguments play no part. An
// unknown ID gives an empty path.
class FileIcons : public TreeRemoteIcons {
public:
    QHash<quint32, QString> paths;
    QString getIconPath(uint64, quint32 iconId, uint64, int, uint64) const override { return paths.value(iconId); }
};

// The clients whose data carry the overlay mark.
class MarkedClients : public TreeOverlay {
public:
    QSet<anyID> marked;
    bool clientHasOverlay(uint64, anyID client) const override { return marked.contains(client); }
};

// Records the text alignment of the last row the delegate hands to the
// style.
class AlignmentProbe : public QProxyStyle {
public:
    // Mutable because drawControl is const.
    mutable Qt::Alignment alignment;
    mutable int rows = 0;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Other elements pass through unrecorded. The cast yields null for an option of another
        // type, so such a call is not counted either.
        if (element == CE_ItemViewItem)
            if (const auto* row = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
                alignment = row->displayAlignment;
                ++rows;
            }
        // The row is still drawn, so the probe does not alter the painting.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

struct Painted {
    QImage image;
    // White all over at the start, so a pixel nothing was drawn on reads as qRgb(255, 255, 255).
    explicit Painted(int width, int height = 20) : image(width, height, QImage::Format_ARGB32) { image.fill(Qt::white); }
    QRgb at(int x, int y) const { return image.pixel(x, y); }
};

// Stands in for what a view would pass to the delegate: an enabled row, neither selected nor under
// the mouse, with the application's font. Tests that compute text widths use that same font.
QStyleOptionViewItem optionFor(const QRect& rect) {
    QStyleOptionViewItem option;
    option.rect = rect;
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.state = QStyle::State_Enabled;
    option.decorationSize = QSize(16, 16);
    option.palette = QApplication::palette();
    return option;
}

}  // namespace

// The icon files and the remote icon seam are set up once for all tests; model, library tables and
// delegate are new in each. Options kept in static members of the delegate outlast a test, so
// whoever changes one has to put it back.
class TestTreeDelegate : public QObject {
    Q_OBJECT
    QTemporaryDir m_pack;
    // The seam holds a plain pointer to this object, which is why cleanupTestCase takes it out
    // again.
    FileIcons m_icons;

    void paint(TreeDelegate& delegate, ModelFixture& f, TreeItem* item, Painted& out, const QRect& rect) {
        // The painter ends when this helper returns, so the caller can then read the pixels.
        QPainter painter(&out.image);
        delegate.paint(&painter, optionFor(rect), f.model->indexOf(item));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_pack.isValid());
        // The music icon is 24x24 and must be left out.
        writeIconPack(m_pack.path(),
                      iconNames() << QStringLiteral("16x16_overwolf.png") << QStringLiteral("16x16_overwolf_selected.png"),
                      {{QStringLiteral("16x16_music.png"), 24}});
        // These are the icon IDs that the group tests give to their groups.
        for (quint32 id : {30u, 70u, 90u}) {
            QImage image(16, 16, QImage::Format_ARGB32);
            const QString path = m_pack.filePath(QStringLiteral("icon_%1.png").arg(id));
            // Coloured by the full path, unlike the pack's icons, which are coloured by file name.
            // Checks must therefore use colourOf(m_icons.paths.value(id)).
            image.fill(colourOf(path));
            QVERIFY(image.save(path));
            m_icons.paths.insert(id, path);
        }
        treeseams::setRemoteIcons(&m_icons);
    }
    void cleanupTestCase() {
        // Detached first, so that nothing torn down below can still reach the icons through the
        // seam.
        treeseams::setRemoteIcons(nullptr);
        SingletonBase::destroyAll();
        SettingsDatabase::destroy();
    }

    void iconBlockFlushRight_data() {
        QTest::addColumn<bool>("withBigIcon");
        QTest::addColumn<QStringList>("drawn");
        QTest::newRow("three icons") << false << QStringList{"16x16_default.png", "16x16_register.png", "16x16_moderated.png"};
        // Expects the same drawn icons as the row above: the big one must neither show nor leave a
        // hole.
        QTest::newRow("big icon left out") << true << QStringList{"16x16_default.png", "16x16_register.png", "16x16_moderated.png"};
    }
    void iconBlockFlushRight() {
        QFETCH(bool, withBigIcon);
        QFETCH(QStringList, drawn);
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("A"));
        // Default flag, password and needed talk power each bring one icon, in the order of the
        // `drawn` column.
        c->setDefault(true);
        c->setPassword(true);
        f.lib.setInt(KChannel, 1, channel_needed_talk_power, 5);
        if (withBigIcon) f.lib.setInt(KChannel, 1, channel_codec, 5);
        TreeDelegate delegate(&f.view);
        // The icon list still holds the oversized icon, four entries against three drawn; it is
        // the painting that drops it.
        QCOMPARE(delegate.getChannelIcons(c).size(), drawn.size() + (withBigIcon ? 1 : 0));
        Painted out(300);
        paint(delegate, f, c, out, QRect(0, 0, 300, 20));
        const int m = static_cast<int>(drawn.size());
        for (int i = 0; i < m; ++i) {
            // Each icon takes 20 pixels, counted back from the right edge 299. With three icons x
            // is 240, 260 and 280.
            const int x = 299 - 20 * m + 1 + 20 * i;
            // A 16 pixel icon in a row of 20 starts at y 2 and ends at y 17. This line and the
            // next test opposite corners, so a shifted or scaled picture fails.
            QCOMPARE(out.at(x, 2), colourOf(drawn.at(i)));
            QCOMPARE(out.at(x + 15, 17), colourOf(drawn.at(i)));
            // The first icon covers x 240 to 255, so x 257 lies in the gap of four pixels before
            // the next.
            QVERIFY(out.at(x + 17, 9) != colourOf(drawn.at(i)));  // the gap
        }
        // For three icons this is x 237, just left of the block, where the background must be
        // untouched.
        QVERIFY(out.at(299 - 20 * m - 2, 9) == qRgb(255, 255, 255));
    }

    // The status icons of a row (bare file names) come from the default
    // pack's folder, whatever pack is active.
    void statusIconsFromTheDefaultFolder() {
        QVERIFY(QDir().mkpath(m_pack.filePath(QStringLiteral("gfx/other"))));
        // Black cannot come from colourOf, so a pixel from the wrong pack is told apart with
        // certainty.
        QImage black(16, 16, QImage::Format_ARGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(m_pack.filePath(QStringLiteral("gfx/other/16x16_default.png"))));
        IconManager::setIconPack(QStringLiteral("other"));
        // A failing QCOMPARE returns from the function at once. The guard runs in that case too,
        // so later tests do not inherit the other pack or pixmaps cached under it.
        const auto restore = qScopeGuard([] {
            IconManager::setIconPack(QString());
            QPixmapCache::clear();
        });
        // Earlier tests may have left this icon in the cache, and then the lookup of the file
        // would not be exercised.
        QPixmapCache::clear();
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("A"));
        c->setDefault(true);
        TreeDelegate delegate(&f.view);
        Painted out(300);
        paint(delegate, f, c, out, QRect(0, 0, 300, 20));
        // x 288, the middle of a single icon at 280 to 295.
        QCOMPARE(out.at(299 - 20 + 1 + 8, 9), colourOf(QStringLiteral("16x16_default.png")));
    }

    void channelNotConnectedHasNoIcons() {
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("A"));
        c->setDefault(true);
        c->setPassword(true);
        // This error on one flag empties the whole list, although the default flag and the
        // password would each give an icon.
        f.lib.setError(KChannel, 1, channel_forced_silence, 0x702);
        TreeDelegate delegate(&f.view);
        QVERIFY(delegate.getChannelIcons(c).isEmpty());
        // With this other error just the flag that could not be read is passed over, and the two
        // remaining icons stay.
        f.lib.setError(KChannel, 1, channel_forced_silence, 0x300);
        QCOMPARE(delegate.getChannelIcons(c).size(), 2);
        // There is no channel 99, so the read fails and the needed talk power falls back to 0.
        QCOMPARE(delegate.getChannelNeededTalkPower(99), 0);
    }

    // A failed read while painting names the connection it belongs to (the
    // fixture's view has handler id 1).
    void failedReadIsLoggedWithItsConnection() {
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("A"));
        f.lib.setError(KChannel, 1, channel_forced_silence, 0x1);
        QString channel;
        // Starts at 0, so the 1 checked below can only come from the observer.
        unsigned long long id = 0;
        // The lambda captures the locals by reference. It is removed right after the call, before
        // they go out of scope.
        uilog::setHandlerObserverForTesting([&](int, const QString& text, const QString& word, unsigned long long handler) {
            // Other messages may be logged during the call; the prefix picks out the one for the
            // planted error.
            if (text.startsWith(QStringLiteral("Error querying channel forced silence flag"))) {
                channel = word;
                id = handler;
            }
        });
        TreeDelegate delegate(&f.view);
        delegate.getChannelIcons(c);
        uilog::setHandlerObserverForTesting({});
        QCOMPARE(channel, QStringLiteral("ClientUI"));
        QCOMPARE(id, 1ULL);
    }

    void groupIconsInSortOrder() {
        ModelFixture f;
        FakeGroups groups;
        // The fourth value is the sort ID and the last the icon ID, which here is ten times the
        // group ID so that the pictures are easy to match.
        groups.server.insert(7, {7, QStringLiteral("Seven"), 0, 20, 70});
        groups.server.insert(3, {3, QStringLiteral("Three"), 0, 0, 30});
        // An icon ID of 0 means that the group has no picture, so it must add nothing to the list.
        groups.server.insert(5, {5, QStringLiteral("NoIcon"), 0, 0, 0});
        groups.channel.insert(9, {9, QStringLiteral("Chan"), 0, 0, 90});
        // The view borrows the lists; they have to stay alive while icons are asked for.
        f.view.groups = &groups;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* cl = f.client(10, 1, QStringLiteral("x"));
        // The empty item between the two commas must be skipped, not read as a group.
        f.lib.setString(KClient, 10, client_servergroups, QStringLiteral("7,,3,5"));
        f.lib.setInt(KClient, 10, client_channel_group_id, 9);
        TreeDelegate delegate(&f.view);
        const QList<TreeIconInfo> icons = delegate.getClientIcons(cl);
        // One channel group and two server groups; group 5 is dropped.
        QCOMPARE(icons.size(), 3);
        // The channel group leads. Among the server groups Three sorts by its own ID, 3, because
        // its sort ID is 0, and so precedes Seven with 20.
        QCOMPARE(icons.at(0).tip, QStringLiteral("Chan [Channel Group]"));
        QCOMPARE(icons.at(1).tip, QStringLiteral("Three [Server Group]"));
        QCOMPARE(icons.at(2).tip, QStringLiteral("Seven [Server Group]"));
        Painted out(300);
        paint(delegate, f, cl, out, QRect(0, 0, 300, 20));
        // Three icons start at x 240, 260 and 280; each is probed four pixels in.
        QCOMPARE(out.at(300 - 60 + 4, 9), colourOf(m_icons.paths.value(90)));
        QCOMPARE(out.at(300 - 40 + 4, 9), colourOf(m_icons.paths.value(30)));
        QCOMPARE(out.at(300 - 20 + 4, 9), colourOf(m_icons.paths.value(70)));
        // A list that cannot be read: no icons at all.
        f.lib.setError(KClient, 10, client_servergroups, 0x1);
        // The channel group's icon goes as well, even though its ID could still be read.
        QVERIFY(delegate.getClientIcons(cl).isEmpty());
    }

    // Server group icons in the order of the server's group lists: sort id
    // (the group id when it is 0) as a signed number, then the group id.
    void serverGroupIconOrder_data() {
        QTest::addColumn<int>("sortOfSeven");
        QTest::addColumn<int>("sortOfThree");
        QTest::addColumn<QStringList>("tips");
        const QString seven = QStringLiteral("Seven [Server Group]");
        const QString three = QStringLiteral("Three [Server Group]");
        // Keys 20 for Seven and 3 for Three, whose sort ID of 0 is replaced by its group ID.
        QTest::newRow("sort id before group id") << 20 << 0 << QStringList{three, seven};
        // -5 comes before 3. Taken as an unsigned 32-bit number it would be 4294967291 and put
        // Seven last.
        QTest::newRow("negative sort id first") << -5 << 0 << QStringList{seven, three};
        // Seven has sort ID 3 and Three falls back to 3, so the keys tie and the lower group ID
        // decides.
        QTest::newRow("equal keys by group id") << 3 << 0 << QStringList{three, seven};
        // -9 comes before -1; the group IDs, 3 and 7, do not count here.
        QTest::newRow("both negative") << -1 << -9 << QStringList{three, seven};
    }
    void serverGroupIconOrder() {
        QFETCH(int, sortOfSeven);
        QFETCH(int, sortOfThree);
        QFETCH(QStringList, tips);
        ModelFixture f;
        FakeGroups groups;
        groups.server.insert(7, {7, QStringLiteral("Seven"), 0, sortOfSeven, 70});
        groups.server.insert(3, {3, QStringLiteral("Three"), 0, sortOfThree, 30});
        f.view.groups = &groups;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* cl = f.client(10, 1, QStringLiteral("x"));
        // Listed as 7 before 3, so a result in the order of the string would fail the rows that
        // expect Three first.
        f.lib.setString(KClient, 10, client_servergroups, QStringLiteral("7,3"));
        TreeDelegate delegate(&f.view);
        QStringList drawn;
        for (const TreeIconInfo& icon : delegate.getClientIcons(cl)) drawn << icon.tip;
        QCOMPARE(drawn, tips);
    }

    void talkPowerIcons_data() {
        QTest::addColumn<int>("talkPower");
        QTest::addColumn<bool>("insufficient");
        QTest::newRow("30 of 50") << 30 << true;
        // Talk power equal to what the channel needs is enough; the muted icon is for less than
        // that.
        QTest::newRow("50 of 50") << 50 << false;
    }
    void talkPowerIcons() {
        QFETCH(int, talkPower);
        QFETCH(bool, insufficient);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        f.lib.setInt(KChannel, 1, channel_needed_talk_power, 50);
        TreeItem* cl = f.client(10, 1, QStringLiteral("x"), talkPower);
        TreeDelegate delegate(&f.view);
        const QList<TreeIconInfo> icons = delegate.getClientIcons(cl);
        // Looks for this one icon and leaves open which others the client may have.
        QCOMPARE(icons.contains(TreeIconInfo{QStringLiteral("16x16_input_muted.png"), QStringLiteral("Insufficient Talk power")}),
                 insufficient);
    }

    void countryFlags_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("file");
        // The upper-case code has to be lowered to match the file name.
        QTest::newRow("two letters") << "DE" << "countries/de.png";
        // The code comes from the other client and ends up in a file name, so anything but two
        // plain letters must give no flag.
        QTest::newRow("path in the code") << "../../etc/x" << "";
        QTest::newRow("three letters") << "deu" << "";
        // Two characters long, so a test of the length alone would let it through.
        QTest::newRow("non-ASCII") << QString::fromUtf8("dé") << "";
        QTest::newRow("empty") << "" << "";
    }
    void countryFlags() {
        QFETCH(QString, code);
        QFETCH(QString, file);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* cl = f.client(10, 1, QStringLiteral("x"));
        f.lib.setString(KClient, 10, client_country, code);
        TreeDelegate delegate(&f.view);
        // Static, hence shared by all delegates. It is on just around the call, with no check in
        // between that could return early and leave it set.
        TreeDelegate::s_enableCountryFlags = true;
        const QList<TreeIconInfo> icons = delegate.getClientIcons(cl);
        TreeDelegate::s_enableCountryFlags = false;
        // The flag is the last icon of a row. An empty list stands for no flag, which the rows
        // with an empty file name expect.
        QCOMPARE(icons.isEmpty() ? QString() : icons.last().fileName, file);
        // Rows without a flag have nothing to look for in a painted image.
        if (file.isEmpty()) return;
        Painted out(300);
        TreeDelegate::s_enableCountryFlags = true;
        paint(delegate, f, cl, out, QRect(0, 0, 300, 20));
        TreeDelegate::s_enableCountryFlags = false;
        QCOMPARE(out.at(300 - 20 + 4, 9), colourOf(QStringLiteral("countries/de.png")));
    }

    void spacerLine() {
        ModelFixture f;
        // The last argument makes this a channel whose name may be read as a spacer; the check
        // below confirms that it was.
        TreeItem* c = f.channel(1, 0, QStringLiteral("[spacer]___"), 0, true);
        QVERIFY(c->isSpacer());
        TreeDelegate delegate(&f.view);
        Painted out(100);
        paint(delegate, f, c, out, QRect(0, 0, 100, 20));
        const QRgb ink = qRgb(0, 0, 0);
        // In a row 100 pixels wide the line runs from x 2 to x 97, at half the height. The pixels
        // 1 and 98 just beyond its ends must stay free.
        QCOMPARE(out.at(2, 10), ink);
        QCOMPARE(out.at(50, 10), ink);
        QCOMPARE(out.at(97, 10), ink);
        QVERIFY(out.at(1, 10) != ink);
        QVERIFY(out.at(98, 10) != ink);
        // Well above the line, so a filled block would not pass for one.
        QVERIFY(out.at(50, 5) != ink);
    }

    void emptySpacerDrawsOnlyPanel() {
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("[spacer]"), 0, true);
        TreeDelegate delegate(&f.view);
        Painted out(100);
        paint(delegate, f, c, out, QRect(0, 0, 100, 20));
        // Scans y 10, the height at which a spacer line would be drawn, over the full width.
        for (int x = 0; x < 100; ++x) QCOMPARE(out.at(x, 10), qRgb(255, 255, 255));
    }

    // The alignment a spacer's text is drawn with: only the centred kind is
    // centred vertically too.
    void spacerTextAlignment_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("alignment");
        // Horizontal flag alone: no vertical alignment is added, in contrast to the centred row
        // below.
        QTest::newRow("left") << "[spacer]Text" << int(Qt::AlignLeft);
        QTest::newRow("centred") << "[cspacer]Text" << int(Qt::AlignCenter);
        QTest::newRow("right") << "[rspacer]Text" << int(Qt::AlignRight);
        QTest::newRow("repeat") << "[*spacer]ab" << int(Qt::AlignLeft);
    }
    void spacerTextAlignment() {
        QFETCH(QString, name);
        QFETCH(int, alignment);
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, name, 0, true);
        QVERIFY(c->isSpacer());
        // QWidget::setStyle does not take ownership. The probe is declared before the host and so
        // is destroyed after it.
        AlignmentProbe probe;
        QWidget host;
        host.setStyle(&probe);
        TreeDelegate delegate(&f.view);
        QStyleOptionViewItem option = optionFor(QRect(0, 0, 200, 20));
        // The style is reached through the option's widget; without it the probe would not see the
        // row.
        option.widget = &host;
        Painted out(200);
        QPainter painter(&out.image);
        delegate.paint(&painter, option, f.model->indexOf(c));
        // Exactly one row reached the style, so the recorded alignment belongs to the spacer's
        // text.
        QCOMPARE(probe.rows, 1);
        QCOMPARE(int(probe.alignment), alignment);
    }

    void repeatSpacerCopies() {
        // The text repeats (right - left - w - 1) / w more times: with w = 10
        // and right - left = 99, 8 copies are added to the first.
        ModelFixture f;
        // The same font optionFor uses. Glyph widths differ between systems, so the test looks for
        // a text that fits its numbers instead of fixing one.
        const QFontMetrics metrics(QApplication::font());
        QString unit;
        // Takes the first candidate whose width divides 10 and repeats it up to 10 pixels: one of
        // 5 pixels is doubled. The test for a width above 0 comes first because it guards the
        // modulo.
        for (const QString candidate : {"-", "--", "---", "=", "==", "x", "xx", "|", "||", "|||", "||||", "=-", "#", "##"})
            if (metrics.horizontalAdvance(candidate) > 0 && 10 % metrics.horizontalAdvance(candidate) == 0) {
                unit = QString(candidate).repeated(10 / metrics.horizontalAdvance(candidate));
                break;
            }
        if (unit.isEmpty()) QSKIP("no text of 10 pixels in this font");
        // Measured again as a whole, since a repeated text need not be exactly as wide as the sum
        // of its parts.
        QCOMPARE(metrics.horizontalAdvance(unit), 10);
        TreeItem* c = f.channel(1, 0, QStringLiteral("[*spacer]") + unit, 0, true);
        QCOMPARE(c->getSpacerAlignment(), 3);
        // (99 - 0 - 10 - 1) / 10 is 8 in whole numbers, so nine units in all.
        QCOMPARE(TreeDelegate::repeatedSpacerText(unit, metrics, 0, 99), unit.repeated(9));
        // (20 - 0 - 10 - 1) / 10 is 0, so the text stays single although a second copy would just
        // fit in 20 pixels.
        QCOMPARE(TreeDelegate::repeatedSpacerText(unit, metrics, 0, 20), unit);
    }

    void elision() {
        ModelFixture f;
        const QString name = QStringLiteral("A very long channel name that will not fit in the row at all");
        TreeItem* c = f.channel(1, 0, name);
        TreeItem* shortOne = f.channel(2, 0, QStringLiteral("B"));
        TreeDelegate delegate(&f.view);
        // Connected before the first paint, so that its signal is counted.
        QSignalSpy widths(&delegate, &TreeDelegate::maxColumnWidth);
        Painted out(120);
        paint(delegate, f, c, out, QRect(0, 0, 120, 20));
        QCOMPARE(widths.count(), 1);
        // The signal carries the width of the full name, not of the shortened text that was drawn,
        // plus 28 pixels for the rest of the row.
        QCOMPARE(widths.first().first().toInt(), QFontMetrics(QApplication::font()).horizontalAdvance(name) + 28);
        paint(delegate, f, shortOne, out, QRect(0, 0, 120, 20));
        // Still one: a name that fits sends no signal.
        QCOMPARE(widths.count(), 1);
    }

    void hoverAndTips() {
        ModelFixture f;
        // With this permission the other client's request can be granted, which is why the tip
        // offers the double click.
        f.view.talkerPermission = true;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* other = f.client(10, 1, QStringLiteral("other"));
        f.lib.setInt(KClient, 10, client_talk_request, 1);
        TreeDelegate delegate(&f.view);
        const QString file = QStringLiteral("16x16_request_talk_power.png");
        Painted plain(300);
        paint(delegate, f, other, plain, QRect(0, 0, 300, 20));
        const int x = 300 - 20 + 1 - 1;  // right edge 299: x0 = 280
        QCOMPARE(plain.at(x + 4, 9), colourOf(file));
        const auto positions = other->getIconPositions();
        // Painting stores where the clickable icon landed: x 280, y 2 (half of the 4 spare pixels
        // in a row of 20) and no hover mark.
        QCOMPARE(positions.value(IconRequestTalkPower), (TreeIconPosition{IconRequestTalkPower, 280, 2, 0}));
        const auto tips = delegate.iconToolTips(other);
        // Tips are built from the icons last painted, so they must not be asked for before a
        // paint.
        QCOMPARE(tips.size(), 1);
        QCOMPARE(tips.first().first, QPoint(280, 2));
        QCOMPARE(tips.first().second, QStringLiteral("Talk Power requested\n(Double click to grant request)"));
        // The view marks the icon hovered; the next paint shows the disabled
        // picture and stores the mark cleared.
        other->setIconPosition({IconRequestTalkPower, 280, 2, 3});
        Painted hovered(300);
        paint(delegate, f, other, hovered, QRect(0, 0, 300, 20));
        // Same place as in the plain image; a different colour shows that another picture was
        // drawn.
        QVERIFY(hovered.at(284, 9) != colourOf(file));
        // The mark lasts for one paint. While the pointer stays on the icon, the view has to set
        // it again before each repaint.
        QCOMPARE(other->getIconPositions().value(IconRequestTalkPower).hover, 0);
        // Tips only inside the square of the last paint.
        QWidget viewport;
        // The icon covers x 280 to 295 and y 2 to 17, so (285, 10) lies on it and (250, 10) to its
        // left.
        QHelpEvent inside(QEvent::ToolTip, QPoint(285, 10), QPoint(285, 10));
        QHelpEvent outside(QEvent::ToolTip, QPoint(250, 10), QPoint(250, 10));
        // Clears any earlier tip; otherwise the empty text expected below could fail for the wrong
        // reason.
        QToolTip::hideText();
        delegate.helpEvent(&outside, nullptr, optionFor(QRect(0, 0, 300, 20)), f.model->indexOf(other));
        QVERIFY(QToolTip::text().isEmpty());
        delegate.helpEvent(&inside, nullptr, optionFor(QRect(0, 0, 300, 20)), f.model->indexOf(other));
        // Spaces become non-breaking so that the tip does not wrap, while the line break in the
        // text is kept.
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("<html><p style='white-space:nowrap'>Talk&nbsp;Power&nbsp;requested\n"
                                                      "(Double&nbsp;click&nbsp;to&nbsp;grant&nbsp;request)</p></html>"));
        QToolTip::hideText();
        // The delegate remembers icons per item. It has to drop them when an item goes, or its
        // records would refer to a deleted one.
        delegate.onTreeItemDeleted(other);
        QVERIFY(delegate.iconToolTips(other).isEmpty());
    }

    // In a view, as Qt asks once the pointer rests on the icon: the icon's
    // tip is shown and is still there well after Qt's hide delay (300 ms);
    // the model has no tool-tip text, and a tip handed on to the base class
    // would be hidden again.
    void iconTipStaysInAView() {
        ModelFixture f;
        f.view.talkerPermission = true;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* other = f.client(10, 1, QStringLiteral("other"));
        f.lib.setInt(KClient, 10, client_talk_request, 1);
        TreeDelegate delegate(&f.view);
        // Declared after the delegate, so it is destroyed first. A view does not own its delegate,
        // and the delegate must outlive it.
        QTreeView view;
        view.setItemDelegate(&delegate);
        view.setModel(f.model.get());
        // The client sits below a channel; a collapsed row would not be painted and would have no
        // icon position.
        view.expandAll();
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Positions exist once the row has been painted, and a shown window is painted later from
        // the event loop, so this has to wait.
        QTRY_VERIFY(!delegate.iconToolTips(other).isEmpty());
        // The stored point is the icon's top left corner; five pixels further in lies safely on
        // the picture.
        const QPoint at = delegate.iconToolTips(other).first().first + QPoint(5, 5);
        QToolTip::hideText();
        // Hiding can take a moment. Waiting for it makes sure that the tip seen later was raised
        // by the event sent below.
        QTRY_VERIFY(!QToolTip::isVisible());
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        // Sent to the viewport, so the event takes the view's own path to the delegate instead of
        // calling helpEvent directly.
        QApplication::sendEvent(view.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        const QString text = QToolTip::text();
        QVERIFY2(text.contains(QStringLiteral("Talk&nbsp;Power&nbsp;requested")), qPrintable(text));
        // More than three times the hide delay, so a tip about to be hidden would be gone by now.
        QTest::qWait(1000);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();
    }

    // Another client's overlay mark comes after his talk request and before
    // his country flag, is clickable, shows its own picture while hovered,
    // and stays away while the design option is off.
    void overlayMark() {
        ModelFixture f;
        MarkedClients overlay;
        overlay.marked.insert(10);
        treeseams::setOverlay(&overlay);
        // Created after the overlay and thus run before it is destroyed, so the seam never points
        // to a dead object. It also restores both static options when a check fails halfway.
        const auto restore = qScopeGuard([] {
            treeseams::setOverlay(nullptr);
            TreeDelegate::s_enableCountryFlags = false;
            TreeDelegate::s_enableOverwolfIcons = true;
        });
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* marked = f.client(10, 1, QStringLiteral("x"));
        TreeItem* plain = f.client(11, 1, QStringLiteral("y"));
        f.lib.setInt(KClient, 10, client_talk_request, 1);
        f.lib.setString(KClient, 10, client_country, QStringLiteral("DE"));
        TreeDelegate delegate(&f.view);
        TreeDelegate::s_enableCountryFlags = true;
        QStringList files;
        for (const TreeIconInfo& icon : delegate.getClientIcons(marked)) files << icon.fileName;
        // Fixes the order of all three icons: request, mark, flag.
        QCOMPARE(files, (QStringList{"16x16_request_talk_power.png", "16x16_overwolf.png", "countries/de.png"}));
        QCOMPARE(delegate.getClientIcons(marked).at(1).tip, QStringLiteral("Using Overwolf"));
        const TreeIconInfo mark{QStringLiteral("16x16_overwolf.png"), QStringLiteral("Using Overwolf")};
        // Client 11 is not in the marked set, so the mark follows the client and not the option
        // alone.
        QVERIFY(!delegate.getClientIcons(plain).contains(mark));
        // Without the flag the mark becomes the last icon, which the positions below rely on.
        TreeDelegate::s_enableCountryFlags = false;

        Painted out(300);
        paint(delegate, f, marked, out, QRect(0, 0, 300, 20));
        // Two icons flush right: the mark is the last, at x 280.
        QCOMPARE(marked->getIconPositions().value(IconOverwolf), (TreeIconPosition{IconOverwolf, 280, 2, 0}));
        QCOMPARE(out.at(284, 9), colourOf(QStringLiteral("16x16_overwolf.png")));
        marked->setIconPosition({IconOverwolf, 280, 2, 3});
        Painted hovered(300);
        paint(delegate, f, marked, hovered, QRect(0, 0, 300, 20));
        // Unlike the talk request, which turns to its disabled picture, the mark has a second file
        // for the hovered state.
        QCOMPARE(hovered.at(284, 9), colourOf(QStringLiteral("16x16_overwolf_selected.png")));

        TreeDelegate::s_enableOverwolfIcons = false;
        // The client is still marked in the overlay; the option alone removes the icon.
        QVERIFY(!delegate.getClientIcons(marked).contains(mark));
    }

    // A request is 64 bits wide: one of 2^32 is a request like any.
    void ownTalkRequest_data() {
        QTest::addColumn<qint64>("request");
        QTest::newRow("1") << qint64(1);
        // The low 32 bits of this value are 0, so a read through an int would take it for no
        // request at all.
        QTest::newRow("2^32") << qint64(4294967296);
    }
    void ownTalkRequest() {
        QFETCH(qint64, request);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        // Client 1 is the own client, as FakeLibrary reports 1 as the own ID by default.
        TreeItem* own = f.client(1, 1, QStringLiteral("me"));
        f.lib.setInt(KClient, 1, client_talk_request, request);
        TreeDelegate delegate(&f.view);
        const QList<TreeIconInfo> icons = delegate.getClientIcons(own);
        QCOMPARE(icons.size(), 1);
        // For the own client the icon offers to cancel the request, where another's offers to
        // grant it.
        QCOMPARE(icons.first().fileName, QStringLiteral("16x16_request_talk_power_cancel.png"));
        QVERIFY(icons.first().tip.endsWith(QStringLiteral("(Double click to cancel request)")));
        Painted out(300);
        paint(delegate, f, own, out, QRect(0, 0, 300, 20));
        // The lookup yields a default entry when nothing is stored, so comparing the kind shows
        // that painting did record this icon.
        QCOMPARE(own->getIconPositions().value(IconRequestTalkPower).kind, int(IconRequestTalkPower));
        // After a disconnect nothing painted before may still give tips, even though the item
        // itself is alive.
        delegate.onServerViewDisconnected();
        QVERIFY(delegate.iconToolTips(own).isEmpty());
    }
};

// Supplies main() with the application object that fonts, widgets and tool tips need. The moc file
// is included because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestTreeDelegate)
#include "tst_treedelegate.moc"
