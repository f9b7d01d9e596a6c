// The basic permission page offscreen, over a real permission manager fed
// with every name the templates use: the template catalogue's numbers and
// edge lists, detection and the widget states it leaves, and Apply as the
// deletions and additions a small stand-in tab records and answers.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QApplication>
#include <QProxyStyle>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "bridge/errorcallbacklist.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "permissions/easyconfirmdialog.h"
#include "permissions/easypermissionsprompts.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissiontemplates.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svfiletransfer.h"

namespace {

// The connection handler number the manager is built with. NoConnection ignores the handler
// argument in each of its methods, so the value only has to stay the same within a test.
constexpr uint64 kHandler = 46;
// The group the page is shown for. init() copies it to m_current, and feedIDs() and answer() pass
// m_current back to the page as the group their data belongs to.
constexpr uint64 kGroup = 9;

// A connection with no server behind it. Each request returns 0 and sends nothing, so no reply
// arrives by itself: the tests hand the manager its permission names in init() and play the
// server's part through feed() and answer().
class NoConnection : public PermissionsManager::Connection {
public:
    QString serverUniqueIdentifier(uint64) const override { return QStringLiteral("templates="); }
    quint64 serverBuild(uint64) const override { return 1500000000; }
    void serverAddress(QString* h, quint16* p) const override {
        *h = QStringLiteral("templates.example");
        *p = 9987;
    }
    // Fills the output value before returning 0, so a caller that reads the variable after the
    // success code gets a defined 0 and not whatever its own variable held.
    unsigned int serverVariableAsUInt64(uint64, int, quint64* value) const override {
        *value = 0;
        return 0;
    }
    unsigned int requestPermissionList(uint64) override { return 0; }
    unsigned int requestClientDBIDfromUID(uint64, const QByteArray&, const QByteArray&) override { return 0; }
    // The interface makes this method const but hands out a mutable list. The cast is well defined
    // because the object is created non-const by make_shared in init(); declaring a NoConnection
    // const would change that.
    ErrorCallbackList* callbacks() const override { return const_cast<ErrorCallbackList*>(&answers); }
    QString cacheFolder(const QString&) const override { return {}; }
    ErrorCallbackList answers{QStringLiteral("t:")};
};

// Replaces the question about extra permissions by a fixed answer. A test sets `remove` before it
// clicks Apply and reads `asked` afterwards, where one inner list stands for one question. An
// empty `asked` therefore proves that the user would not have been bothered at all.
class Answers : public EasyPermissionsPrompts {
public:
    bool removeExtraPermissions(PermissionsManager*, const QList<uint>& ids, QWidget*) override {
        asked.append(ids);
        return remove;
    }
    void forbidden(QWidget*, const QString& title, const QString&) override { forbiddenTitles << title; }
    bool remove = false;
    QList<QList<uint>> asked;
    QStringList forbiddenTitles;
};

// What the group tab would send, as (id, value) per request.
struct Request {
    // Tells the two kinds of request apart. For a deletion the entries carry the value 0 and
    // `skips` stays empty, so `skips` may be indexed only when `add` is true, as stateAfter()
    // does.
    bool add = false;
    QList<QPair<uint, int>> entries;
    QList<int> skips;
};

// Maps a catalogue name to a fresh template object. Whatever is not matched falls through to
// Channel Guest, so a misspelt name yields a valid but different template; catalogueNumbers()
// notices that by comparing name() with the name it asked for.
std::unique_ptr<Template> makeTemplate(const QString& name) {
    if (name == QLatin1String("Server Admin")) return std::make_unique<TemplateServerAdmin>();
    if (name == QLatin1String("Normal")) return std::make_unique<TemplateNormal>();
    if (name == QLatin1String("Guest")) return std::make_unique<TemplateGuest>();
    if (name == QLatin1String("Channel Admin")) return std::make_unique<TemplateChannelAdmin>();
    if (name == QLatin1String("Operator")) return std::make_unique<TemplateOperator>();
    if (name == QLatin1String("Voice")) return std::make_unique<TemplateVoice>();
    return std::make_unique<TemplateChannelGuest>();
}

// The order is relied on: entries 0 to 2 are the server group templates in the order of the server
// page's combo box, and entries 3 to 6 the channel group ones. eachTemplateAppliedToEmptyGroup()
// turns index 1 on a channel page into entry 3 + 1, "Operator".
const QStringList kAllTemplates = {QStringLiteral("Server Admin"), QStringLiteral("Normal"), QStringLiteral("Guest"),
                                   QStringLiteral("Channel Admin"), QStringLiteral("Operator"), QStringLiteral("Voice"),
                                   QStringLiteral("Channel Guest")};

// An empty option selects the check box table, any other the combo box table. The lookups use
// value(), so an unknown widget or option gives an empty list and adds nothing to the template;
// the row "delete none has no list" depends on that.
QList<PermDef> listOf(const Template& t, const QString& widget, const QString& option = {}) {
    return option.isEmpty() ? t.m_checkBoxPermissions.value(widget) : t.m_comboBoxPermissions.value(widget).value(option);
}

// Writes a list as comparable text in table order, so a changed order fails as well as a changed
// value. The value's type shows too: a boolean prints as true, a number in digits, as in
// "b_icon_manage=true,i_max_icon_filesize=8192".
QString describe(const QList<PermDef>& defs) {
    QStringList out;
    for (const PermDef& d : defs) out << d.name + QLatin1Char('=') + d.value.toString();
    return out.join(QLatin1Char(','));
}

}  // namespace

// The user picks a template: the combo box's activation, as a click sends it.
void choose(EasyPermissionsWidget* page, int index) {
    auto* box = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    // Setting the index from code emits the index change but not activated(), which QComboBox
    // keeps for a choice made by the user. Hence the signal is emitted by hand afterwards, when
    // the box already stands on the new item.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and once
// per row where a slot has a _data partner. A usual test builds a page with makePage(), feeds it a
// permission list, works its widgets, and then reads m_requests, which the page's signals fill.
// The page never gets an answer by itself: answer() ends a request and another feed() stands for
// the reload after it.
class TestPermTemplates : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void catalogueNumbers_data();
    void catalogueNumbers();
    void edgeLists_data();
    void edgeLists();
    void everyNamedWidgetExists();
    void sectionsFoldTheirControls();
    void sectionStyleFollowsApplication();
    void channelPageHidesServerBoxes();

    void matchPermDefsTable();
    void autoUpdateThirtyIsNormal();
    void partlyPresentCheckBoxIsGreyAndOpen();
    void nobodyFallbackLeavesSectionClosed();
    void unknownTemplateAppearsAndGoes();
    void skipStates_data();
    void skipStates();
    void iconAloneIsNotModified();

    void eachTemplateAppliedToEmptyGroup_data();
    void eachTemplateAppliedToEmptyGroup();
    void keepOrRemove_data();
    void keepOrRemove();
    void greyControlsKeepTheirPermissions();
    void serverAdminGrants_data();
    void serverAdminGrants();
    void serverAdminNoSecondGrantForNameInTree();
    void starAppliesForNoneAndNobody();
    void unknownComboKeepsItsPermissions();
    void nothingDiffersSendsNothing();
    void applyDuringIconChangeIsRefused();
    void newGroupListDuringIconChangeIsNoted();
    void failedDeletionIsReported();
    void discardRestores();
    void newGroupTemplateAppliedWhenListEnds();
    void iconSetAndRemoved();
    void cachedIconShownOnceAnnounced();
    void iconChoiceRefusedWhileBusy();
    void confirmDialogListIsPlainText();
    void confirmDialogAnswers_data();
    void confirmDialogAnswers();
    void hostileList();

private:
    EasyPermissionsWidget* makePage(bool serverGroups);
    // Gives 0 for a name the manager does not know, which is why init() numbers its names from 1
    // and feed() refuses a 0.
    uint id(const QString& name) const { return m_manager->getPermissionIDByName(name); }
    void feed(EasyPermissionsWidget* page, const QList<std::tuple<QString, int, int>>& perms);
    void feedIDs(EasyPermissionsWidget* page, const QList<std::tuple<uint, int, int>>& perms);
    void answer(EasyPermissionsWidget* page, bool failed);
    // Computes a group's list from the recorded requests without touching the page, so that a test
    // can feed it back as the server's next answer.
    QList<std::tuple<uint, int, int>> stateAfter(const QList<std::tuple<uint, int, int>>& before) const;
    QString info(EasyPermissionsWidget* page) const {
        return page->findChild<QLabel*>(QStringLiteral("easyPermInfoLabel"))->text();
    }

    QTemporaryDir* m_config = nullptr;
    // Parent and owner of the page. Each makePage() deletes the previous tab, so a page pointer
    // kept from an earlier call is dangling afterwards.
    QWidget* m_tab = nullptr;
    // Owns the manager through the QObject tree; cleanup() deletes this object and merely clears
    // m_manager.
    QObject* m_parent = nullptr;
    PermissionsManager* m_manager = nullptr;
    std::shared_ptr<Answers> m_answers;
    // The page gets the address of this field in setup(), not a copy, so the field has to outlive
    // the page. It does: the tab is deleted in cleanup(), and the fixture lives until all tests
    // have run.
    uint64 m_current = kGroup;
    // Requests in the order the page made them. Tests that prepare a group by applying a template
    // clear it before the step they really measure.
    QList<Request> m_requests;
    // Position plus one is the permission's ID: the name at index 0 was announced to the manager
    // as ID 1.
    QStringList m_names;
};

