// The channel dialog end to end in the real main window: two identities in
// two tabs on one loopback server, every service the program installs
// (the real permission manager reads the rights the server sends). Alice
// creates a sub-channel with the dialog and Bob's tab sees it; her edit of
// one needed power sends one record however often Apply is pressed; the
// channel's single place keeps Bob out with the server's answer in his tab;
// rights the server takes away or gives back while her dialog is open
// decide what the dialog enables and asks for; and Bob deleting a channel
// her description window previews leaves it without a preview.
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include "admin/channeldescriptionedittearoffwidget.h"
#include "admin/createchanneldialog.h"
#include "foundation/uilog.h"
#include "mainwindowsession.h"
#include "permissions/permissionsmanager.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svservertabs.h"
#include "tree/treeview.h"

using namespace mainwindowsession;

namespace {

constexpr quint32 kIcon = 4242;
constexpr uint64 kParent = 2;
constexpr uint64 kOther = 3;

// The icon browser of the files subsystem, answering with one icon.
class IconPicker : public SvFileTransfer {
public:
    int opened = 0;
    void pickIcon(QWidget*, QWidget*, quint32, std::function<void(quint32)> chosen, std::function<void()>) override {
        ++opened;
        chosen(kIcon);
    }
};

template <typename T>
T* child(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

QPushButton* button(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

QPushButton* buttonByText(QDialogButtonBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return qobject_cast<QPushButton*>(b);
    return nullptr;
}


}  // namespace

class TestChannelDialogMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void createdSubChannelReachesBothTabs();
    void onePowerChangedSendsOneRecordOverApplyTwice();
    void fullChannelKeepsTheOtherIdentityOut();
    void rightLostWhileOpenDisablesItsControl();
    void regainedListRightAsksForTheListOnce();
    void channelDeletedByTheOtherTabEndsThePreview();
    void cleanupTestCase();

private:
    CreateChannelDialog* openEdit(ServerView* view, uint64 cid);
    size_t sessionA() const { return *m_session.sessionOf(m_alice); }
    size_t sessionB() const { return *m_session.sessionOf(m_bob); }
    unsigned int permId(const char* name) const {
        return PermissionsManager::instance(m_alice->getServerConnectionHandlerID())
            ->getPermissionIDByName(QString::fromLatin1(name));
    }

    Session m_session;
    std::shared_ptr<IconPicker> m_icons = std::make_shared<IconPicker>();
    std::shared_ptr<SvFileTransfer> m_standInFiles;
    QPointer<ServerView> m_alice;
    QPointer<ServerView> m_bob;
    uint64 m_created = 0;
};

void TestChannelDialogMainWindow::initTestCase() {
    QVERIFY(m_session.install());
    QStringList identities;
    QVERIFY(m_session.makeWindow());
    // The identities are made by the library, which the window brought up.
    storeIdentities({{QStringLiteral("Alice"), QStringLiteral("Alice")}, {QStringLiteral("Bob"), QStringLiteral("Bob")}},
                    &identities);
    m_standInFiles = ServerViewSeams::current().fileTransfer;
    ServerViewSeams::current().fileTransfer = m_icons;
    m_session.startServer(m_session.serverConfig());
    m_alice = m_session.connectTab(QStringLiteral("Alice"), QStringLiteral("Alice"));
    QVERIFY(m_alice);
    m_bob = m_session.connectTab(QStringLiteral("Bob"), QStringLiteral("Bob"));
    QVERIFY(m_bob);
    QVERIFY(m_alice != m_bob);
    QVERIFY(m_session.sessionOf(m_alice) && m_session.sessionOf(m_bob));
    // Each tab logged in with its own identity.
    QCOMPARE(QString::fromStdString(m_session.server->uniqueIdOf(sessionA())), uidOf(identities.at(0)));
    QCOMPARE(QString::fromStdString(m_session.server->uniqueIdOf(sessionB())), uidOf(identities.at(1)));
    // The rights the server sent reached the real permission managers.
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        QTRY_VERIFY_WITH_TIMEOUT(view->permissionsManager()->getNeededPermission("b_channel_create_child") == 1,
                                 kWaitMs);
}

void TestChannelDialogMainWindow::cleanup() {
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        if (view)
            for (CreateChannelDialog* d : view->findChildren<CreateChannelDialog*>()) delete d;
}

CreateChannelDialog* TestChannelDialogMainWindow::openEdit(ServerView* view, uint64 cid) {
    TreeItem* item = view->treeModel()->getChannelItem(cid);
    if (item == nullptr) return nullptr;
    view->onEditChannelRequest(item);
    // A description not read yet is asked for first; the dialog follows the answer.
    if (!QTest::qWaitFor(
            [&] { return CreateChannelDialog::getOpenDialog(view->getServerConnectionHandlerID(), cid) != nullptr; },
            kWaitMs))
        return nullptr;
    return CreateChannelDialog::getOpenDialog(view->getServerConnectionHandlerID(), cid);
}

void TestChannelDialogMainWindow::createdSubChannelReachesBothTabs() {
    const uint64 handler = m_alice->getServerConnectionHandlerID();
    m_alice->treeView()->setCurrentIndex(m_alice->treeModel()->indexOf(m_alice->treeModel()->getChannelItem(kParent)));
    m_alice->onCreateSubChannelRequest();
    QPointer<CreateChannelDialog> d = CreateChannelDialog::getOpenDialog(handler, kParent);
    QVERIFY(d);
    child<QLineEdit>(d, "nameLineEdit")->setText(QStringLiteral("Meeting"));
    child<QLineEdit>(d, "topicLineEdit")->setText(QStringLiteral("Weekly"));
    child<QLineEdit>(d, "phoneticNameLineEdit")->setText(QStringLiteral("meeting"));
    auto* description = child<QTextEdit>(d, "descriptionTextEdit");
    QVERIFY(description != nullptr);
    description->setPlainText(QStringLiteral("Agenda first"));
    child<QRadioButton>(d, "maxUsersLimitedRadioButton")->setChecked(true);
    child<QSpinBox>(d, "maxUsersSpinBox")->setValue(1);
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(2);
    child<QSpinBox>(d, "joinPowerSpinBox")->setValue(5);
    child<QToolButton>(d, "toolButtonIcon")->click();
    QCOMPARE(m_icons->opened, 1);
    button(d, QDialogButtonBox::Ok)->click();

    QTRY_VERIFY_WITH_TIMEOUT(!m_session.commands(sessionA(), "channelcreate").empty(), kWaitMs);
    const vmx::loopback::ServerCommand create = m_session.commands(sessionA(), "channelcreate").front();
    QCOMPARE(create.get("channel_name"), std::optional<std::string>("Meeting"));
    QCOMPARE(create.get("cpid"), std::optional<std::string>(std::to_string(kParent)));
    QCOMPARE(create.get("channel_topic"), std::optional<std::string>("Weekly"));
    QCOMPARE(create.get("channel_description"), std::optional<std::string>("Agenda first"));
    QCOMPARE(create.get("channel_name_phonetic"), std::optional<std::string>("meeting"));
    QCOMPARE(create.get("channel_flag_maxclients_unlimited"), std::optional<std::string>("0"));
    QCOMPARE(create.get("channel_maxclients"), std::optional<std::string>("1"));
    // Only what the dialog staged: no password was typed, and the powers
    // and the icon go to the channel's permissions, not into the channel.
    QVERIFY(!create.has("channel_password"));
    for (const std::string& key : create.keys())
        QVERIFY2(key.rfind("i_", 0) != 0, key.c_str());

    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& c : m_session.server->channels())
                if (c.name == "Meeting") m_created = c.cid;
            return m_created != 0;
        }(),
        kWaitMs);
    for (ServerView* view : {m_alice.data(), m_bob.data()}) {
        QTRY_VERIFY_WITH_TIMEOUT(view->treeModel()->getChannelItem(m_created) != nullptr, kWaitMs);
        TreeItem* item = view->treeModel()->getChannelItem(m_created);
        QCOMPARE(item->getName(), QStringLiteral("Meeting"));
        QVERIFY(item->getParent() != nullptr);
        QCOMPARE(item->getParent()->getID(), kParent);
    }
    // The powers and the icon follow as the new channel's permissions.
    const std::map<uint32_t, int> stored{{permId("i_channel_needed_join_power"), 5}, {permId("i_icon_id"), int(kIcon)}};
    QTRY_VERIFY_WITH_TIMEOUT(m_session.server->channelPermissions(m_created) == stored, kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "channeladdperm").size(), size_t(1));
}

