// The contact list behind a real server view on the loopback server through
// the real library: a client dragged from the channel tree into the
// contacts window becomes a friend with the friend defaults, shows
// "Online:" with the server's name, follows a rename of the server, is last
// seen today once it leaves, and reads back so after a restart.
#include <QMimeData>
#include <QtTest>

#include "foundation/abstracttreemodel.h"
#include "foundation/mimeclientitem.h"
#include "identities/friendfoelist.h"
#include "identities/friendfoelist_seams.h"
#include "identities/friendfoemanager.h"
#include "identities/friendfoetreeview.h"
#include "identitytestsupport.h"
#include "liveviewfixture.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {
// The contacts of the real list with the process's one identity.
class FixedContacts : public ContactSvIdentities {
public:
    QString getIdentity(const QString&) override { return liveview::Process::get().identity; }
    void setIdentity(const QString&, const QString&) override {}
};

bool tabHas(liveview::LiveView& live, const QString& text) {
    for (const SvChat::Line& l : live.chat().linesOf(live.handler()))
        if (l.text.contains(text)) return true;
    return false;
}
}  // namespace

class TstFriendFoeLive : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        identitytest::useFreshConfiguration(m_dir);
        (void)liveview::Process::get();
        friendfoeseams::install();
    }
    void cleanupTestCase() { SingletonBase::destroyAll(); }

    void draggedClientBecomesFriend() {
        liveview::LiveView live;
        live.config.extraServerProperties.push_back({"virtualserver_name", "Alpha"});
        QVERIFY(live.connect());
        TreeModel* tree = live.view->treeModel();
        TreeItem* item = tree->getClientItem(liveview::kFriend);
        QVERIFY(item);
        const QString uid = item->getUniqueIdentifier();
        QVERIFY(!uid.isEmpty());

        FriendFoeManager window;
        window.show();
        std::unique_ptr<QMimeData> data(tree->mimeData({tree->indexOf(item)}));
        QVERIFY(data && isClientMimeData(data.get()));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.treeView->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.treeView->viewport(), &drop);

        FriendFoeListItem* c = FriendFoeList::instance()->getFriendFoe(uid);
        QVERIFY(c);
        QCOMPARE(c->status(), 0);
        QVERIFY(!c->autoMute() && c->whisperAllow());
        QTRY_COMPARE_WITH_TIMEOUT(c->getSeenItems().size(), 1, liveview::kLiveWaitMs);
        FriendFoeListSeenItem* entry = c->getSeenItems().first();
        QCOMPARE(entry->getServerName(), QStringLiteral("Alpha"));
        const QModelIndex row = window.indexOfFriendFoe(c);
        QCOMPARE(window.model()->rowCount(row), 1);
        QCOMPARE(window.model()->index(0, 0, row).data().toString(), QStringLiteral("Online:"));
        // The tree paints a friend dark green.
        QCOMPARE(tree->data(tree->indexOf(item), Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));

        QVERIFY(live.server->scriptAs(liveview::kFriend, "serveredit sid=1 virtualserver_name=Beta"));
        QTRY_COMPARE_WITH_TIMEOUT(entry->getServerName(), QStringLiteral("Beta"), liveview::kLiveWaitMs);

        QVERIFY(live.server->scriptLeave(liveview::kFriend, 8, "bye"));
        QTRY_VERIFY_WITH_TIMEOUT(c->getSeenItems().isEmpty(), liveview::kLiveWaitMs);
        QCOMPARE(c->lastSeen().date(), QDate::currentDate());
        QCOMPARE(c->lastSeenServerName(), QStringLiteral("Beta"));
        QVERIFY(c->getLastSeenText().contains(QStringLiteral(" on Beta")));
        QCOMPARE(window.model()->rowCount(window.indexOfFriendFoe(c)), 0);

        // What a restart reads back.
        FriendFoeList::instance()->save();
        FriendFoeListData again;
        again.load();
        const FriendFoeListItem* back = again.getFriendFoe(uid);
        QVERIFY(back);
        QCOMPARE(back->status(), 0);
        QCOMPARE(back->lastSeenServerName(), QStringLiteral("Beta"));
        QCOMPARE(back->lastSeenServerAddress(), c->lastSeenServerAddress());
        QVERIFY(!back->lastSeenServerAddress().isEmpty());
        QCOMPARE(back->lastSeen(), QDateTime(c->lastSeen().date(), QTime::fromString(c->lastSeen().time().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("HH:mm:ss"))));
        // Removing the contact deletes it: nothing of it is read afterwards.
        FriendFoeList::instance()->removeFriendFoe(uid);
        QVERIFY(!FriendFoeList::instance()->getFriendFoe(uid));
    }

    // The blocked defaults ignore a client's private chat; the same from a
    // stranger arrives.
    void blockedClientIgnored() {
        liveview::LiveView live;
        ServerViewSeams::current().identities = std::make_shared<FixedContacts>();
        QVERIFY(live.connect());
        const QString uid = live.clientUid(liveview::kFriend);
        QVERIFY(!uid.isEmpty());
        FriendFoeList::instance()->addFriendFoe(QStringLiteral("Friend"), uid, 1);
        const std::string strangerUid = live.clientUid(liveview::kStranger).toStdString();
        QVERIFY(live.server->scriptRawTextMessage(0, 1, liveview::kFriend, "Friend", uid.toStdString(), "blockedchat"));
        QVERIFY(live.server->scriptRawTextMessage(0, 1, liveview::kStranger, "Stranger", strangerUid, "strangerchat"));
        QTRY_VERIFY_WITH_TIMEOUT(tabHas(live, QStringLiteral("strangerchat")), liveview::kLiveWaitMs);
        QVERIFY(!tabHas(live, QStringLiteral("blockedchat")));
        FriendFoeList::instance()->removeFriendFoe(uid);
    }

    // Muting a client from the channel tree makes it a neutral contact that
    // is muted automatically, and the tree mutes it.
    void muteFromTreeSetsAutoMute() {
        liveview::LiveView live;
        ServerViewSeams::current().identities = std::make_shared<FixedContacts>();
        QVERIFY(live.connect());
        const QString uid = live.clientUid(liveview::kStranger);
        TreeModel* tree = live.view->treeModel();
        live.view->treeView()->setCurrentIndex(tree->indexOf(tree->getClientItem(liveview::kStranger)));
        live.view->onMuteClient();
        FriendFoeListItem* c = FriendFoeList::instance()->getFriendFoe(uid);
        QVERIFY(c);
        QCOMPARE(c->status(), 2);
        QVERIFY(c->autoMute());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int muted = 0;
                return vmxclient_getClientVariableAsInt(live.handler(), liveview::kStranger, client_is_muted, &muted) == 0 &&
                       muted == 1;
            }(), liveview::kLiveWaitMs);
        FriendFoeList::instance()->removeFriendFoe(uid);
    }
};

QTEST_MAIN(TstFriendFoeLive)
#include "tst_friendfoelive.moc"