// Builds a new world for each test and each data row. The order matters: the configuration folder
// is redirected before the manager exists, and the manager knows all names before a page is made
// on top of it.
void TestPermTemplates::init() {
    m_config = new QTemporaryDir;
    ConfigLocation::Inputs in;
    const QString path = m_config->path() + QLatin1Char('/');
    // The lambda is stored and called after init() has returned, so it holds the path by value; a
    // reference to the local would dangle.
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    m_parent = new QObject;
    m_manager = new PermissionsManager(kHandler, m_parent, std::make_shared<NoConnection>());
    // Every name of every template, plus the page's own and a few the
    // templates never name; grants are not in the server's list.
    QSet<QString> names = {QStringLiteral("i_icon_id"), QStringLiteral("i_group_auto_update_max_value"),
                           QStringLiteral("b_virtualserver_stop"), QStringLiteral("i_client_extra_power")};
    for (const QString& t : kAllTemplates) {
        auto templ = makeTemplate(t);
        // Collects names into the set, where a permission shared by several templates or options
        // counts once. Without that, one name would be announced under several IDs.
        auto add = [&names](const QList<PermDef>& defs) {
            for (const PermDef& d : defs) names.insert(d.name);
        };
        add(templ->m_permissions);
        for (const auto& defs : templ->m_checkBoxPermissions) add(defs);
        for (const auto& table : templ->m_comboBoxPermissions)
            for (const auto& defs : table) add(defs);
        for (const QString& n : templ->m_specialPermissions) names.insert(n);
    }
    m_names.clear();
    // Names with this prefix are grants. They are not announced; instead the permission they
    // belong to must be. For i_needed_modify_power_icon_id the rest is "icon_id", and i_icon_id is
    // already in the set, so nothing is added. Only when neither the i_ nor the b_ form is there
    // does the list get the i_ form, as otherwise the grant would have no permission to hang on.
    const QString grant = QStringLiteral("i_needed_modify_power_");
    for (const QString& n : names) {
        if (!n.startsWith(grant))
            m_names << n;
        else if (!names.contains(QStringLiteral("i_") + n.mid(grant.size())) &&
                 !names.contains(QStringLiteral("b_") + n.mid(grant.size())))
            m_names << QStringLiteral("i_") + n.mid(grant.size());
    }
    // A QSet has no defined order. Sorting ties each ID to its name's alphabetical place, so that
    // IDs, and the ID-ordered lists compared in the tests, do not change from run to run.
    m_names.sort();
    for (int i = 0; i < m_names.size(); ++i) m_manager->onPermissionList(static_cast<unsigned>(i + 1), m_names.at(i));
    m_answers = std::make_shared<Answers>();
    // Installed before any page exists, because the page's questions go to the current prompts
    // object. Each test gets a new Answers, so `remove` starts as false and `asked` as empty.
    EasyPermissionsPrompts::setCurrent(m_answers);
    PermissionsManager::setAdvancedPermissions(false);
    m_requests.clear();
    m_current = kGroup;
}

// Takes things down in reverse: the page first, since it works on the manager, then the manager
// with its parent, and the temporary folder last. The process-wide prompts and the advanced
// setting are put back too, or they would leak into the next test.
void TestPermTemplates::cleanup() {
    delete m_tab;
    // Cleared because the next makePage() starts with deleting m_tab; a stale pointer would be
    // deleted twice.
    m_tab = nullptr;
    delete m_parent;
    m_manager = nullptr;
    EasyPermissionsPrompts::setCurrent(nullptr);
    PermissionsManager::setAdvancedPermissions(false);
    delete m_config;
}

// Builds a page for server or channel groups inside a bare tab widget and records what it asks
// for. The null argument to setup() means there is no server view. Nothing is fed here: the page
// waits for feed(), or for setNewGroupTemplate() and the end of a list.
EasyPermissionsWidget* TestPermTemplates::makePage(bool serverGroups) {
    delete m_tab;
    m_tab = new QWidget;
    m_tab->setObjectName(serverGroups ? QStringLiteral("PermServerGroupWidget") : QStringLiteral("PermChannelGroupWidget"));
    auto* page = new EasyPermissionsWidget(m_tab);
    page->setup(serverGroups, m_manager, nullptr, &m_current);
    // The arrays belong to the page and are passed as bare pointers with a count. Sender and
    // receiver share a thread, so the slot runs inside the emission, and it copies the elements
    // there instead of keeping the pointers.
    connect(page, &PermTemplatePage::permissionAdded, this,
            [this](uint64, unsigned int* ids, int* values, int*, int* skips, int count, bool) {
                Request r;
                r.add = true;
                for (int n = 0; n < count; ++n) {
                    r.entries.append({ids[n], values[n]});
                    r.skips.append(skips[n]);
                }
                m_requests.append(r);
            });
    // Deletions go into the same list as additions, so the tests can check their order: entry 0
    // being a deletion and entry 1 an addition proves that Apply removes first.
    connect(page, &PermTemplatePage::permissionRemoved, this, [this](uint64, unsigned int* ids, int count, bool) {
        Request r;
        for (int n = 0; n < count; ++n) r.entries.append({ids[n], 0});
        m_requests.append(r);
    });
    return page;
}

// Feeds (name, value, skip) triples by looking up their IDs. The check returns from this helper
// only: with an unknown name the test is marked as failed, nothing is fed, and the caller carries
// on with an unfed page.
void TestPermTemplates::feed(EasyPermissionsWidget* page, const QList<std::tuple<QString, int, int>>& perms) {
    QList<std::tuple<uint, int, int>> byID;
    for (const auto& [name, value, skip] : perms) {
        const uint pid = id(name);
        QVERIFY2(pid != 0, qPrintable(name));
        byID.append({pid, value, skip});
    }
    feedIDs(page, byID);
}

// Plays the server's reply: one call per permission, then the call that ends the list. The end is
// sent even for an empty list, which is how a group without permissions is shown. The fixed 0 is
// the negated flag, which these tests leave unset.
void TestPermTemplates::feedIDs(EasyPermissionsWidget* page, const QList<std::tuple<uint, int, int>>& perms) {
    for (const auto& [pid, value, skip] : perms) page->onReceiveGroupPermList(m_current, pid, value, 0, skip);
    page->onReceiveGroupPermListFinished(m_current);
}

// The stand-in tab answers the last request; the page reloads through
// permissionsChanged, which the tests replay by feeding.
void TestPermTemplates::answer(EasyPermissionsWidget* page, bool failed) { page->onPermEditDone(m_current, failed); }

// What the group holds after the recorded requests, from `before`.
QList<std::tuple<uint, int, int>> TestPermTemplates::stateAfter(const QList<std::tuple<uint, int, int>>& before) const {
    // Starts from the list before and replays the requests in order, so a later addition
    // overwrites an earlier value and a deletion drops the entry. With {ID 7, value 1} before, a
    // deletion of 7 and an addition of 7 with value 5, the result is {7, 5}. The map also returns
    // the entries in ascending ID order.
    QMap<uint, std::pair<int, int>> state;
    for (const auto& [pid, value, skip] : before) state.insert(pid, {value, skip});
    for (const Request& r : m_requests) {
        for (int n = 0; n < r.entries.size(); ++n) {
            if (r.add)
                state.insert(r.entries[n].first, {r.entries[n].second, r.skips[n]});
            else
                state.remove(r.entries[n].first);
        }
    }
    QList<std::tuple<uint, int, int>> out;
    for (auto it = state.cbegin(); it != state.cend(); ++it) out.append({it.key(), it->first, it->second});
    return out;
}

// ---------------------------------------------------------------- catalogue

void TestPermTemplates::catalogueNumbers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("serverAdmin");
    QTest::addColumn<int>("modifyPower");
    QTest::addColumn<int>("ftPower");
    // The type must match the tested member exactly, since the value is fetched from the row by
    // type; this is why the rows spell out quint64(300) instead of a bare 300.
    QTest::addColumn<quint64>("icon");
    QTest::addColumn<int>("autoUpdate");
    // The value of the one permission behind the priority speaker check box. It does not follow
    // the modify power: Normal has 60 there but 50 here.
    QTest::addColumn<int>("priorityGrant");
    QTest::newRow("Server Admin") << "Server Admin" << true << 75 << 75 << quint64(300) << 45 << 75;
    QTest::newRow("Normal") << "Normal" << false << 60 << 50 << quint64(0) << 30 << 50;
    QTest::newRow("Guest") << "Guest" << false << 0 << 25 << quint64(0) << 15 << 25;
    QTest::newRow("Channel Admin") << "Channel Admin" << false << 0 << 50 << quint64(100) << 40 << 25;
    QTest::newRow("Operator") << "Operator" << false << 0 << 30 << quint64(200) << 35 << 25;
    QTest::newRow("Voice") << "Voice" << false << 0 << 25 << quint64(600) << 25 << 25;
    QTest::newRow("Channel Guest") << "Channel Guest" << false << 0 << 10 << quint64(0) << 10 << 25;
}

