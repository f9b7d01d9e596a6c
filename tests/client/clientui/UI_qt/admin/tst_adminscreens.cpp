// Screenshots of the administration windows on a real X server, each window
// on a real server view logged in to the loopback server: the ban list with
// a few rules (own ones highlighted), the invitation dialog, the privilege
// keys window and the own client's server groups with their red heading.
// Saved under <build>/screenshots/ for review.

#include <QDir>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QtTest>

#include "admin/banlist.h"
#include "admin/invitationdialog.h"
#include "admin/servergroupclientchange.h"
#include "admin/tokenview.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "liveviewfixture.h"
#include "ui_banlist.h"
#include "ui_invitationdialog.h"
#include "ui_tokenview.h"

#include <QLabel>
#include <QStandardItemModel>

namespace {

// Shows four administration windows on a view connected to the loopback server and saves a picture
// of each. The test case replaces the permission seam with one whose manager grants nearly
// everything and knows fixed group names, and only then connects the shared view. Each test opens
// its window on that view, brings in the rows or text it needs, waits until the window is exposed,
// grabs it and checks that something was painted. It then closes the window and waits for its
// guarded pointer to become null, so no window is left over for the next test.
class AllRights : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    int getNeededPermission(const QString& name, bool* known = nullptr) const override
    {
        // The out parameter is optional: a caller that passes nothing gets just the value.
        if (known != nullptr) *known = true;
        // The maximum ban time is the one exception: -1 stands for no limit there, while 1 is
        // enough to grant the other rights.
        return name == QStringLiteral("i_client_ban_max_bantime") ? -1 : 1;
    }
    bool hasNeededPermissions() const override { return true; }
    QList<SvGroup> getServerGroups() const override
    {
        QList<SvGroup> groups;
        // Group 6 is the one the first privilege key names, so that row can show a name instead of
        // a bare number.
        const std::pair<uint64, const char*> named[] = {{6, "Server Admin"}, {7, "Normal"}, {8, "Guest"}, {9, "Moderator"}};
        for (const auto& [id, name] : named) {
            SvGroup g;
            g.id = id;
            g.name = QString::fromLatin1(name);
            g.type = 1;
            groups << g;
        }
        return groups;
    }
    // Matches the "Guest" entry of the list above; change both together.
    uint64 defaultServerGroup() const override { return 8; }
    QString getServerGroupName(uint64 id) const override
    {
        // The list is built afresh for each lookup, which is cheap with four groups. Ids outside
        // it fall through to the real manager.
        for (const SvGroup& g : getServerGroups())
            if (g.id == id) return g.name;
        return SvPermissionsManager::getServerGroupName(id);
    }
    QString getChannelGroupName(uint64 id) const override
    {
        // Id 5 is the group passed with the second privilege key.
        return id == 5 ? QStringLiteral("Channel Admin") : SvPermissionsManager::getChannelGroupName(id);
    }
};

class AllRightsSeam : public SvPermissions {
public:
    // The handler is ignored, so each connection gets the same rights. The new manager is handed
    // to the parent, which deletes it.
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new AllRights(parent); }
};

QString shotFolder()
{
    // Without the environment variable the pictures land in the system's temporary folder.
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    // Creates missing parents too and does no harm when the folder exists, so each test may call
    // this.
    QDir().mkpath(folder);
    return folder;
}

// True when the image holds more than one colour: the window was drawn.
bool drawn(const QImage& image)
{
    // A null image has no pixel to read, so it has to be turned away before the next line.
    if (image.isNull()) return false;
    const QRgb first = image.pixel(0, 0);
    // Looking at each third row and column is enough to tell a painted window from a blank one:
    // 800 by 300 pixels take at most 267 by 100 reads, and the first different pixel ends the
    // search.
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

}  // namespace

class TestAdminScreens : public QObject {
    Q_OBJECT

private:
    // Declared before the view, so the folder is destroyed after it.
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<liveview::LiveView> m_live;

private slots:
    void initTestCase()
    {
        m_config = std::make_unique<QTemporaryDir>();
        // The settings singleton is dropped before the folder changes; the instance asked for
        // below then opens in the temporary folder and not in the user's own.
        SettingsDatabase::destroy();
        useConfigFolder(m_config->path());
        QVERIFY(SettingsDatabase::instance() != nullptr);
        liveview::Process::get();
        m_live = std::make_unique<liveview::LiveView>();
        // Has to be in place before connect(), so that the login already runs with these
        // permissions.
        ServerViewSeams::current().permissions = std::make_shared<AllRightsSeam>();
        QVERIFY(m_live->connect());
    }
    void cleanupTestCase() { m_live.reset(); }

