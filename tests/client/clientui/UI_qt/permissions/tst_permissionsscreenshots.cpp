// The permission tree and its help pane on a private X server, saved as
// <build>/screenshots/permissions_tree.png and permissions_help.png for
// review: categories, grey unset rows, checked values, a grant and the skip
// warning. The pixels are checked too: the text of an unset row is grey,
// that of a set row dark, and a ticked check box differs from an empty one.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "permissions/permissionshelpwidget.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionstree.h"
#include "permissions/permissionstreeview.h"
#include "ui_permissionstree.h"

namespace {

class BuildConnection : public PermissionsManager::Connection {
public:
    quint64 serverBuild(uint64) const override { return 1500000000; }
};

QString screenshotFolder()
{
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// The darkest grey level in a part of an image.
int darkest(const QImage& image, const QRect& area)
{
    int level = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y)) level = std::min(level, qGray(image.pixel(x, y)));
    return level;
}

}  // namespace

class TestPermissionsScreenshots : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void treeAndHelp();

private:
    QTemporaryDir m_config;
    QTranslator m_texts;
};

void TestPermissionsScreenshots::initTestCase()
{
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
    // The texts the program ships, as a user sees them.
    QVERIFY(m_texts.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translations/permissions_en.qm")));
    QCoreApplication::installTranslator(&m_texts);
}

void TestPermissionsScreenshots::treeAndHelp()
{
    QObject tab;
    PermissionsManager manager(51, &tab, std::make_shared<BuildConnection>());
    manager.onConnected();
    const QStringList names = {"b_client_skip_channelgroup_permissions", "b_client_ignore_bans", "i_client_talk_power",
                               "i_client_needed_talk_power", "b_client_info_view", "i_icon_id"};
    for (int i = 0; i < names.size(); ++i) manager.onPermissionList(uint(i + 1), names.at(i));
    for (uint end : {3u, 6u}) manager.onPermissionListGroupEndID(end);
    uint64 group = 6;
    PermissionsTree tree;
    tree.setup(-1, &manager, nullptr, false, false, &group, QStringLiteral("PermServerGroupWidget"), {}, false);
    tree.setCanView(true);
    tree.resize(640, 420);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.beginUpdate();
    tree.onReceiveGroupPermList(6, 1, 1, 0, 0);           // skip channel group: the warning
    tree.onReceiveGroupPermList(6, 3, 75, 0, 1);          // talk power, skip ticked
    tree.onReceiveGroupPermList(6, 3 | 0x8000, 50, 0, 0); // and its grant
    tree.onReceiveGroupPermList(6, 5, 1, 1, 0);           // a boolean, negated
    tree.onReceiveGroupPermListFinished(6);
    PermissionsTreeView* view = tree.form()->permissionsTreeView;
    view->expandAll();
    view->header()->resizeSection(PermissionsTree::ColPermission, 300);
    QVERIFY(tree.form()->skipWarningLabel2->isVisible());
    QTest::qWait(200);  // let the window paint before the grab
    const QImage shot = tree.grab().toImage();
    QVERIFY(shot.save(screenshotFolder() + QStringLiteral("/permissions_tree.png")));

    // Cell rectangles in the grabbed widget's coordinates.
    auto rectOf = [&](unsigned int id, int column) {
        QStandardItem* cell = tree.columnItem(tree.permissionItem(id), column);
        QRect r = view->visualRect(tree.proxyModel()->mapFromSource(cell->index()));
        r.moveTopLeft(view->viewport()->mapTo(&tree, r.topLeft()));
        return r.adjusted(1, 1, -1, -1);
    };
    // Unset rows are grey, set rows dark.
    const int unset = darkest(shot, rectOf(2, PermissionsTree::ColPermission));
    const int set = darkest(shot, rectOf(3, PermissionsTree::ColPermission));
    QVERIFY2(unset > 80, qPrintable(QString::number(unset)));
    QVERIFY2(set < 60, qPrintable(QString::number(set)));
    QVERIFY(unset - set > 40);
    // Ticked and empty check boxes of the same row look different.
    const QImage ticked = shot.copy(rectOf(5, PermissionsTree::ColNegate));
    const QImage empty = shot.copy(rectOf(5, PermissionsTree::ColSkip));
    QCOMPARE(ticked.size(), empty.size());
    QVERIFY(ticked != empty);
    QVERIFY(darkest(shot, rectOf(5, PermissionsTree::ColNegate)) < darkest(shot, rectOf(5, PermissionsTree::ColSkip)));

    // The help pane, opened from the tree on the talk power row.
    view->setCurrentIndex(tree.proxyModel()->mapFromSource(tree.permissionItem(3)->index()));
    tree.on_permissionHelpButton_clicked();
    PermissionsHelpWidget* pane = PermissionsHelpWidget::instance(&manager);
    QVERIFY(pane != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(pane));
    QTest::qWait(200);
    QVERIFY(pane->grab().save(screenshotFolder() + QStringLiteral("/permissions_help.png")));
    pane->close();
}

QTEST_MAIN(TestPermissionsScreenshots)
#include "tst_permissionsscreenshots.moc"