void TestPermTemplates::catalogueNumbers() {
    QFETCH(QString, name);
    auto t = makeTemplate(name);
    QCOMPARE(t->name(), name);
    QTEST(t->isServerAdmin(), "serverAdmin");
    QTEST(t->m_modifyPower, "modifyPower");
    QTEST(t->m_filetransferPower, "ftPower");
    QTEST(t->m_iconId, "icon");
    // The auto-update type has to come first in the fixed permissions, and the two lines after
    // this read it by that position.
    QCOMPARE(t->m_permissions.first().name, QStringLiteral("i_group_auto_update_type"));
    QTEST(t->m_permissions.first().value.toInt(), "autoUpdate");
    // toInt() would also accept a string or a boolean, so the stored type is checked on its own.
    QCOMPARE(t->m_permissions.first().value.typeId(), int(QMetaType::Int));
    const QList<PermDef> prio = listOf(*t, QStringLiteral("canAssignPrioritySpeakerCheckBox"));
    QCOMPARE(prio.size(), 1);
    QTEST(prio.first().value.toInt(), "priorityGrant");
    // Both file transfer permissions may sit in any check box's list, so all lists are searched.
    // Each hit has to equal the template's file transfer power, for example 75 for Server Admin
    // and 10 for Channel Guest.
    for (const QString& ft : {QStringLiteral("i_ft_file_delete_power"), QStringLiteral("i_ft_file_upload_power")}) {
        bool found = false;
        for (const auto& defs : t->m_checkBoxPermissions)
            for (const PermDef& d : defs)
                if (d.name == ft) {
                    QCOMPARE(d.value.toInt(), t->m_filetransferPower);
                    found = true;
                }
        // Without this, a template that lacks the permission altogether would pass, as the
        // comparison in the loop would never run.
        QVERIFY(found);
    }
    QCOMPARE(t->m_comboBoxOptions.size(), 3);
    QCOMPARE(t->m_comboBoxOptions.value(QStringLiteral("canSendMessagesToComboBox")),
             QStringList({QStringLiteral("All"), QStringLiteral("Channel/Private")}));
    // Holds for Channel Guest alone: Channel Admin has the same name prefix but icon 100, and
    // Normal and Guest have no icon but another prefix.
    if (t->m_iconId == 0 && name.startsWith(QLatin1String("Channel"))) QCOMPARE(t->m_permissions.size(), 2);
}

void TestPermTemplates::edgeLists_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("option");
    // The first character picks the comparison in edgeLists(). A plain text must equal the whole
    // list, a leading * asks that the rest occurs in it, and a leading ! asks that the list is not
    // empty and lacks the rest. An empty text is a plain one and means that there is no list.
    QTest::addColumn<QString>("expected");
    QTest::newRow("Guest icons") << "Guest" << "canChangeIconsCheckBox" << ""
                                 << "b_icon_manage=true,i_max_icon_filesize=8192,i_group_modify_power=0,"
                                    "i_needed_modify_power_icon_id=1";
    QTest::newRow("Normal icons") << "Normal" << "canChangeIconsCheckBox" << ""
                                  << "b_icon_manage=true,i_max_icon_filesize=8192,i_group_modify_power=60,"
                                     "i_needed_modify_power_icon_id=60";
    QTest::newRow("Server Admin icons") << "Server Admin" << "canChangeIconsCheckBox" << ""
                                        << "b_icon_manage=true,i_max_icon_filesize=8192";
    QTest::newRow("Server Admin temporary")
        << "Server Admin" << "createChannelComboBox" << "Temporary"
        << "b_channel_create_temporary=true,b_channel_create_with_topic=true,b_channel_create_with_description=true,"
           "b_channel_create_with_password=true,b_channel_create_modify_with_codec_speex8=true,"
           "b_channel_create_modify_with_codec_speex16=true,b_channel_create_modify_with_codec_speex32=true,"
           "i_channel_create_modify_with_codec_latency_factor_min=1,b_channel_create_with_maxclients=true,"
           "b_channel_create_with_maxfamilyclients=true,b_channel_create_with_needed_talk_power=true,"
           "b_channel_create_child=true,b_channel_create_modify_with_codec_celtmono48=true,"
           "i_channel_create_modify_with_codec_maxquality=10,i_channel_max_depth=10,b_channel_create_with_sortorder=true";
    QTest::newRow("Voice temporary")
        << "Voice" << "createChannelComboBox" << "Temporary"
        << "b_channel_create_temporary=true,b_channel_create_with_topic=true,b_channel_create_with_description=true,"
           "b_channel_create_with_password=true,b_channel_create_modify_with_codec_speex8=true,"
           "b_channel_create_modify_with_codec_speex16=true,i_channel_create_modify_with_codec_maxquality=7,"
           "i_channel_create_modify_with_codec_latency_factor_min=1,b_channel_create_with_maxclients=true,"
           "b_channel_create_with_maxfamilyclients=true,b_channel_create_with_needed_talk_power=true,"
           "i_channel_max_depth=5";
    QTest::newRow("Channel Admin ban Guest") << "Channel Admin" << "canBanClientComboBox" << "Guest"
                                             << "b_client_ban_list=true,b_client_ban_delete_own=true,"
                                                "i_client_ban_max_bantime=3600";
    QTest::newRow("Operator ban Server Admin") << "Operator" << "canBanClientComboBox" << "Server Admin"
                                               << "b_client_ban_list=true,b_client_ban_delete_own=true,"
                                                  "b_client_ban_create=true,b_client_ban_delete=true,"
                                                  "i_client_ban_max_bantime=3600";
    QTest::newRow("Normal semi-permanent quality") << "Normal" << "createChannelComboBox" << "Semi-Permanent"
                                                   << "*i_channel_create_modify_with_codec_maxquality=7";
    QTest::newRow("Guest temporary quality") << "Guest" << "createChannelComboBox" << "Temporary"
                                             << "*i_channel_create_modify_with_codec_maxquality=7";
    QTest::newRow("Guest semi-permanent quality") << "Guest" << "createChannelComboBox" << "Semi-Permanent"
                                                  << "*i_channel_create_modify_with_codec_maxquality=7";
    QTest::newRow("Server Admin semi-permanent quality")
        << "Server Admin" << "createChannelComboBox" << "Semi-Permanent"
        << "*i_channel_create_modify_with_codec_maxquality=10";
    // Whatever a channel template's power, these are 25.
    for (const char* t : {"Channel Admin", "Operator", "Voice", "Channel Guest"}) {
        // The row name is built in a temporary string, which is fine because newRow() copies it.
        QTest::newRow(qPrintable(QStringLiteral("%1 messages all").arg(QLatin1String(t))))
            << t << "canSendMessagesToComboBox" << "All" << "*i_client_private_textmessage_power=25";
        QTest::newRow(qPrintable(QStringLiteral("%1 messages channel").arg(QLatin1String(t))))
            << t << "canSendMessagesToComboBox" << "Channel/Private" << "*i_client_private_textmessage_power=25";
        QTest::newRow(qPrintable(QStringLiteral("%1 subscribe").arg(QLatin1String(t))))
            << t << "canSubscribeChannelsCheckBox" << "" << "*i_channel_subscribe_power=25";
        // The ! form also demands a list that is not empty, so a missing "Temporary" option cannot
        // pass for one that merely lacks this codec.
        QTest::newRow(qPrintable(QStringLiteral("%1 temporary").arg(QLatin1String(t))))
            << t << "createChannelComboBox" << "Temporary" << "!b_channel_create_modify_with_codec_speex32";
    }
    QTest::newRow("Normal permanent quality") << "Normal" << "createChannelComboBox" << "Permanent"
                                              << "*i_channel_create_modify_with_codec_maxquality=10";
    QTest::newRow("delete none has no list") << "Guest" << "deleteChannelComboBox" << "None" << "";
    // Here the star is the option, a key of the combo box's table, and not the marker for a
    // partial comparison, which counts only at the start of the expected text. This list is
    // compared whole.
    QTest::newRow("delete star") << "Guest" << "deleteChannelComboBox" << "*" << "i_channel_delete_power=60";
    QTest::newRow("Guest subscribe") << "Guest" << "canSubscribeChannelsCheckBox" << ""
                                     << "i_client_max_channel_subscriptions=-1,i_channel_subscribe_power=25";
    QTest::newRow("Server Admin skip") << "Server Admin" << "skipCheckBox" << ""
                                       << "b_client_skip_channelgroup_permissions=true";
}

void TestPermTemplates::edgeLists() {
    QFETCH(QString, templ);
    QFETCH(QString, widget);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    auto t = makeTemplate(templ);
    // Reduces the template to text once; the three branches below differ only in how they compare
    // it. The text is passed along as the failure message, so a failing row shows the list it
    // really got.
    const QString got = describe(listOf(*t, widget, option));
    if (expected.startsWith(QLatin1Char('*')))
        QVERIFY2(got.contains(expected.mid(1)), qPrintable(got));
    else if (expected.startsWith(QLatin1Char('!')))
        QVERIFY2(!got.isEmpty() && !got.contains(expected.mid(1)), qPrintable(got));
    else
        QCOMPARE(got, expected);
}