void TestChannelDialogMainWindow::onePowerChangedSendsOneRecordOverApplyTwice() {
    QVERIFY(m_created != 0);
    const size_t edits = m_session.commands(sessionA(), "channeledit").size();
    const size_t adds = m_session.commands(sessionA(), "channeladdperm").size();
    QPointer<CreateChannelDialog> d = openEdit(m_alice, m_created);
    QVERIFY(d);
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(2);
    auto* join = child<QSpinBox>(d, "joinPowerSpinBox");
    QTRY_COMPARE_WITH_TIMEOUT(join->value(), 5, kWaitMs);  // the server's list reached the box
    join->setValue(7);
    button(d, QDialogButtonBox::Apply)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "channeladdperm").size(), adds + 1, kWaitMs);
    const vmx::loopback::ServerCommand add = m_session.commands(sessionA(), "channeladdperm").back();
    QCOMPARE(add.records.size(), size_t(1));
    QCOMPARE(m_session.server->channelPermissions(m_created).at(permId("i_channel_needed_join_power")), 7);
    // The server's answer reaches the dialog before the user applies again.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d, "channelPermsInfoLabel")->text(), QStringLiteral("Permissions applied"),
                              kWaitMs);
    button(d, QDialogButtonBox::Apply)->click();
    // Round trip: a description request after the second Apply is answered
    // only after anything the Apply sent has reached the server.
    const size_t asked = m_session.commands(sessionA(), "channelgetdescription").size();
    QCOMPARE(vmxclient_requestChannelDescription(m_alice->getServerConnectionHandlerID(), kOther, nullptr), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.commands(sessionA(), "channelgetdescription").size(), asked + 1, kWaitMs);
    QCOMPARE(m_session.commands(sessionA(), "channeladdperm").size(), adds + 1);
    QCOMPARE(m_session.commands(sessionA(), "channeledit").size(), edits);
}

