// The contacts window on a private X server, saved as
// <build>/screenshots/contacts.png: a friend's name is drawn dark green, a
// blocked client's red.
#include <QDir>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/settings/settingstestsupport.h"
#include "identities/friendfoelist.h"
#include "identities/friendfoemanager.h"
#include "identities/friendfoetreeview.h"

// Fills the contact list with four contacts, shows the window once and grabs it into an image,
// then checks that image and the live view together. The settings folder is redirected before the
// first test touches the list singleton, and the singletons are destroyed after the last. Row
// rectangles are asked of the view after the grab, so nothing may scroll, resize or reorder it in
// between, or the pixel counts would look at the wrong rows.
class TstFriendFoeScreenshots : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    // Pixels of `colour` inside `rect` of the shot.
    static int count(const QImage& shot, const QRect& rect, QColor colour) {
        int n = 0;
        // QRect's bottom() and right() are inclusive, hence <=. An empty rectangle has bottom()
        // above top(), so the loop is skipped and the count is 0.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (shot.pixelColor(x, y).rgb() == colour.rgb()) ++n;
        return n;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        useConfigFolder(m_config.path());
    }
    void cleanupTestCase() { SingletonBase::destroyAll(); }

    void contactsWindow() {
        FriendFoeListData* list = FriendFoeList::instance();
        // The last argument is the status: 0 is expected in green and 1 in red below, while the
        // colour of 2 is not checked.
        list->addFriendFoe(QStringLiteral("Friendly Fran"), QStringLiteral("f"), 0);
        list->addFriendFoe(QStringLiteral("Blocked Bert"), QStringLiteral("b"), 1);
        list->addFriendFoe(QStringLiteral("Neutral Nia"), QStringLiteral("n"), 2);
        // Longer than the column's header, so the column is as wide as the
        // names make it.
        list->addFriendFoe(QStringLiteral("Wilhelmina Longname-Smythe"), QStringLiteral("w"), 0);
        list->getFriendFoe(QStringLiteral("f"))->setSeen(QStringLiteral("s"), 4, QStringLiteral("Alpha"),
                                                        QStringLiteral("alpha.example"), QStringLiteral("Fran"));
        FriendFoeManager window;
        window.show();
        window.adjustToolBoxSize();
        window.treeView->expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The selected row is one whose pixels are not counted, so a highlight there cannot
        // disturb the green and red counts.
        window.selectFriendFoe(QStringLiteral("n"));
        const QImage shot = window.grab().toImage();
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(shot.save(folder + QStringLiteral("/contacts.png")));

        auto rowRect = [&](const QString& uid) {
            const QRect r = window.treeView->visualRect(window.indexOfFriendFoe(list->getFriendFoe(uid)));
            // Viewport coordinates become window coordinates, which the shot uses. Clipping keeps
            // pixelColor() inside the image.
            return QRect(window.treeView->viewport()->mapTo(&window, r.topLeft()), r.size()) &
                   QRect(QPoint(0, 0), shot.size());
        };
        // Every name fits its column as it is painted (bold): nothing is cut.
        for (const QString& uid : {QStringLiteral("f"), QStringLiteral("b"), QStringLiteral("n"), QStringLiteral("w")}) {
            const QModelIndex index = window.indexOfFriendFoe(list->getFriendFoe(uid));
            QStyleOptionViewItem opt;
            opt.initFrom(window.treeView);
            opt.rect = window.treeView->visualRect(index);
            opt.font = window.treeView->font();
            opt.font.setWeight(QFont::Bold);
            opt.fontMetrics = QFontMetrics(opt.font);
            opt.features |= QStyleOptionViewItem::HasDisplay;
            opt.text = index.data().toString();
            opt.decorationSize = window.treeView->iconSize();
            const QVariant icon = index.data(Qt::DecorationRole);
            // Without this flag the style reserves no room for the icon, and the text would seem
            // to have more space than it gets.
            if (icon.isValid()) opt.features |= QStyleOptionViewItem::HasDecoration;
            const QRect text = window.treeView->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, window.treeView);
            // Taken off both sides below: a metric of 2 gives a margin of 3, so a 120 pixel text
            // rectangle leaves 114 for the name.
            const int margin = window.treeView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, window.treeView) + 1;
            QVERIFY2(opt.fontMetrics.horizontalAdvance(opt.text) <= text.width() - 2 * margin, qPrintable(opt.text));
        }
        // Only exact matches count, and smoothed glyph edges are blended with the background, so
        // the threshold is low.
        QVERIFY(count(shot, rowRect(QStringLiteral("f")), QColor(Qt::darkGreen)) > 5);
        QCOMPARE(count(shot, rowRect(QStringLiteral("f")), QColor(Qt::red)), 0);
        QVERIFY(count(shot, rowRect(QStringLiteral("b")), QColor(Qt::red)) > 5);
        QCOMPARE(count(shot, rowRect(QStringLiteral("b")), QColor(Qt::darkGreen)), 0);
    }
};

QTEST_MAIN(TstFriendFoeScreenshots)
#include "tst_friendfoescreenshots.moc"