// Templates address widgets by object name, which the compiler cannot check. This walks each
// template of both pages and looks up each key, so a control renamed in the form shows up here.
void TestPermTemplates::everyNamedWidgetExists() {
    for (bool server : {true, false}) {
        EasyPermissionsWidget* page = makePage(server);
        for (Template* t : page->templates()) {
            QStringList keys = t->m_checkBoxPermissions.keys() + t->m_comboBoxPermissions.keys() +
                               t->m_widgetValues.keys() + t->m_comboBoxOptions.keys();
            for (const QString& key : keys) QVERIFY2(page->findChild<QWidget*>(key) != nullptr, qPrintable(key));
            // Every option a table names is an item of its combo box.
            for (auto it = t->m_comboBoxPermissions.cbegin(); it != t->m_comboBoxPermissions.cend(); ++it) {
                auto* box = page->findChild<QComboBox*>(it.key());
                // "*" is a table key without an item of its own. Each other option must be found
                // in the box; findText() gives -1 when it is not.
                for (const QString& option : it->keys())
                    QVERIFY2(option == QLatin1String("*") || box->findText(option) >= 0, qPrintable(option));
            }
        }
    }
}

// Detection opens a control's section as the parent of its parent, and a
// section's check folds its controls away: the form keeps every control the
// templates name two levels below its section.
void TestPermTemplates::sectionsFoldTheirControls() {
    EasyPermissionsWidget* page = makePage(true);
    auto* contents = page->findChild<QWidget*>(QStringLiteral("scrollAreaWidgetContents"));
    QVERIFY(contents != nullptr);
    for (Template* t : page->templates()) {
        const QStringList keys = t->m_checkBoxPermissions.keys() + t->m_comboBoxPermissions.keys();
        for (const QString& key : keys) {
            auto* control = page->findChild<QWidget*>(key);
            QVERIFY2(control != nullptr, qPrintable(key));
            // The cast gives null if the widget two levels up is not a group box, so an extra or
            // missing layout widget in the form is reported with the control's name.
            auto* section = qobject_cast<QGroupBox*>(control->parentWidget()->parentWidget());
            QVERIFY2(section != nullptr && section->parentWidget() == contents, qPrintable(key));
        }
    }
    // isVisible() is true only when all ancestors are shown as well, so the tab has to be shown
    // before folding can be observed.
    m_tab->resize(600, 800);
    m_tab->show();
    auto* basics = page->findChild<QGroupBox*>(QStringLiteral("basicsGroupBox"));
    auto* avatar = page->findChild<QCheckBox*>(QStringLiteral("canSetAvatarCheckBox"));
    basics->setChecked(true);
    QVERIFY(avatar->isVisible());
    basics->setChecked(false);
    QVERIFY(!avatar->isVisible());
    // The group options cannot be folded.
    QVERIFY(!page->findChild<QGroupBox*>(QStringLiteral("groupOptionsGroupBox"))->isCheckable());
    // Stays visible although the basics section was just folded, because it sits in the section
    // without a check.
    QVERIFY(page->findChild<QCheckBox*>(QStringLiteral("skipCheckBox"))->isVisible());
}

// The sections draw through a style of their own over the application's;
// a change of the application's style (the options dialog makes one while
// the page is open) gives them one over the new style.
void TestPermTemplates::sectionStyleFollowsApplication() {
    // The name is kept, not the pointer: setStyle() deletes the application's previous style.
    const QString original = QApplication::style()->name();
    // Puts the style back in its destructor, so also when a failed comparison returns early.
    // Otherwise the tests after this one would run under the other style.
    struct Restore {
        QString name;
        ~Restore() { QApplication::setStyle(name); }
    } restore{original};
    EasyPermissionsWidget* page = makePage(true);
    m_tab->show();
    // Names the style underneath a widget's own proxy. A widget without a proxy gives an empty
    // string, which equals no style name, so the comparison fails instead of crashing.
    auto baseOf = [](QWidget* w) {
        auto* proxy = qobject_cast<QProxyStyle*>(w->style());
        return proxy != nullptr ? proxy->baseStyle()->name() : QString();
    };
    auto* basics = page->findChild<QGroupBox*>(QStringLiteral("basicsGroupBox"));
    QCOMPARE(baseOf(basics).toLower(), original.toLower());
    // Chooses a style that surely differs from the current one: a run under "windows" switches to
    // Fusion, any other to Windows. Switching to the same style would prove nothing.
    const QString other = original.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("Fusion")
                              : QStringLiteral("Windows");
    QVERIFY(QApplication::setStyle(other) != nullptr);
    QCOMPARE(baseOf(basics).toLower(), other.toLower());
    QCOMPARE(baseOf(page->findChild<QGroupBox*>(QStringLiteral("filetransferGroupBox"))).toLower(), other.toLower());
    // The group options and the rest of the page keep the application's.
    QCOMPARE(page->findChild<QGroupBox*>(QStringLiteral("groupOptionsGroupBox"))->style(), QApplication::style());
    QCOMPARE(page->findChild<QCheckBox*>(QStringLiteral("canSetAvatarCheckBox"))->style(), QApplication::style());
    // Painted folded and unfolded over the new style.
    basics->setChecked(false);
    // grab() renders the widget at once, so the section's painting code runs in both states under
    // the new style.
    QVERIFY(!page->grab().isNull());
    basics->setChecked(true);
    QVERIFY(!page->grab().isNull());
}

void TestPermTemplates::channelPageHidesServerBoxes() {
    EasyPermissionsWidget* page = makePage(false);
    // The page has not been shown, so isVisible() would be false for all its widgets. isHidden()
    // tells whether this box itself was hidden.
    QVERIFY(page->findChild<QGroupBox*>(QStringLiteral("adminServerGroupBox"))->isHidden());
    QVERIFY(page->findChild<QGroupBox*>(QStringLiteral("manageGroupsGroupBox"))->isHidden());
    QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("canAddUserToGroupComboBox"))->count(), 4);
    QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("templateComboBox"))->count(), 4);
    // The second page replaces the first, which is deleted here. The same combo box offers 6
    // groups on the server page and 4 on the channel page.
    page = makePage(true);
    QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("canAddUserToGroupComboBox"))->count(), 6);
}

// ---------------------------------------------------------------- detection

void TestPermTemplates::matchPermDefsTable() {
    // Fixes the meaning of the three results: 0 when all definitions match, 1 when none does, 2
    // when the group holds them partly. An empty list counts as a full match.
    EasyPermissionsWidget* page = makePage(true);
    feed(page, {{QStringLiteral("i_client_move_power"), 60, 0},
                {QStringLiteral("i_client_poke_power"), 50, 0},
                {QStringLiteral("b_icon_manage"), 1, 0}});
    QString option;
    QCOMPARE(page->matchPermDefs({}, &option), 0);
    // An integer mismatch ends at once, even before a later match.
    QCOMPARE(page->matchPermDefs({{QStringLiteral("i_client_poke_power"), 49}, {QStringLiteral("b_icon_manage"), true}},
                                 &option),
             2);
    // The group holds the permission as 1. A definition of false does not match that, and with
    // nothing else in the list the result is 1, not 2.
    QCOMPARE(page->matchPermDefs({{QStringLiteral("b_icon_manage"), false}}, &option), 1);
    QCOMPARE(page->matchPermDefs({{QStringLiteral("b_icon_manage"), true}}, &option), 0);
    QCOMPARE(page->matchPermDefs({{QStringLiteral("b_icon_manage"), true}, {QStringLiteral("b_client_ban_list"), true}},
                                 &option),
             2);
    QCOMPARE(page->matchPermDefs({{QStringLiteral("b_client_ban_list"), true}}, &option), 1);
    // A definition can carry a map of option names to values instead of one value. The held move
    // power of 60 is found under "Normal", and that name is handed back through the pointer.
    QVariantMap map{{QStringLiteral("Nobody"), 0}, {QStringLiteral("Normal"), 60}};
    // Emptied first, so that the name found below can only come from this call.
    option.clear();
    QCOMPARE(page->matchPermDefs({{QStringLiteral("i_client_move_power"), map}}, &option), 0);
    QCOMPARE(option, QStringLiteral("Normal"));
}

void TestPermTemplates::autoUpdateThirtyIsNormal() {
    EasyPermissionsWidget* page = makePage(true);
    // Normal by its type, though its fixed permissions contradict it.
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 30, 0},
                {QStringLiteral("i_client_poke_power"), 75, 0},
                {QStringLiteral("b_icon_manage"), 1, 0}});
    QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("templateComboBox"))->currentText(), QStringLiteral("Normal"));
    auto* icons = page->findChild<QCheckBox*>(QStringLiteral("canChangeIconsCheckBox"));
    // Normal's list for this box has four permissions and the group holds one, b_icon_manage, so
    // the box is neither on nor off. For the avatar box below nothing is held, which gives plain
    // Unchecked.
    QCOMPARE(icons->checkState(), Qt::PartiallyChecked);
    QCOMPARE(icons->styleSheet(), QStringLiteral("color:gray;"));
    QCOMPARE(page->findChild<QCheckBox*>(QStringLiteral("canSetAvatarCheckBox"))->checkState(), Qt::Unchecked);
    // The type chooses the template, but the comparison with the template's values is made
    // separately, so a group that claims to be Normal can still differ from it.
    QVERIFY(page->isModified());
}