void TestChannelDialogMainWindow::fullChannelKeepsTheOtherIdentityOut() {
    QVERIFY(m_created != 0);
    m_alice->onMoveClientRequest(0, m_created, false);
    QTRY_COMPARE_WITH_TIMEOUT(m_session.server->channelOf(sessionA()), uint64_t(m_created), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            TreeItem* alice = m_bob->treeModel()->getClientItem(m_alice->getClientID());
            return alice != nullptr && alice->getParent() != nullptr && alice->getParent()->getID() == m_created;
        }(),
        kWaitMs);
    // The server's answer (0x0309) as the tab shows it.
    const QString full = QStringLiteral("channel maxclient reached");
    QVERIFY(!m_session.serverTabText(m_bob).contains(full));
    m_bob->onMoveClientRequest(0, m_created, false);
    QTRY_VERIFY_WITH_TIMEOUT(m_session.serverTabText(m_bob).contains(full), kWaitMs);
    QVERIFY(m_session.server->channelOf(sessionB()) != m_created);
    QVERIFY(!m_session.serverTabText(m_alice).contains(full));
}

void TestChannelDialogMainWindow::rightLostWhileOpenDisablesItsControl() {
    QPointer<CreateChannelDialog> d = openEdit(m_alice, m_created);
    QVERIFY(d);
    auto* topic = child<QLineEdit>(d, "topicLineEdit");
    auto* name = child<QLineEdit>(d, "nameLineEdit");
    QVERIFY(topic->isEnabled());
    QVERIFY(m_session.server->setRights(sessionA(), rightsWith({{"b_channel_modify_topic", 0}})));
    QTRY_VERIFY_WITH_TIMEOUT(!topic->isEnabled(), kWaitMs);
    QVERIFY(name->isEnabled());
    // Bob's rights are his own.
    QCOMPARE(m_bob->permissionsManager()->getNeededPermission("b_channel_modify_topic"), 1);
    QVERIFY(m_session.server->setRights(sessionA(), allRights()));
    QTRY_VERIFY_WITH_TIMEOUT(topic->isEnabled(), kWaitMs);
}