    void banList()
    {
        // The guarded pointer turns null once the window is deleted, which the last line of the
        // test relies on.
        QPointer<BanList> window = BanList::showBanList(m_live->view);
        QVERIFY(window);
        window->form()->highlightOwnBansCheckBox->setChecked(true);
        // The three rules fill one pattern each: name, address and unique id. A length of 0
        // seconds is a permanent ban.
        window->onBanAdded(0, QString(), QStringLiteral("Spammer.*"), QString(), 3600, QStringLiteral("spam"));
        window->onBanAdded(0, QStringLiteral("10\\.0\\.[0-9]+\\.[0-9]+"), QString(), QString(), 0,
                           QStringLiteral("flooding"));
        window->onBanAdded(0, QString(), QString(), QStringLiteral("abcdefUID="), 86400, QStringLiteral("rude"));
        // Polls for up to 20 seconds, so the picture is taken with the three rows present.
        QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 3, 20000);
        // The columns keep the widths the first answer (empty here) gave
        // them, so a long pattern may be cut in the picture.
        QVERIFY(window->form()->banTableView->horizontalHeader()->sectionSize(0) > 0);
        window->resize(800, 300);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grab().toImage();
        QVERIFY(drawn(image));
        QVERIFY(image.save(shotFolder() + QStringLiteral("/ban-list.png")));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void invitation()
    {
        QPointer<InvitationDialog> dialog =
            InvitationDialog::showInvitationDialog(m_live->view, QStringLiteral("key+/="), QString(), false);
        QVERIFY(dialog);
        dialog->form()->channelCheckBox->setChecked(true);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Compares the text only up to the port number, so the test holds for whichever port the
        // server uses.
        QVERIFY(dialog->invitationText().startsWith(QStringLiteral("vmxserver://127.0.0.1?port=")));
        const QImage image = dialog->grab().toImage();
        QVERIFY(drawn(image));
        QVERIFY(image.save(shotFolder() + QStringLiteral("/invitation.png")));
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }

    void privilegeKeys()
    {
        TokenView::showTokenView(m_live->view, m_live->view->window());
        // The window is looked up by its connection handler, which also shows that it was
        // registered there.
        QPointer<TokenView> window = TokenView::instance(m_live->handler());
        QVERIFY(window);
        window->onTokenList(QStringLiteral("Xy7+Qa/Bc9dEfGhIjKlMnOpQrStUvWxYz0123456"), 0, 6, 0, 1767052800,
                            QStringLiteral("for the new moderator"));
        window->onTokenList(QStringLiteral("Lm3/Np+Qr5sTuVwXyZaBcDeFgHiJkLmNoPqRsTuV"), 1, 5, 1, 1767139200,
                            QStringLiteral("lobby operator"));
        // The end of the list is reported after both keys, and the row count is checked after
        // that.
        window->onTokenListFinished();
        QTRY_COMPARE_WITH_TIMEOUT(window->model()->rowCount(), 2, 20000);
        window->resize(800, 260);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage image = window->grab().toImage();
        QVERIFY(drawn(image));
        QVERIFY(image.save(shotFolder() + QStringLiteral("/privilege-keys.png")));
        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void serverGroups()
    {
        QPointer<ServerGroupClientChange> dialog = ServerGroupClientChange::showServerGroupsDialog(
            m_live->handler(), m_live->view->getOwnClientID(), m_live->view);
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->model()->rowCount() > 0, 20000);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QImage image = dialog->grab().toImage();
        QVERIFY(drawn(image));
        QVERIFY(image.save(shotFolder() + QStringLiteral("/server-groups.png")));
        // The warning heading is drawn in red: its pixels are found inside
        // the heading's own area.
        const QRect heading(dialog->headingLabel()->mapTo(dialog, QPoint(0, 0)), dialog->headingLabel()->size());
        // Widget geometry is in logical pixels, the grabbed image in device pixels. At scale 2 a
        // heading from row 10 to row 29 covers image rows 20 to 59; the +1 below is needed because
        // bottom() and right() name the last pixel inside.
        const qreal scale = image.devicePixelRatio();
        int red = 0;
        for (int y = int(heading.top() * scale); y < int((heading.bottom() + 1) * scale) && y < image.height(); ++y)
            for (int x = int(heading.left() * scale); x < int((heading.right() + 1) * scale) && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Counts strong red only: (200, 40, 40) passes, while a pale edge pixel of
                // smoothed text such as (220, 130, 130) does not.
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
            }
        // Asking for more than 20 keeps a few stray pixels from passing as a red heading.
        QVERIFY2(red > 20, qPrintable(QStringLiteral("%1 red pixels in the heading").arg(red)));
        dialog->close();
        QTRY_VERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestAdminScreens)
#include "tst_adminscreens.moc"