void TestPermTemplates::partlyPresentCheckBoxIsGreyAndOpen() {
    EasyPermissionsWidget* page = makePage(true);
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 15, 0},
                {QStringLiteral("b_virtualserver_token_list"), 1, 0}});
    auto* token = page->findChild<QCheckBox*>(QStringLiteral("canManageTokenCheckBox"));
    QCOMPARE(token->checkState(), Qt::PartiallyChecked);
    // A partly held permission also opens the section, so the user sees the undecided box without
    // having to unfold anything.
    QVERIFY(page->findChild<QGroupBox*>(QStringLiteral("assignRemoveMemberGroupBox"))->isChecked());
    // A click makes it a plain two-state box again.
    token->click();
    QVERIFY(!token->isTristate());
    QVERIFY(token->styleSheet().isEmpty());
}

void TestPermTemplates::nobodyFallbackLeavesSectionClosed() {
    EasyPermissionsWidget* page = makePage(true);
    // 33 is in no table of the move box: the first untried item, closed.
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 30, 0}, {QStringLiteral("i_client_move_power"), 33, 0}});
    auto* move = page->findChild<QComboBox*>(QStringLiteral("canMoveClientComboBox"));
    QCOMPARE(move->currentText(), QStringLiteral("Nobody"));
    QVERIFY(!page->findChild<QGroupBox*>(QStringLiteral("adminClientsGroupBox"))->isChecked());
    // "Unknown" when an option is partly there.
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 30, 0}, {QStringLiteral("b_channel_create_child"), 1, 0}});
    // Only one permission of the box's options is held, so no option fits completely, yet "None"
    // would be untrue as well. The box gets an added "Unknown" item for this, in grey like an
    // undecided check box.
    auto* create = page->findChild<QComboBox*>(QStringLiteral("createChannelComboBox"));
    QCOMPARE(create->currentText(), QStringLiteral("Unknown"));
    QCOMPARE(create->styleSheet(), QStringLiteral("color:gray;"));
    // Determined again: the box stands on its option, plain; its own
    // "Unknown" item stays where it was added (only the template box loses
    // its "Unknown" when the page is cleared).
    const int unknownAt = create->findText(QStringLiteral("Unknown"));
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 30, 0}});
    QVERIFY(create->currentText() != QStringLiteral("Unknown"));
    QVERIFY(create->styleSheet().isEmpty());
    QCOMPARE(create->findText(QStringLiteral("Unknown")), unknownAt);
}

void TestPermTemplates::unknownTemplateAppearsAndGoes() {
    EasyPermissionsWidget* page = makePage(true);
    auto* templates = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    // There is no auto-update type, and a poke power of 3 fits no template, so the box gets an
    // "Unknown" item and the controls are disabled.
    feed(page, {{QStringLiteral("i_client_poke_power"), 3, 0}});
    QCOMPARE(templates->currentText(), QStringLiteral("Unknown"));
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("scrollArea"))->isEnabled());
    // Picking a real template enables the controls again. The index change alone does it, since
    // activated() is not emitted here.
    templates->setCurrentIndex(1);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("scrollArea"))->isEnabled());
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 15, 0}});
    // Three are the server templates alone: the "Unknown" item is gone after the new list was
    // read.
    QCOMPARE(templates->count(), 3);
    QCOMPARE(templates->currentText(), QStringLiteral("Guest"));
}

void TestPermTemplates::skipStates_data() {
    QTest::addColumn<int>("skipped");
    // The page's own numbering: 0 for no permission skipped, 1 for all, 2 for some.
    QTest::addColumn<int>("state");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("all") << 2 << 1;
    QTest::newRow("some") << 1 << 2;
}

void TestPermTemplates::skipStates() {
    QFETCH(int, skipped);
    QFETCH(int, state);
    EasyPermissionsWidget* page = makePage(true);
    // Spreads `skipped` over two permissions: 1 flags only the first, 2 flags both, 0 none.
    feed(page, {{QStringLiteral("i_group_auto_update_type"), 30, skipped > 0 ? 1 : 0},
                {QStringLiteral("i_client_poke_power"), 50, skipped > 1 ? 1 : 0}});
    QCOMPARE(page->skipState(), state);
    auto* skip = page->findChild<QCheckBox*>(QStringLiteral("skipCheckBox"));
    // The page's numbers and Qt's differ for the last two: state 2 is Qt's partial check (1) and
    // state 1 its full check (2). Only the partial one is drawn in grey, which the next line
    // checks.
    QCOMPARE(int(skip->checkState()), state == 2 ? 1 : state == 1 ? 2 : 0);
    QCOMPARE(skip->styleSheet().isEmpty(), state != 2);
}

void TestPermTemplates::iconAloneIsNotModified() {
    EasyPermissionsWidget* page = makePage(true);
    // Lets the page itself produce a group that matches a template exactly: index 2 is Guest, and
    // the end of the empty list sends it. This saves the test a copy of Guest's table.
    page->setNewGroupTemplate(2);
    page->onReceiveGroupPermListFinished(m_current);
    QCOMPARE(m_requests.size(), 1);
    // Taken before the requests are cleared, as it is computed from them. The icon is then added
    // as the one thing that differs from Guest.
    QList<std::tuple<uint, int, int>> state = stateAfter({});
    state.append({id(QStringLiteral("i_icon_id")), 77, 0});
    m_requests.clear();
    page->onPermEditDone(m_current, false);
    feedIDs(page, state);
    QCOMPARE(page->iconID(), 77u);
    // The icon has its own set and remove requests and is no part of the template comparison, so
    // Apply has nothing to do and stays disabled.
    QVERIFY(!page->isModified());
    QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("applyButton"))->isEnabled());
}

// ---------------------------------------------------------------- applying

void TestPermTemplates::eachTemplateAppliedToEmptyGroup_data() {
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("index");
    // The index is the position in the page's own template box and starts again at 0 for the
    // channel templates, whereas the row name comes from the common list at 3 + i.
    for (int i = 0; i < 3; ++i) QTest::newRow(qPrintable(kAllTemplates[i])) << true << i;
    for (int i = 0; i < 4; ++i) QTest::newRow(qPrintable(kAllTemplates[3 + i])) << false << i;
}

void TestPermTemplates::eachTemplateAppliedToEmptyGroup() {
    QFETCH(bool, server);
    QFETCH(int, index);
    EasyPermissionsWidget* page = makePage(server);
    // The shipped tables match the page: showing, collecting, applying and
    // detecting them writes no assertion line (those go to no channel; the
    // page's setup here has no server view, which it notes, before this).
    QStringList assertions;
    // The observer writes into a local list, so it has to be gone before the list is. The guard
    // below is declared after the list and so destroyed before it, on an early return as well.
    uilog::setObserverForTesting([&assertions](int, const QString& text, const QString& channel) {
        if (channel.isEmpty()) assertions << text;
    });
    struct Unobserve {
        ~Unobserve() { uilog::setObserverForTesting({}); }
    } unobserve;
    feedIDs(page, {});
    auto* templates = page->findChild<QComboBox*>(QStringLiteral("templateComboBox"));
    choose(page, index);
    // Read before the click, while the controls still stand as chosen. The request must then hold
    // the same definitions in the same order, which the loop below compares one by one.
    const auto collected = page->collectedDefinitions();
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    // One addition with every definition, nothing deleted.
    QCOMPARE(m_requests.size(), 1);
    QVERIFY(m_requests[0].add);
    QCOMPARE(m_requests[0].entries.size(), collected.size());
    for (int n = 0; n < collected.size(); ++n) {
        const uint pid = m_requests[0].entries[n].first;
        // A 0 would mean that a template names something the manager cannot resolve, grants
        // included.
        QVERIFY(pid != 0);
        QCOMPARE(m_requests[0].entries[n].second, collected[n].second);
    }
    QVERIFY(page->isApplying());
    answer(page, false);
    QVERIFY(info(page).contains(QStringLiteral("Permissions applied")));
    QVERIFY(info(page).contains(QStringLiteral("color:blue;")));
    // Closes the circle: the group now holds exactly what was sent, and reading it back has to
    // detect the same template without differences. Until this list has ended, the page still
    // counts as applying.
    feedIDs(page, stateAfter({}));
    QVERIFY(!page->isApplying());
    QCOMPARE(templates->currentIndex(), index);
    QCOMPARE(page->detectedTemplateIndex(), index);
    QVERIFY2(!page->isModified(), qPrintable(kAllTemplates[server ? index : 3 + index]));
    QVERIFY2(assertions.isEmpty(), qPrintable(assertions.join(QLatin1Char('|'))));
}

void TestPermTemplates::keepOrRemove_data() {
    QTest::addColumn<bool>("remove");
    QTest::newRow("keep") << false;
    QTest::newRow("remove") << true;
}

