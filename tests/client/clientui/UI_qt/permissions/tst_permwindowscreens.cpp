// Screenshots of the permissions window (server group tab with the
// administrator among the members) and of a permission overview on a
// private X server, saved to <build>/screenshots/ for review; the
// permanent groups' blue and the highlight grey are found in the pixels.
#include <QDir>
#include <QListView>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QtTest>

#include "liveviewfixture.h"
#include "permissions/permchunks.h"
#include "permissions/permgroupwidgets.h"
#include "permissions/permissionnametable.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionswidget.h"
#include "permissions/permoverviewdialog.h"
#include "permissions/permseams.h"

using namespace liveview;

namespace {

// One test drives the real permission widgets over a live connection and judges them by their
// rendered pixels. RealPermissions goes into the server view's seams before connecting, so the
// view hands back a real PermissionsManager. The window is filled by the server's answers, while
// the overview dialog is fed by hand through its callbacks. Both are grabbed as images, and
// countNear searches one row's rectangle in each.
class RealPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        return new PermissionsManager(scHandlerID, parent);
    }
};

QString shotFolder() {
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Pixels near the colour inside the rectangle.
int countNear(const QImage& image, const QRect& rect, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace

class TestPermWindowScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Process::get(); }
    void windowAndOverview();
};

void TestPermWindowScreens::windowAndOverview() {
    LiveView lv;
    ServerViewSeams::current().permissions = std::make_shared<RealPermissions>();
    for (const char* n : permissionnametable::kNames) lv.config.permissionNames.emplace_back(n);
    lv.config.groups = true;
    lv.config.adminFirstClient = true;
    PermissionsManager::setAdvancedPermissions(true);
    QVERIFY(lv.connect());
    auto* manager = qobject_cast<PermissionsManager*>(lv.view->permissionsManager());
    QVERIFY(manager != nullptr);
    // Permission data arrives after the connect, so the window is opened only once a needed value
    // is known.
    QTRY_VERIFY_WITH_TIMEOUT(manager->getNeededPermission(QStringLiteral("i_group_modify_power")) > 0, 30000);
    QPointer<PermissionsWidget> window = PermissionsWidget::showPermissionsWidget(lv.view, 0, 0, QString(), 0);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    PermChunkGroups* block = window->serverGroupWidget()->groupsBlock();
    QTRY_VERIFY_WITH_TIMEOUT(block->model()->rowCount() > 3, 30000);
    // The row is found by its stored group id, not by position or name; -1 remains when no row
    // carries it.
    int admin = -1;
    for (int row = 0; row < block->model()->rowCount(); ++row)
        if (block->model()->item(row)->data(PermChunkGroups::RoleID).toULongLong() == 6) admin = row;
    QVERIFY(admin >= 0);
    block->groupsListView()->setCurrentIndex(block->model()->index(admin, 0));
    QTRY_COMPARE_WITH_TIMEOUT(window->serverGroupWidget()->clientsList()->model()->rowCount(), 1, 20000);
    QTest::qWait(300);
    const QImage shot = window->grab().toImage();
    QVERIFY(shot.save(shotFolder() + QStringLiteral("/permissions_window.png")));
    // Permanent groups are written in blue: look at another row than the
    // current one, whose text the highlight colours.
    const int other = admin == 0 ? 1 : 0;
    const QRect rowRect = block->groupsListView()->visualRect(block->model()->index(other, 0));
    // visualRect counts from the viewport, the grabbed image from the window: a row at y 20 in a
    // viewport at y 100 lies at y 120 in the image.
    const QPoint origin = block->groupsListView()->viewport()->mapTo(window.data(), QPoint(0, 0));
    QVERIFY2(countNear(shot, rowRect.translated(origin), QColor(Qt::blue), 60) > 0, "no blue group name");

    // An overview of the own client, filled as the server view fills it.
    PermOverviewDialog* overview = PermOverviewDialog::getDialog(lv.view, lv.server->databaseIdOf(0), lv.ownId(), kDefault);
    const unsigned int talk = manager->getPermissionIDByName(QStringLiteral("i_client_talk_power"));
    // Three sources give the same permission different values, so the dialog has one effective
    // entry to select and several rows behind it.
    overview->onPermissionOverview(0, 6, 0, talk, 75, 0, 0);
    overview->onPermissionOverview(0, 8, 0, talk, 10, 0, 0);
    overview->onPermissionOverview(2, kDefault, 0, talk, 20, 0, 0);
    overview->onPermissionOverviewFinished();
    overview->show();
    QVERIFY(QTest::qWaitForWindowExposed(overview));
    QTreeWidgetItem* effective = overview->allItem()->child(0);
    overview->allItem()->setExpanded(true);
    overview->treeWidget()->setCurrentItem(effective);
    QTreeWidgetItem* highlighted = overview->serverGroupsSection()->child(0)->child(0);
    // visualItemRect is empty for an item under a collapsed parent, and countNear would then find
    // nothing.
    overview->serverGroupsSection()->child(0)->setExpanded(true);
    QTest::qWait(300);
    const QImage view = overview->grab().toImage();
    QVERIFY(view.save(shotFolder() + QStringLiteral("/permissions_overview.png")));
    QTreeWidget* tree = overview->treeWidget();
    const QRect cell = tree->visualItemRect(highlighted);
    const QPoint treeOrigin = tree->viewport()->mapTo(overview, QPoint(0, 0));
    QVERIFY2(countNear(view, cell.translated(treeOrigin), QColor(Qt::gray), 8) > 20, "no highlight grey");
    // Both widgets go while lv, and with it the view they were opened for, still exists.
    delete overview;
    delete window.data();
}

QTEST_MAIN(TestPermWindowScreens)
#include "tst_permwindowscreens.moc"