void TestChannelDialogMainWindow::regainedListRightAsksForTheListOnce() {
    QVERIFY(m_session.server->setRights(sessionA(), rightsWith({{"b_virtualserver_channel_permission_list", 0}})));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_alice->permissionsManager()->getNeededPermission("b_virtualserver_channel_permission_list"), 0, kWaitMs);
    QPointer<CreateChannelDialog> d = openEdit(m_alice, m_created);
    QVERIFY(d);
    auto lists = [&] {
        size_t n = 0;
        for (const auto& c : m_session.commands(sessionA(), "channelpermlist"))
            n += c.get("cid") == std::optional<std::string>(std::to_string(m_created)) ? 1 : 0;
        return n;
    };
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(2);
    const size_t before = lists();
    auto* join = child<QSpinBox>(d, "joinPowerSpinBox");
    QVERIFY(m_session.server->setRights(sessionA(), allRights()));
    QTRY_COMPARE_WITH_TIMEOUT(lists(), before + 1, kWaitMs);
    // The answer fills the boxes with the server's values.
    QTRY_COMPARE_WITH_TIMEOUT(join->value(), 7, kWaitMs);
    QCOMPARE(lists(), before + 1);
}

void TestChannelDialogMainWindow::channelDeletedByTheOtherTabEndsThePreview() {
    // The window previews the item selected when it is made: the new
    // channel, while the dialog edits another one.
    m_alice->treeView()->setCurrentIndex(m_alice->treeModel()->indexOf(m_alice->treeModel()->getChannelItem(m_created)));
    QPointer<CreateChannelDialog> d = openEdit(m_alice, kOther);
    QVERIFY(d);
    child<QToolButton>(d, "descEditButton")->click();
    QPointer<ChannelDescriptionEditTearOffWidget> window =
        ChannelDescriptionEditTearOffWidget::findTearOffWidget(m_alice->getServerConnectionHandlerID(), kOther);
    QVERIFY(window);
    QCOMPARE(vmxclient_requestChannelDelete(m_bob->getServerConnectionHandlerID(), m_created, 1, nullptr), 0u);
    for (ServerView* view : {m_alice.data(), m_bob.data()})
        QTRY_VERIFY_WITH_TIMEOUT(view->treeModel()->getChannelItem(m_created) == nullptr, kWaitMs);
    QStringList warnings;
    uilog::setObserverForTesting([&](int level, const QString& text, const QString&) {
        if (level == LogLevel_WARNING) warnings << text;
    });
    QPushButton* preview = buttonByText(child<QDialogButtonBox>(window, "buttonBox"), QStringLiteral("&Preview"));
    QVERIFY(preview != nullptr);
    preview->click();
    uilog::setObserverForTesting({});
    QVERIFY(warnings.contains(QStringLiteral("Preview blocked - item gone")));
    QVERIFY(!m_alice->infoFrame()->isInPreview());
    QVERIFY(d);
}

void TestChannelDialogMainWindow::cleanupTestCase() {
    ServerViewSeams::current().fileTransfer = m_standInFiles;
    m_session.quit();
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestChannelDialogMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_channeldialogmainwindow.moc"