void TestPermTemplates::keepOrRemove() {
    QFETCH(bool, remove);
    m_answers->remove = remove;
    EasyPermissionsWidget* page = makePage(true);
    // Named by no template, so the page cannot tell whether it may go and asks. The names of both
    // extras are in the manager's list through init().
    const uint extra = id(QStringLiteral("b_virtualserver_stop"));
    // Known to the templates, but Normal's controls do not set it.
    const uint handled = id(QStringLiteral("b_client_use_reserved_slot"));
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}, {extra, 1, 0}, {handled, 1, 0},
                   {id(QStringLiteral("i_icon_id")), 5, 0}});
    choose(page, 1);
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    // One question with just the unknown permission. The reserved slot, which a template knows,
    // and the icon are not put to the user.
    QCOMPARE(m_answers->asked, QList<QList<uint>>({{extra}}));
    QVERIFY(!m_requests.isEmpty());
    QVERIFY(!m_requests[0].add);
    QList<uint> deleted;
    for (const auto& e : m_requests[0].entries) deleted << e.first;
    // The icon and the auto-update type are never deleted.
    QList<uint> expected = remove ? QList<uint>{handled, extra} : QList<uint>{handled};
    // The deletion is compared as a list, and the page sends it in ascending ID order, so the
    // expected IDs are sorted the same way.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(deleted, expected);
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_REMOVE));
    // The additions wait for the answer to the deletion. Without this call the page would stay in
    // STATE_REMOVE and the second request would never come.
    answer(page, false);
    QCOMPARE(m_requests.size(), 2);
    QVERIFY(m_requests[1].add);
    answer(page, false);
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_NONE));
}

void TestPermTemplates::greyControlsKeepTheirPermissions() {
    EasyPermissionsWidget* page = makePage(true);
    const uint token = id(QStringLiteral("b_virtualserver_token_list"));
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}, {token, 1, 0}});
    QCOMPARE(page->findChild<QCheckBox*>(QStringLiteral("canManageTokenCheckBox"))->checkState(), Qt::PartiallyChecked);
    // An unchecked group box disables its children, and click() does nothing on a disabled button,
    // so the section is opened first.
    page->findChild<QGroupBox*>(QStringLiteral("basicsGroupBox"))->setChecked(true);
    page->findChild<QCheckBox*>(QStringLiteral("canSetAvatarCheckBox"))->click();
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(!m_requests.isEmpty());
    for (const Request& r : m_requests)
        for (const auto& e : r.entries) QVERIFY(e.first != token);
    // The undecided box's permission is neither deleted nor offered as an extra one, although no
    // control asks for it.
    QVERIFY(m_answers->asked.isEmpty());
}

void TestPermTemplates::serverAdminGrants_data() {
    QTest::addColumn<uint>("flag");
    QTest::newRow("current server") << uint(PermissionsManager::kGrantFlag);
    // Old servers: the grant keeps the permission's low byte under 0xFF00.
    QTest::newRow("old server") << 0xFF00u;
}

void TestPermTemplates::serverAdminGrants() {
    QFETCH(uint, flag);
    // Set before the page collects anything, because each grant's ID is made from its permission's
    // ID and this flag.
    m_manager->m_grantPermissionFlag = flag;
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {});
    choose(page, 0);
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QCOMPARE(m_requests.size(), 1);
    // Indexed by ID, because the assertions below look up single permissions and do not care about
    // their order.
    QHash<uint, int> sent;
    for (const auto& e : m_requests[0].entries) sent.insert(e.first, e.second);
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        if (it.key() & 0x8000) QVERIFY2((it.key() & flag) == flag, qPrintable(QString::number(it.key(), 16)));
    // A grant's ID is the permission's ID with the flag bits set, and its value is Server Admin's
    // modify power, 75. With the old flag, ID 5 becomes 0xFF05: the flag fills the upper byte, so
    // only the lower one still tells the permission.
    QCOMPARE(sent.value(id(QStringLiteral("b_client_ban_list")) | flag), 75);
    QCOMPARE(sent.value(id(QStringLiteral("i_client_talk_power")) | flag), 75);
    // The template's own grant of the icon stays as its table says; no grant
    // is added for the name-in-tree permission.
    QCOMPARE(sent.value(id(QStringLiteral("i_icon_id")) | flag), 75);
    QVERIFY(!sent.contains(id(QStringLiteral("i_group_show_name_in_tree")) | flag) ||
            sent.value(id(QStringLiteral("i_group_show_name_in_tree")) | flag) == 75);
    // Flags travel as integers: true in the table arrives as 1. value() gives 0 for a missing key,
    // so this also proves that it was sent.
    QCOMPARE(sent.value(id(QStringLiteral("b_channel_modify_make_default"))), 1);
}

// The name-in-tree value is collected and Server Admin's own table already
// holds its grant (as it does the icon's): no second one is made from it.
void TestPermTemplates::serverAdminNoSecondGrantForNameInTree() {
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    struct Unobserve {
        ~Unobserve() { uilog::setObserverForTesting({}); }
    } unobserve;
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {});
    choose(page, 0);
    auto* showName = page->findChild<QComboBox*>(QStringLiteral("showNameInTreeComboBox"));
    showName->setCurrentIndex(2);
    // Drops what was logged while the page was built and fed, so that only lines written by the
    // collecting itself are looked at.
    lines.clear();
    const auto collected = page->collectedDefinitions();
    // Counts each name separately from its value, as a map of values alone would hide a name that
    // was collected twice.
    QMap<QString, int> count;
    QMap<QString, int> value;
    for (const auto& [name, v] : collected) {
        ++count[name];
        value[name] = v;
    }
    // The third item of the box stands for the value 2.
    QCOMPARE(value.value(QStringLiteral("i_group_show_name_in_tree")), 2);
    QCOMPARE(count.value(QStringLiteral("i_needed_modify_power_group_show_name_in_tree")), 1);
    QCOMPARE(count.value(QStringLiteral("i_needed_modify_power_icon_id")), 1);
    for (auto it = count.cbegin(); it != count.cend(); ++it) QVERIFY2(it.value() == 1, qPrintable(it.key()));
    // The page would log a repeated definition, so the absence of such lines confirms the count
    // from the other side.
    QVERIFY2(lines.filter(QStringLiteral("Duplicate")).isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
}

// A combo box's "*" entry goes whatever its item, also "None" and
// "Nobody" (whose table value is 0); "Unknown" gives nothing of it.
void TestPermTemplates::starAppliesForNoneAndNobody() {
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {});
    choose(page, 2);  // Guest
    page->findChild<QGroupBox*>(QStringLiteral("manageChannelsGroupBox"))->setChecked(true);
    page->findChild<QGroupBox*>(QStringLiteral("adminClientsGroupBox"))->setChecked(true);
    auto* del = page->findChild<QComboBox*>(QStringLiteral("deleteChannelComboBox"));
    auto* ban = page->findChild<QComboBox*>(QStringLiteral("canBanClientComboBox"));
    del->setCurrentIndex(del->findText(QStringLiteral("None")));
    ban->setCurrentIndex(ban->findText(QStringLiteral("Nobody")));
    auto names = [](const QList<QPair<QString, int>>& defs) {
        QMap<QString, int> out;
        for (const auto& [name, v] : defs) out.insert(name, v);
        return out;
    };
    QMap<QString, int> got = names(page->collectedDefinitions());
    // The default of -1 tells a missing permission from one collected with a low value. That
    // matters for the ban power two lines on, where the expected value is 0 itself.
    QCOMPARE(got.value(QStringLiteral("i_channel_delete_power"), -1), 60);
    // "None" has no list of its own, so nothing of the other options may slip in along with the
    // star's entry.
    QVERIFY(!got.contains(QStringLiteral("b_channel_delete_temporary")));
    QCOMPARE(got.value(QStringLiteral("i_client_ban_power"), -1), 0);
    QVERIFY(!got.contains(QStringLiteral("b_client_ban_list")));
    // The ban box undetermined: nothing of it.
    ban->addItem(QStringLiteral("Unknown"));
    ban->setCurrentIndex(ban->count() - 1);
    got = names(page->collectedDefinitions());
    QVERIFY(!got.contains(QStringLiteral("i_client_ban_power")));
    // The delete box still stands on a real item, so leaving out one undetermined box must not
    // silence the others.
    QVERIFY(got.contains(QStringLiteral("i_channel_delete_power")));
}

// A combo box shown "Unknown" keeps the permissions its options stand for,
// as a grey check box does.
void TestPermTemplates::unknownComboKeepsItsPermissions() {
    EasyPermissionsWidget* page = makePage(true);
    const uint child = id(QStringLiteral("b_channel_create_child"));
    const uint handled = id(QStringLiteral("b_client_use_reserved_slot"));
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 30, 0}, {child, 1, 0}, {handled, 1, 0}});
    auto* create = page->findChild<QComboBox*>(QStringLiteral("createChannelComboBox"));
    QCOMPARE(create->currentText(), QStringLiteral("Unknown"));
    // As with check boxes, an undetermined combo box opens its section.
    QVERIFY(page->findChild<QGroupBox*>(QStringLiteral("manageChannelsGroupBox"))->isChecked());
    // Something to delete beside it: the reserved slots unticked.
    auto* reserved = page->findChild<QCheckBox*>(QStringLiteral("useReservedSlotsCheckBox"));
    QVERIFY(reserved->isChecked());
    reserved->click();
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(!m_requests.isEmpty());
    QVERIFY(!m_requests[0].add);
    QList<uint> deleted;
    for (const auto& e : m_requests[0].entries) deleted << e.first;
    QVERIFY(deleted.contains(handled));
    // The two differ only in their control: the reserved slot box was unticked by the user, while
    // the create box was never decided. So one permission goes and the other stays, in the
    // additions below as well.
    QVERIFY(!deleted.contains(child));
    for (const Request& r : m_requests)
        for (const auto& e : r.entries) QVERIFY(e.first != child);
    QVERIFY(m_answers->asked.isEmpty());
}

void TestPermTemplates::nothingDiffersSendsNothing() {
    EasyPermissionsWidget* page = makePage(true);
    // Prepares a group that equals Normal by letting the page apply it to an empty group. The
    // recorded requests then become the group's list, and the list of requests is emptied for the
    // real check.
    page->setNewGroupTemplate(1);
    page->onReceiveGroupPermListFinished(m_current);
    const auto state = stateAfter({});
    page->onPermEditDone(m_current, false);
    m_requests.clear();
    feedIDs(page, state);
    QSignalSpy changed(page, &PermTemplatePage::permissionsChanged);
    // An unmodified page keeps Apply disabled and click() would do nothing, so the button is
    // enabled by hand to reach the case of an empty difference.
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->setEnabled(true);
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(m_requests.isEmpty());
    // Apply still reports its end although no answer will come: permissionsChanged goes out once
    // and the message is shown. Waiting for an answer here would leave the page applying for good.
    QCOMPARE(changed.count(), 1);
    QVERIFY(info(page).contains(QStringLiteral("Permissions applied")));
}

void TestPermTemplates::applyDuringIconChangeIsRefused() {
    QList<std::pair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}});
    // Sends a deletion and leaves the page waiting for its answer, although the group holds no
    // icon. The answer is held back until the end of the test.
    page->onIconRemove();
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_ICON_REMOVE));
    QCOMPARE(m_requests.size(), 1);
    lines.clear();
    // The slot is called directly, so the refusal is tested in the slot itself and does not depend
    // on whether the button is enabled.
    page->on_applyButton_clicked();
    uilog::setObserverForTesting({});
    QCOMPARE(m_requests.size(), 1);
    int warnings = 0;
    for (const auto& [level, text] : lines)
        if (text == QLatin1String("EasyPermissions Apply/Discard: Aborting on state 4")) ++warnings;
    QCOMPARE(warnings, 1);
    for (const auto& [level, text] : lines)
        if (text.startsWith(QLatin1String("EasyPermissions Apply/Discard"))) QCOMPARE(level, int(LogLevel_WARNING));
    // The pending icon change survives the refused Apply and still ends with its own message.
    answer(page, false);
    QVERIFY(info(page).contains(QStringLiteral("Icon removed")));
}

// A new group's list that ends while an icon change of the page is still
// unanswered starts the apply outside the idle state: the page notes the
// broken expectation as an assertion line and the apply goes on.
void TestPermTemplates::newGroupListDuringIconChangeIsNoted() {
    QList<std::pair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString& channel) {
        if (channel.isEmpty()) lines.append({level, text});
    });
    struct Unobserve {
        ~Unobserve() { uilog::setObserverForTesting({}); }
    } unobserve;
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}});
    page->onIconRemove();
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_ICON_REMOVE));
    QCOMPARE(m_requests.size(), 1);
    lines.clear();
    // Index 1 is Normal on the server page, hence the auto-update type 30 in the last check.
    page->setNewGroupTemplate(1);
    page->onReceiveGroupPermListFinished(m_current);
    int noted = 0;
    for (const auto& [level, text] : lines) {
        if (!text.contains(QLatin1String("m_state == STATE_NONE"))) continue;
        // Checks the whole form of an assertion line, with the condition and the source path, so
        // another line that merely quotes the condition does not count.
        QVERIFY2(uilog::isAssertionLineOf(text, QStringLiteral("m_state == STATE_NONE"),
                                          QStringLiteral("client/clientui/UI_qt/permissions/easypermissionswidget")),
                 qPrintable(text));
        QCOMPARE(level, int(LogLevel_ERROR));
        ++noted;
    }
    QCOMPARE(noted, 1);
    // The template went out all the same.
    QCOMPARE(m_requests.size(), 2);
    QVERIFY(m_requests[1].add);
    QVERIFY(m_requests[1].entries.contains(qMakePair(id(QStringLiteral("i_group_auto_update_type")), 30)));
}

void TestPermTemplates::failedDeletionIsReported() {
    EasyPermissionsWidget* page = makePage(true);
    const uint handled = id(QStringLiteral("b_client_use_reserved_slot"));
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}, {handled, 1, 0}});
    choose(page, 1);
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_REMOVE));
    // The deletion fails, but the additions are sent all the same. The page has to remember the
    // failure, because the message appears only after the second answer, which is a success.
    answer(page, true);
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_ADD));
    answer(page, false);
    QVERIFY(info(page).contains(QStringLiteral("Not all permissions could be applied")));
    QVERIFY(info(page).contains(QStringLiteral("color:red;")));
}

void TestPermTemplates::discardRestores() {
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}});
    auto* avatar = page->findChild<QCheckBox*>(QStringLiteral("canSetAvatarCheckBox"));
    page->findChild<QGroupBox*>(QStringLiteral("basicsGroupBox"))->setChecked(true);
    avatar->click();
    QVERIFY(page->findChild<QPushButton*>(QStringLiteral("discardButton"))->isEnabled());
    page->findChild<QPushButton*>(QStringLiteral("discardButton"))->click();
    // Discard goes back to the last list received without asking the server, so the box is off
    // again and no request was made.
    QVERIFY(!avatar->isChecked());
    QVERIFY(m_requests.isEmpty());
    QVERIFY(info(page).contains(QStringLiteral("Permissions reverted")));
}

void TestPermTemplates::newGroupTemplateAppliedWhenListEnds() {
    EasyPermissionsWidget* page = makePage(false);
    // Index 1 on a channel page is Operator, so the icon 200 and the auto-update type 35 come from
    // its row in the catalogue. The icon shows at once, while the permissions wait for the end of
    // the list.
    page->setNewGroupTemplate(1);
    QCOMPARE(page->iconID(), 200u);
    QVERIFY(m_requests.isEmpty());
    page->onReceiveGroupPermListFinished(m_current);
    QCOMPARE(m_requests.size(), 1);
    QVERIFY(m_requests[0].add);
    QVERIFY(m_requests[0].entries.contains(qMakePair(id(QStringLiteral("i_group_auto_update_type")), 35)));
    // The preselected icon is not sent.
    for (const auto& e : m_requests[0].entries) QVERIFY(e.first != id(QStringLiteral("i_icon_id")));
}

namespace {
// Stands in for the icon dialog: it keeps the callback instead of opening anything, and the test
// calls it when the user would have chosen. The second callback is ignored, as no test uses it.
class Picker : public SvFileTransfer {
public:
    bool hasIconPicker() const override { return true; }
    void pickIcon(QWidget*, QWidget*, quint32 current, std::function<void(quint32)> chosen,
                  std::function<void()>) override {
        preselected = current;
        pending = std::move(chosen);
    }
    quint32 preselected = 0;
    std::function<void(quint32)> pending;
};
}  // namespace

void TestPermTemplates::iconSetAndRemoved() {
    auto picker = std::make_shared<Picker>();
    // Must be in place before makePage(), because the page decides while it is built whether to
    // show its icon button. That is also why the last part, without a picker, makes a second page.
    ServerViewSeams::current().fileTransfer = picker;
    EasyPermissionsWidget* page = makePage(true);
    QVERIFY(!page->findChild<QWidget*>(QStringLiteral("toolButtonIcon"))->isHidden());
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}, {id(QStringLiteral("i_icon_id")), 9, 0}});
    page->onIconEdit();
    // The dialog is opened on the icon the group has now, the 9 from the list.
    QCOMPARE(picker->preselected, 9u);
    // Plays the user's choice. It leads to one addition holding just the icon, and with the
    // failing answer below the page reports it in its own words.
    picker->pending(123);
    QCOMPARE(m_requests.size(), 1);
    QCOMPARE(m_requests[0].entries, (QList<QPair<uint, int>>{{id(QStringLiteral("i_icon_id")), 123}}));
    answer(page, true);
    QVERIFY(info(page).contains(QStringLiteral("Icon could not be applied")));
    page->onIconRemove();
    QCOMPARE(m_requests.size(), 2);
    // Removing the icon is a deletion of the permission, not an addition with the value 0.
    QVERIFY(!m_requests[1].add);
    answer(page, false);
    QVERIFY(info(page).contains(QStringLiteral("Icon removed")));
    ServerViewSeams::current().fileTransfer.reset();
    page = makePage(true);
    QVERIFY(page->findChild<QWidget*>(QStringLiteral("toolButtonIcon"))->isHidden());
}

namespace {
// Icon files as a cache judges them: none handed out until the test puts
// one there, and the announcement kept for the test to send.
class LaterIcons : public SvFileTransfer {
public:
    bool hasIconPicker() const override { return true; }
    // Paths by icon number. A number that is not in here gives an empty path, the look-up's way of
    // saying that there is no file yet.
    QHash<quint32, QString> paths;
    // Kept when the page registers, so that the test decides when, and for which server and icon,
    // a file is announced.
    IconAvailable available;
    QString getIconPath(uint64, quint32 icon, uint64, int, uint64) const override { return paths.value(icon); }
    void onIconAvailable(QObject*, IconAvailable a) override { available = std::move(a); }
};
// Samples the middle of the icon at 16 by 16. An alpha of 0 there means that nothing has been
// drawn.
QColor centreOf(const QIcon& icon) { return QColor(icon.pixmap(16, 16).toImage().pixelColor(8, 8)); }
}  // namespace

// A cached icon file is judged before it is handed out, so the first look-up
// answers nothing: the group's icon shows once the file is announced for
// this server; another server's file or another icon changes nothing.
void TestPermTemplates::cachedIconShownOnceAnnounced() {
    auto icons = std::make_shared<LaterIcons>();
    ServerViewSeams::current().fileTransfer = icons;
    // Gives the manager a server identity that the announcements can be compared with;
    // NoConnection's own would do as well, but this one is plainly different from "server-b".
    m_manager->m_serverUID = QStringLiteral("server-a");
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0}, {id(QStringLiteral("i_icon_id")), 9, 0}});
    QCOMPARE(page->iconID(), 9u);
    auto* button = page->findChild<QToolButton*>(QStringLiteral("toolButtonIcon"));
    QCOMPARE(centreOf(button->icon()).alpha(), 0);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString file = m_config->filePath(QStringLiteral("icon_9"));
    QVERIFY(red.save(file, "PNG"));
    // The file and its path are there before the first announcement. So when the two wrong
    // announcements change nothing, it is due to their server and icon and not to a missing file.
    icons->paths.insert(9, file);
    // Fails here if the page did not register; calling an empty std::function would throw instead.
    QVERIFY(icons->available);
    icons->available(QStringLiteral("server-b"), 9, 0, 0, file);
    QCOMPARE(centreOf(button->icon()).alpha(), 0);
    icons->available(QStringLiteral("server-a"), 10, 0, 0, file);
    QCOMPARE(centreOf(button->icon()).alpha(), 0);
    icons->available(QStringLiteral("server-a"), 9, 0, 0, file);
    QCOMPARE(centreOf(button->icon()), QColor(Qt::red));
    ServerViewSeams::current().fileTransfer.reset();
}

void TestPermTemplates::iconChoiceRefusedWhileBusy() {
    EasyPermissionsWidget* page = makePage(true);
    feedIDs(page, {{id(QStringLiteral("i_group_auto_update_type")), 15, 0},
                   {id(QStringLiteral("b_client_use_reserved_slot")), 1, 0},
                   {id(QStringLiteral("i_icon_id")), 9, 0}});
    // Normal over a group that holds the reserved slot makes a deletion, so the page now waits in
    // STATE_REMOVE with the additions still to come.
    choose(page, 1);
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QCOMPARE(page->state(), int(EasyPermissionsWidget::STATE_REMOVE));
    const int before = m_requests.size();
    // Both ways to change the icon are tried in the busy state. Neither may alter the shown icon
    // or send a request, since the next answer would then be taken for the wrong request.
    page->onIconDoubleClicked(44);
    page->onIconRemove();
    QCOMPARE(page->iconID(), 9u);
    QCOMPARE(m_requests.size(), before);
}

void TestPermTemplates::confirmDialogListIsPlainText() {
    const uint hostile = 500;
    // A permission name comes from the server and can hold anything. This one has markup and a
    // character that reverses the text direction, and both have to appear unchanged in the text
    // box instead of being interpreted.
    m_manager->onPermissionList(hostile, QStringLiteral("<img src=\"/tmp/fifo\">\u202Eevil"));
    const QList<uint> ids = {id(QStringLiteral("b_virtualserver_stop")), hostile};
    PermissionsManager::setAdvancedPermissions(true);
    // The dialog is given the address of the list, so the list has to live as long as the dialog.
    auto* dialog = new EasyConfirmDialog(m_manager, &ids, nullptr);
    auto* edit = dialog->findChild<QTextEdit*>(QStringLiteral("permissionsListTextEdit"));
    QCOMPARE(edit->toPlainText(), QStringLiteral("b_virtualserver_stop\n<img src=\"/tmp/fifo\">\u202Eevil"));
    QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("moreButton"))->isHidden());
    delete dialog;
    // The setting is looked at when a dialog is made, so a second one is needed: without advanced
    // permissions it has no More button, and its list stays empty.
    PermissionsManager::setAdvancedPermissions(false);
    dialog = new EasyConfirmDialog(m_manager, &ids, nullptr);
    QVERIFY(dialog->findChild<QWidget*>(QStringLiteral("moreButton"))->isHidden());
    QVERIFY(dialog->findChild<QTextEdit*>(QStringLiteral("permissionsListTextEdit"))->toPlainText().isEmpty());
    // Esc counts as Keep.
    dialog->reject();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    delete dialog;
}

// The form wires the question's buttons: Remove accepts, Keep rejects, and
// the More button unfolds the list.
void TestPermTemplates::confirmDialogAnswers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("keep") << "keepButton" << int(QDialog::Rejected);
    QTest::newRow("remove") << "removeButton" << int(QDialog::Accepted);
}

void TestPermTemplates::confirmDialogAnswers() {
    QFETCH(QString, button);
    QFETCH(int, result);
    const QList<uint> ids = {id(QStringLiteral("b_virtualserver_stop"))};
    PermissionsManager::setAdvancedPermissions(true);
    // A QPointer turns null when its object is deleted, which lets the last line of the test watch
    // the dialog's own deletion without touching freed memory.
    QPointer<EasyConfirmDialog> dialog = new EasyConfirmDialog(m_manager, &ids, nullptr);
    QVERIFY(dialog->isModal() || dialog->windowModality() == Qt::WindowModal);
    // Keep is the default button, so pressing Enter by habit deletes nothing.
    QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("keepButton"))->isDefault());
    auto* more = dialog->findChild<QPushButton*>(QStringLiteral("moreButton"));
    auto* moreWidget = dialog->findChild<QWidget*>(QStringLiteral("moreWidget"));
    QVERIFY(moreWidget->isHidden());
    // More works as a switch: the first click shows the list, the second hides it again.
    more->click();
    QVERIFY(!moreWidget->isHidden());
    more->click();
    QVERIFY(moreWidget->isHidden());
    int answered = -1;
    // exec() blocks until the dialog is closed, so the click is queued beforehand and runs in the
    // dialog's own event loop. With the dialog as context, neither timer fires once it is gone.
    QTimer::singleShot(0, dialog.data(), [&] { dialog->findChild<QPushButton*>(button)->click(); });
    // An unwired button would leave the dialog open: ended with neither answer.
    QTimer::singleShot(10000, dialog.data(), [&] { dialog->done(-1); });
    answered = dialog->exec();
    QCOMPARE(answered, result);
    // It deletes itself once closed.
    QTRY_VERIFY(dialog.isNull());
}

// Feeds values outside what the controls can show, and many IDs the manager has no name for, then
// applies Guest over them.
void TestPermTemplates::hostileList() {
    EasyPermissionsWidget* page = makePage(true);
    QList<std::tuple<uint, int, int>> perms = {{id(QStringLiteral("i_icon_id")), -1, 0},
                                               {id(QStringLiteral("i_group_auto_update_type")), -7, 0},
                                               {id(QStringLiteral("i_group_show_name_in_tree")), 99, 0}};
    // 500 unnamed permissions with the values 0 to 499, every second one with the skip flag.
    for (uint n = 0; n < 500; ++n) perms.append({60000 + n, int(n), int(n % 2)});
    feedIDs(page, perms);
    QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("templateComboBox"))->currentText(), QStringLiteral("Unknown"));
    // The icon number is unsigned with 32 bits, so -1 is read as 4294967295. The name-in-tree
    // value of 99 has no item, and its box falls back to the first one.
    QCOMPARE(page->iconID(), 4294967295u);
    QCOMPARE(page->findChild<QComboBox*>(QStringLiteral("showNameInTreeComboBox"))->currentIndex(), 0);
    choose(page, 2);
    m_answers->remove = false;
    page->findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QCOMPARE(m_answers->asked.size(), 1);
    // Exactly the 500 unnamed ones: the icon, the auto-update type and the name-in-tree value were
    // fed too but are not among them. They are asked about in a single question, not one by one.
    QCOMPARE(m_answers->asked[0].size(), 500);
    QVERIFY(std::is_sorted(m_answers->asked[0].begin(), m_answers->asked[0].end()));
    // Only the known name-in-tree value goes; the icon and the auto-update
    // type are never deleted.
    QCOMPARE(m_requests.size(), 1);
    QVERIFY(!m_requests[0].add);
    QCOMPARE(m_requests[0].entries, (QList<QPair<uint, int>>{{id(QStringLiteral("i_group_show_name_in_tree")), 0}}));
    // With Keep as the answer, the deletion held one entry only. Its answer lets the additions for
    // Guest follow.
    answer(page, false);
    QCOMPARE(m_requests.size(), 2);
    QVERIFY(m_requests[1].add);
}

// Creates the application object and runs the slots. The include after it is needed because the
// Q_OBJECT class is defined in this source file, so its generated code has to be compiled along
// with it.
QTEST_MAIN(TestPermTemplates)
#include "tst_permtemplates.moc"
