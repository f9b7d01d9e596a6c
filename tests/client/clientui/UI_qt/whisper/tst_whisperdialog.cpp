// The whisper lists dialog in the real main window, with a server tab logged
// in through the real library to the loopback server: the lists in index
// order, adding, renaming and deleting them, the quick-access tree of
// contacts, clients and channels with its search and filter, targets added
// without duplicates, the group description, the hotkeys written into the
// stored profiles, and closing with unsaved changes.
#include <QAbstractItemModelTester>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "chatwindowsetup.h"
#include "foundation/seams.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "whisper/viewfilterproxy.h"
#include "whisper/whisperdialog.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace {

// Questions answered from a queue; every question is recorded.
class TablePrompts : public DialogPrompts {
public:
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton) const override {
        asked << title + QLatin1Char('|') + text;
        return buttons.isEmpty() ? QMessageBox::Cancel : buttons.takeFirst();
    }
    QString getText(QWidget*, const QString& title, const QString& label, QLineEdit::EchoMode, const QString& initial,
                    bool* ok) const override {
        asked << title + QLatin1Char('|') + label + QLatin1Char('|') + initial;
        *ok = !texts.isEmpty();
        return texts.isEmpty() ? QString() : texts.takeFirst();
    }
    // The profile question of the hotkeys: the entry with this data, accepted;
    // an empty choice rejects it.
    int exec(QDialog* dialog) const override {
        asked << dialog->windowTitle();
        auto* box = dialog->findChild<QComboBox*>();
        if (!box || profileChoice.isEmpty()) return QDialog::Rejected;
        const int i = box->findData(profileChoice);
        if (i < 0) return QDialog::Rejected;
        box->setCurrentIndex(i);
        return QDialog::Accepted;
    }
    mutable QList<QMessageBox::StandardButton> buttons;
    mutable QStringList texts;
    mutable QStringList asked;
    QString profileChoice;
};

// Boxes with standard buttons, answered from a queue and recorded as
// "icon|title|text|buttons|default".
class BoxPrompts : public PromptSeam {
public:
    int askButtons(QWidget*, const Message& m, int buttons, int defaultButton, bool) const override {
        asked << QStringLiteral("%1|%2|%3|%4|%5").arg(m.icon).arg(m.title, m.text).arg(buttons).arg(defaultButton);
        return answers.isEmpty() ? int(NoButton) : answers.takeFirst();
    }
    mutable QList<int> answers;
    mutable QStringList asked;
};

class RecordingWhisper : public SvWhisper {
public:
    void onServerViewDisconnected(uint64 scHandlerID) override { disconnected << scHandlerID; }
    QList<uint64> disconnected;
};

class ContactIdentities : public chatwindowsetup::NamedIdentities {
public:
    QList<Contact> contacts() const override { return list; }
    QList<Contact> list;
};

const QUuid kA(QStringLiteral("{0000000a-0000-0000-0000-000000000000}"));
const QUuid kB(QStringLiteral("{0000000b-0000-0000-0000-000000000000}"));
const QUuid kC(QStringLiteral("{0000000c-0000-0000-0000-000000000000}"));

WhisperList* list(const QString& name, int index, QList<WhisperTarget> entries = {}) {
    auto* l = new WhisperList(name, WhisperList::ClientsAndChannels, index);
    for (const WhisperTarget& e : entries) l->entries.append(new WhisperTarget(e));
    return l;
}

}  // namespace

class TstWhisperDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensEmpty();
    void listsInIndexOrder();
    void addRenameDelete();
    void quickAccessTree();
    void hostileNamesInQuickAccess_data();
    void hostileNamesInQuickAccess();
    void searchKeepsPathsAndSubtrees();
    void targetsWithoutDuplicates();
    void groupDescription();
    void hostileGroupAndProfileNames_data();
    void hostileGroupAndProfileNames();
    void listHotkeyRecorded();
    void threeProfilesWithAll();
    void replyHotkey();
    void mismatchedRecordingIsAnAssertion();
    void closeWithUnsavedChanges();
    void dropsByFormatSourceAndShift();
    void connectionLossReachesTheWhisperSeam();
    void splittersStoredInTheirGroup();

private:
    WhisperDialog* open() {
        WhisperDialog::showWhisperDialog();
        return WhisperDialog::instance();
    }
    void store(QList<QPair<QUuid, WhisperList*>> lists) {
        WhisperLists all;
        for (auto& [uuid, l] : lists) all.insert(uuid, l);
        WhisperManager::m_instance->setWhisperLists(all);
        WhisperManager::deleteWhisperLists(all);
    }
    QStringList rows(const QStandardItemModel* model) const {
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) out << model->item(r)->text();
        return out;
    }
    // Display texts of the proxy's rows, depth first, indented by level.
    QStringList tree(const QAbstractItemModel* model, const QModelIndex& parent = {}, int depth = 0) const {
        QStringList out;
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            out << QString(depth, QLatin1Char(' ')) + i.data().toString();
            out << tree(model, i, depth + 1);
        }
        return out;
    }
    // Drops `data` on the entry list while an in-process drag from `source`
    // is under way: only then does a drop event name its source. The drag
    // ends with ESC once the drop is delivered. True when the drop named it.
    bool dropFrom(WhisperDialog* d, QObject* source, QMimeData* data, Qt::KeyboardModifiers modifiers) {
        auto* drag = new QDrag(source);
        drag->setMimeData(data);
        bool sourceSeen = false;
        // Owned here: a drag that ends at once must not leave it behind.
        QTimer deliver;
        deliver.setSingleShot(true);
        QObject::connect(&deliver, &QTimer::timeout, d, [&] {
            QWidget* viewport = d->listView->viewport();
            const QPoint pos = viewport->rect().center();
            QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, modifiers);
            QCoreApplication::sendEvent(viewport, &enter);
            QDropEvent drop(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, modifiers);
            sourceSeen = drop.source() == source;
            QCoreApplication::sendEvent(viewport, &drop);
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &esc);
        });
        deliver.start(0);
        drag->exec(Qt::CopyAction);
        if (!sourceSeen) qWarning("the drop did not name its source");
        return sourceSeen;
    }
    // The tree's own drag data for a channel, with the channel current.
    QMimeData* channelDrag(uint64 cid) {
        TreeView* view = m_view->treeView();
        const QModelIndex index = m_view->treeModel()->indexOf(m_view->treeModel()->getChannelItem(cid));
        view->setCurrentIndex(index);
        return view->model()->mimeData({index});
    }
    QStringList stored(WhisperDialog* d) const {
        QStringList out;
        for (int r = 0; r < d->m_entriesModel->rowCount(); ++r)
            out << d->m_entriesModel->item(r)->data(WhisperDialog::TargetNameRole).toString();
        return out;
    }
    QModelIndex findInProxy(WhisperDialog* d, const QString& text) const {
        const QModelIndexList found = d->m_quickAccessProxy->match(d->m_quickAccessProxy->index(0, 0), Qt::DisplayRole,
                                                                   text, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // The whisper pairs of a stored profile: "event mode/action mode/keys/uuid".
    QStringList pairs(const QString& profile) const {
        HotkeySet set;
        set.loadProfile(profile);
        QStringList out;
        for (const HotkeySet::Pair& p : set.allPairs()) {
            if (p.second->getType() != 384) continue;
            out << p.first->getValue(QStringLiteral("Mode")).toString() + QLatin1Char('/') +
                       p.second->getValue(QStringLiteral("Mode")).toString() + QLatin1Char('/') +
                       p.first->getValue(QStringLiteral("Key1")).toString() + QLatin1Char('/') +
                       p.second->getValue(QStringLiteral("Uuid")).toString();
        }
        return out;
    }

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<ContactIdentities> m_identities;
    TablePrompts m_prompts;
    BoxPrompts m_boxes;
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ServerView* m_view = nullptr;
    uint64 m_handler = 0;
};

void TstWhisperDialog::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    DialogPrompts::setCurrent(&m_prompts);
    foundationseams::setPrompts(&m_boxes);
    QVERIFY(VMXApplication::instance() != nullptr);
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    m_identities = std::make_shared<ContactIdentities>();
    m_identities->byName.insert(QStringLiteral("A"), chatwindowsetup::newIdentity());
    ServerViewSeams::current().identities = m_identities;
    ServerViewSeams::current().prompts = std::make_shared<PromptTable>();

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    auto channel = [](uint64_t cid, uint64_t cpid, const char* name) {
        vmx::loopback::ChannelSpec c;
        c.cid = cid;
        c.cpid = cpid;
        c.name = name;
        c.isDefault = cid == 1;
        return c;
    };
    config.channels = {channel(1, 0, "Lobby"), channel(2, 1, "Games"), channel(3, 2, "Chess"), channel(4, 1, "x/y"),
                       channel(5, 0, "Lunch")};
    vmx::loopback::FakeClientSpec bob;
    bob.clid = 7;
    bob.cid = 5;
    bob.nickname = "Bob <b>";
    config.otherClients = {bob};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    m_window->show();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Alice");
    info.identity = QStringLiteral("A");
    QVERIFY(chatwindowsetup::connectTab(m_tabs, info, m_view, m_handler));
    ServerView* view = m_view;
    QVERIFY(QTest::qWaitFor([view] { return view->isPostConnectDone(); }, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel() && m_view->treeModel()->getClientIDs().size() == 2, 20000);

    WhisperManager::createInstance(nullptr, {});
}

void TstWhisperDialog::cleanupTestCase() {
    WhisperManager::destroyInstance();
    if (!chatwindowsetup::disconnectTab(m_view)) qWarning("the server tab did not disconnect");
    delete m_window.data();
    if (m_server) m_server->stop();
    DialogPrompts::setCurrent(nullptr);
    foundationseams::setPrompts(nullptr);
}

void TstWhisperDialog::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->remove(HotkeySet::kTable, QString());
    HotkeyProfileNames::createEmptyProfile(QStringLiteral("Default"));
    ProfileManager::setDefaultProfile(QStringLiteral("Hotkeys"), QStringLiteral("Default"));
    store({});
    m_prompts.buttons.clear();
    m_prompts.texts.clear();
    m_prompts.asked.clear();
    m_prompts.profileChoice.clear();
    m_boxes.answers.clear();
    m_boxes.asked.clear();
    m_identities->list.clear();
}

void TstWhisperDialog::cleanup() {
    if (WhisperDialog* d = WhisperDialog::instance()) {
        WhisperDialog::setApplicationClosing();
        d->close();
    }
    QTRY_VERIFY(WhisperDialog::instance() == nullptr);
}

void TstWhisperDialog::opensEmpty() {
    WhisperDialog* d = open();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Whisper Lists"));
    QCOMPARE(d->m_whisperListModel->rowCount(), 0);
    QVERIFY(!d->detailsWidget->isEnabled());
    QVERIFY(!d->whisperListDelButton->isEnabled());
    QVERIFY(!d->whisperListRenameButton->isEnabled());
    QVERIFY(d->whisperListAddButton->isEnabled());
    QVERIFY(!d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
    // Splitters of a first opening: two thirds and a third of the width.
    const QList<int> sizes = d->splitter->sizes();
    QCOMPARE(sizes.size(), 2);
    QVERIFY(qAbs(sizes[0] - 2 * sizes[1]) <= 2);
    // The lists' pane is as narrow as it can be, but there: its New button
    // is the only way to a first list.
    QVERIFY(d->splitter_2->sizes().value(0) > 0);
    QVERIFY(!d->whisperListAddButton->visibleRegion().isEmpty());
    // A second request brings the same window forward.
    WhisperDialog::showWhisperDialog();
    QCOMPARE(WhisperDialog::instance(), d);
}

void TstWhisperDialog::listsInIndexOrder() {
    store({{kA, list(QStringLiteral("Five"), 5)}, {kB, list(QStringLiteral("Two"), 2)},
           {kC, list(QStringLiteral("Nine"), 9)}});
    WhisperDialog* d = open();
    QCOMPARE(rows(d->m_whisperListModel), (QStringList{"Two", "Five", "Nine"}));
    QCOMPARE(d->whisperListView->currentIndex().data(WhisperDialog::UuidRole).toString(), kB.toString());
    QVERIFY(d->detailsWidget->isEnabled());
    QVERIFY(d->profilesLabel->isHidden());
    QVERIFY2(!d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled(), "showing a list changes nothing");
    QAbstractItemModelTester lists(d->m_whisperListModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TstWhisperDialog::addRenameDelete() {
    store({{kA, list(QStringLiteral("WhisperList 0"), 0)},
           {kB, list(QStringLiteral("WhisperList 2"), 4, {{1, QStringLiteral("Bob"), QStringLiteral("uidB")}})},
           {kC, list(QString(), 7, {{1, QStringLiteral("Eve"), QStringLiteral("uidE")}})}});
    WhisperDialog* d = open();
    QCOMPARE(d->m_whisperListModel->rowCount(), 3);
    d->onAddWhisperList();
    QCOMPARE(d->whisperListView->currentIndex().data().toString(), QStringLiteral("WhisperList 1"));
    QCOMPARE(d->whisperListView->currentIndex().data(WhisperDialog::IndexRole).toInt(), 3);
    QVERIFY2(!d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled(), "adding alone is no change");

    // Rename: an empty answer asks again, line breaks go.
    m_prompts.texts = {QString(), QStringLiteral("Team\nRed")};
    d->onRenameWhisperList();
    QCOMPARE(m_prompts.asked.size(), 2);
    QVERIFY(m_prompts.asked[0].startsWith(QStringLiteral("Rename Whisper List|")));
    QCOMPARE(d->whisperListView->currentIndex().data().toString(), QStringLiteral("TeamRed"));
    QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());

    // Deleting a list with targets asks in an information box, Cancel
    // the default; Cancel keeps it.
    m_prompts.asked.clear();
    d->selectRow(1);  // index 4: WhisperList 2 with Bob
    QCOMPARE(d->whisperListView->currentIndex().data().toString(), QStringLiteral("WhisperList 2"));
    m_boxes.answers = {PromptSeam::Cancel};
    d->onDelWhisperList();
    QCOMPARE(m_boxes.asked,
             QStringList{QStringLiteral("%1|WhisperList 2|You are about to delete a list which is not empty\n"
                                        "Do you really want to delete?|%2|%3")
                             .arg(int(PromptSeam::Information))
                             .arg(int(PromptSeam::Ok | PromptSeam::Cancel))
                             .arg(int(PromptSeam::Cancel))});
    QVERIFY(m_prompts.asked.isEmpty());
    QCOMPARE(d->m_whisperListModel->rowCount(), 4);
    m_boxes.answers = {PromptSeam::Ok};
    d->onDelWhisperList();
    QCOMPARE(d->m_whisperListModel->rowCount(), 3);
    QVERIFY(!d->m_whisperList.contains(kB));
    QCOMPARE(d->whisperListView->currentIndex().row(), 2);  // the last row becomes current
    QVERIFY(d->m_hotkeyCleanupLists.contains(kB.toString()));

    // A nameless list with targets is never deleted; an empty list goes unasked.
    m_boxes.asked.clear();
    for (int r = 0; r < d->m_whisperListModel->rowCount(); ++r)
        if (d->m_whisperListModel->item(r)->data(WhisperDialog::UuidRole).toString() == kC.toString()) d->selectRow(r);
    d->onDelWhisperList();
    QVERIFY(d->m_whisperList.contains(kC));
    QVERIFY(m_boxes.asked.isEmpty());
    for (int r = 0; r < d->m_whisperListModel->rowCount(); ++r)
        if (d->m_whisperListModel->item(r)->data(WhisperDialog::UuidRole).toString() == kA.toString()) d->selectRow(r);
    d->onDelWhisperList();
    QVERIFY(!d->m_whisperList.contains(kA));
    QVERIFY(m_boxes.asked.isEmpty());
}

void TstWhisperDialog::quickAccessTree() {
    m_identities->list = {{QStringLiteral("Carol"), {QStringLiteral("uidC")}}};
    store({{kA, list(QStringLiteral("L"), 0)}});
    WhisperDialog* d = open();
    QAbstractItemModelTester source(d->m_quickAccessModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxy(d->m_quickAccessProxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString server = m_view->getServerNameCached();
    // The main window's first tab is not connected: its server item and
    // empty headers only.
    const QString idle = QStringLiteral("No server");
    QCOMPARE(tree(d->m_quickAccessProxy),
             (QStringList{"Contacts", " Carol", idle, " Clients", " Channels", server, " Clients", "  Alice", "  Bob <b>",
                          " Channels", "  Lobby", "  Lobby/Games", "  Lobby/Games/Chess", "  Lobby/x/y", "  Lunch"}));
    QCOMPARE(d->comboBoxServer->count(), 1);  // only connected servers offer groups
    // The channel whose own name holds "/" is stored with it escaped.
    const QModelIndex xy = findInProxy(d, QStringLiteral("Lobby/x/y"));
    QCOMPARE(xy.data(WhisperDialog::TargetNameRole).toString(), QStringLiteral("Lobby/x\\/y"));
    QCOMPARE(xy.data(WhisperDialog::UuidRole).toString(), m_view->getServerUniqueIdentifier());
    QCOMPARE(findInProxy(d, QStringLiteral("Contacts")).data(Qt::FontRole).value<QFont>().weight(), QFont::Bold);

    struct Mode {
        int index;
        QStringList shown;
    } modes[] = {
        {1, {"Contacts", " Carol"}},
        {2, {idle, " Clients", server, " Clients", "  Alice", "  Bob <b>"}},
        {3, {idle, " Channels", server, " Channels", "  Lobby", "  Lobby/Games", "  Lobby/Games/Chess", "  Lobby/x/y",
             "  Lunch"}},
    };
    for (const Mode& m : modes) {
        d->comboBoxQuickAccess->setCurrentIndex(m.index);
        QCOMPARE(tree(d->m_quickAccessProxy), m.shown);
    }
    d->comboBoxQuickAccess->setCurrentIndex(0);

    // For review: the dialog with its quick-access tree (not an assertion).
    d->resize(665, 464);
    d->treeViewQuickAccess->expandAll();
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    d->grab().save(folder + QStringLiteral("/whisperdialog.png"));

    // An expanded server item stays expanded over rebuilds; collapsed stays collapsed.
    const QModelIndex serverIndex = findInProxy(d, server);
    d->treeViewQuickAccess->expand(serverIndex);
    d->onReload();
    QVERIFY(d->treeViewQuickAccess->isExpanded(findInProxy(d, server)));
    d->treeViewQuickAccess->collapse(findInProxy(d, server));
    d->onReload();
    QVERIFY(!d->treeViewQuickAccess->isExpanded(findInProxy(d, server)));
}

void TstWhisperDialog::hostileNamesInQuickAccess_data() {
    QTest::addColumn<QByteArray>("serverName");  // a client's nickname as the server sends its bytes
    QTest::addColumn<QString>("contactName");
    QTest::newRow("U+202E and markup") << QByteArray("\xe2\x80\xae<script>x</script>")
                                       << QStringLiteral("<b>C</b>\u202e");
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xff\xfe\xc3(name") << QString::fromUtf8("\xc3\x28\xff<i>");
    QTest::newRow("1 MiB contact") << QByteArray("plain") << QString(1 << 20, QLatin1Char('m'));
    QTest::newRow("1 MiB nickname") << QByteArray(1 << 20, 'n') << QStringLiteral("Plain");
}

void TstWhisperDialog::hostileNamesInQuickAccess() {
    QFETCH(QByteArray, serverName);
    QFETCH(QString, contactName);
    constexpr uint16_t kClid = 30;
    vmx::loopback::FakeClientSpec hostile;
    hostile.clid = kClid;
    hostile.cid = 5;
    hostile.nickname = serverName.toStdString();
    QVERIFY(m_server->scriptJoin(hostile));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(kClid) != nullptr, 20000);
    // What the tree holds for the nickname is what the dialog must show,
    // character for character, as plain text.
    const QString shown = m_view->treeModel()->getClientItem(kClid)->getName();
    QVERIFY(!shown.isEmpty());
    // A well-formed name arrives whole, however long: nothing on the way cuts it.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString sent = decoder.decode(serverName);
    if (!decoder.hasError()) QCOMPARE(shown, sent);
    m_identities->list = {{contactName, {QStringLiteral("uidH")}}};
    WhisperDialog* d = open();
    QAbstractItemModelTester tester(d->m_quickAccessProxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QModelIndex client = findInProxy(d, shown);
    QVERIFY(client.isValid());
    QCOMPARE(client.data(Qt::DisplayRole).toString(), shown);
    const QModelIndex contact = findInProxy(d, contactName);
    QVERIFY(contact.isValid());
    QCOMPARE(contact.data(Qt::DisplayRole).toString(), contactName);
    // A search over the hostile rows filters and rebuilds without trouble.
    d->lineEditQuickAccessSearch->setText(QStringLiteral("m"));
    d->lineEditQuickAccessSearch->setText(QString());
    d->onReload();
    QVERIFY(findInProxy(d, shown).isValid());
    QVERIFY(m_server->scriptLeave(kClid, 8, "gone"));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(kClid) == nullptr, 20000);
}

void TstWhisperDialog::searchKeepsPathsAndSubtrees() {
    ViewFilterProxy proxy;
    QStandardItemModel model;
    auto* games = new QStandardItem(QStringLiteral("Games"));
    auto* chess = new QStandardItem(QStringLiteral("Chess"));
    chess->appendRow(new QStandardItem(QStringLiteral("Board 1")));
    games->appendRow(chess);
    games->appendRow(new QStandardItem(QStringLiteral("Go")));
    model.appendRow(games);
    model.appendRow(new QStandardItem(QStringLiteral("Lunch")));
    model.appendRow(new QStandardItem(QStringLiteral("Office")));
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    struct Row {
        QString filter;
        QStringList shown;
    } rowsTable[] = {
        {QString(), {"Games", " Chess", "  Board 1", " Go", "Lunch", "Office"}},
        {QStringLiteral("ch"), {"Games", " Chess", "  Board 1", "Lunch"}},  // path above, subtree below
        {QStringLiteral("GAMES"), {"Games", " Chess", "  Board 1", " Go"}},
        {QStringLiteral("board"), {"Games", " Chess", "  Board 1"}},
        {QStringLiteral("[a"), {}},  // a fixed string, not a pattern
    };
    for (const Row& r : rowsTable) {
        proxy.setFilterFixedString(r.filter);
        QCOMPARE(tree(&proxy), r.shown);
    }

    // In the dialog the search expands the tree; an empty search collapses it.
    store({{kA, list(QStringLiteral("L"), 0)}});
    WhisperDialog* d = open();
    d->onFiltering(QStringLiteral("ess"));
    QCOMPARE(tree(d->m_quickAccessProxy), (QStringList{m_view->getServerNameCached(), " Channels", "  Lobby/Games/Chess"}));
    QVERIFY(d->treeViewQuickAccess->isExpanded(findInProxy(d, QStringLiteral("Channels"))));
    d->onFiltering(QString());
    QVERIFY(!d->treeViewQuickAccess->isExpanded(findInProxy(d, m_view->getServerNameCached())));
}

void TstWhisperDialog::targetsWithoutDuplicates() {
    m_identities->list = {{QStringLiteral("Twin"), {QStringLiteral("u1"), QStringLiteral("u2")}},
                          {QStringLiteral("Other twin"), {QStringLiteral("u3"), QStringLiteral("u4")}},
                          {QStringLiteral("Solo"), {QStringLiteral("uS")}}};
    store({{kA, list(QStringLiteral("L"), 0)}});
    WhisperDialog* d = open();
    d->treeViewQuickAccess->expandAll();
    const QStringList clicks = {"Lobby/x/y", "Lobby/x/y", "Solo", "Twin", "Other twin", "Contacts", "Channels",
                                "Bob <b>", "Bob <b>"};
    for (const QString& text : clicks) {
        const QModelIndex i = findInProxy(d, text);
        QVERIFY2(i.isValid(), qPrintable(text));
        d->onDoubleClicked(i);
    }
    QCOMPARE(rows(d->m_entriesModel), (QStringList{"Lobby/x/y", "Solo", "Twin", "Bob <b>"}));
    QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
    QAbstractItemModelTester entries(d->m_entriesModel, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Apply hands the targets to the manager as stored.
    d->onButtonBoxClicked(d->buttonBox->button(QDialogButtonBox::Apply));
    const WhisperList* stored = WhisperManager::m_instance->whisperLists().value(kA);
    QVERIFY(stored);
    QCOMPARE(stored->entries.size(), 4);
    QCOMPARE(stored->entries[0]->type, int(WhisperTarget::ChannelEntry));
    QCOMPARE(stored->entries[0]->name, QStringLiteral("Lobby/x\\/y"));
    QCOMPARE(stored->entries[1]->uid, QStringLiteral("uS"));
    QCOMPARE(stored->entries[2]->uid, QString());  // a contact with two identities has none
    QCOMPARE(stored->entries[3]->name, QStringLiteral("Bob <b>"));

    // Removing the selected rows takes the targets out.
    d->listView->selectionModel()->select(d->m_entriesModel->index(1, 0), QItemSelectionModel::Select);
    d->listView->selectionModel()->select(d->m_entriesModel->index(3, 0), QItemSelectionModel::Select);
    d->onRemoveItem();
    QCOMPARE(rows(d->m_entriesModel), (QStringList{"Lobby/x/y", "Twin"}));
    QCOMPARE(d->m_whisperList.value(kA)->entries.size(), 2);
}

void TstWhisperDialog::groupDescription() {
    // A fresh dialog of "Clients & Channels" lists: switching one to groups.
    store({{kA, list(QStringLiteral("L"), 0)}});
    {
        WhisperDialog* d = open();
        d->comboBoxListType->setCurrentIndex(1);
        QCOMPARE(d->stackedWidget->currentIndex(), 1);
        QCOMPARE(d->whisperLabel->text(),
                 QStringLiteral("Whisper to <strong>All Clients</strong> in <strong>All Channels</strong>"));
        QCOMPARE(d->m_whisperList.value(kA)->type, int(WhisperList::Group));
        QCOMPARE(d->m_whisperList.value(kA)->groupType, 3);
        QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
        WhisperDialog::setApplicationClosing();
        d->close();
        QTRY_VERIFY(WhisperDialog::instance() == nullptr);
    }
    auto* group = new WhisperList(QStringLiteral("G"), WhisperList::Group, 1);
    group->groupType = 0;
    group->groupTargetMode = 1;
    group->targetGroupId = 9;
    group->targetGroupName = QStringLiteral("<b>Ops</b> & co");
    group->targetServerUid = QStringLiteral("gone=");
    group->targetServerName = QStringLiteral("Gone server");
    store({{kA, list(QStringLiteral("L"), 0)}, {kB, group}});
    WhisperDialog* d = open();
    d->selectRow(1);
    QCOMPARE(d->stackedWidget->currentIndex(), 1);
    QCOMPARE(d->comboBoxServer->currentText(), QStringLiteral("Gone server"));
    QCOMPARE(d->comboBoxServerGroup->currentText(), QStringLiteral("<b>Ops</b> & co"));
    QCOMPARE(d->whisperLabel->text(), QStringLiteral("Whisper to <strong>Server Group</strong><strong>\"&lt;b&gt;Ops&lt;/b&gt; "
                                                     "&amp; co\"</strong> in <strong>Current Channel</strong>"));
    QVERIFY2(!d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled(), "showing a group list changes nothing");

    // For review: <build>/screenshots/whisperdialog_groups.png. The
    // description's strong runs are drawn bold: the label holds more ink
    // than the same words drawn plain at the same place.
    d->resize(665, 464);
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QVERIFY(d->grab().save(folder + QStringLiteral("/whisperdialog_groups.png")));
    const auto ink = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) ++dark;
        return dark;
    };
    QLabel plain(d->whisperLabel->parentWidget());
    plain.setFont(d->whisperLabel->font());
    plain.setGeometry(d->whisperLabel->geometry());
    plain.setText(QString(d->whisperLabel->text())
                      .remove(QStringLiteral("<strong>"))
                      .remove(QStringLiteral("</strong>")));
    const int bold = ink(d->whisperLabel);
    const int thin = ink(&plain);
    QVERIFY2(thin > 0 && bold > thin, qPrintable(QStringLiteral("%1 vs %2").arg(bold).arg(thin)));

    // The channel commanders need no group: the group fields are cleared.
    d->comboBoxWhisperType->setCurrentIndex(d->comboBoxWhisperType->findData(2));
    QCOMPARE(d->whisperLabel->text(),
             QStringLiteral("Whisper to <strong>Channel Commander</strong> in <strong>Current Channel</strong>"));
    QCOMPARE(d->m_whisperList.value(kB)->groupType, 2);
    QCOMPARE(d->m_whisperList.value(kB)->targetGroupId, quint64(0));
    QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
}

namespace {
// The rich text of a label as the reader sees it, and whether it would draw
// an image or anything but characters.
QString shownText(const QString& html, bool* image) {
    QTextDocument doc;
    doc.setHtml(html);
    *image = false;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) *image = true;
    return doc.toPlainText().replace(QChar(0xA0), QLatin1Char(' '));
}
// Embeddings and overrides the text opens and does not close itself.
int openedDirections(const QString& text) {
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x202A || u == 0x202B || u == 0x202D || u == 0x202E || (u >= 0x2066 && u <= 0x2068)) ++open;
        if ((u == 0x202C || u == 0x2069) && open > 0) --open;
    }
    return open;
}
}  // namespace

void TstWhisperDialog::hostileGroupAndProfileNames_data() {
    QTest::addColumn<QString>("name");  // a stored group name, server name and hotkey profile name
    QTest::newRow("markup and script") << QStringLiteral("<script>alert(1)</script><img src=\"/dev/zero\"><b>Ops</b>&amp;");
    QTest::newRow("U+202E") << QStringLiteral("\u202eOps\u202dx");
    QTest::newRow("invalid UTF-8 in the file") << QString::fromUtf8("bad\xff\xfe\xc3(name");
    QTest::newRow("1 MiB") << QString(1 << 20, QLatin1Char('g'));
}

void TstWhisperDialog::hostileGroupAndProfileNames() {
    QFETCH(QString, name);
    auto* group = new WhisperList(QStringLiteral("G"), WhisperList::Group, 0);
    group->groupType = 0;
    group->groupTargetMode = 1;
    group->targetGroupId = 9;
    group->targetGroupName = name;
    group->targetServerUid = QStringLiteral("gone=");
    group->targetServerName = name;
    store({{kA, group}});
    HotkeyProfileNames::createEmptyProfile(name);
    WhisperDialog* d = open();
    d->selectRow(0);
    // The combo boxes hold the names as they are.
    QCOMPARE(d->comboBoxServer->currentText(), name);
    QCOMPARE(d->comboBoxServerGroup->currentText(), name);
    // The description shows the name as its characters, draws no image, and
    // the words after it are not turned around by what it opened.
    bool image = true;
    const QString description = shownText(d->whisperLabel->text(), &image);
    QVERIFY(!image);
    const QString head = QStringLiteral("Whisper to Server Group\"") + name;
    const QString tail = QStringLiteral("\" in Current Channel");
    QVERIFY2(description.startsWith(head), qPrintable(description.left(200)));
    QVERIFY(description.endsWith(tail));
    const QString between = description.mid(head.size(), description.size() - head.size() - tail.size());
    for (const QChar c : between) QVERIFY(c.unicode() == 0x202C || c.unicode() == 0x2069);
    QCOMPARE(openedDirections(description.left(description.size() - tail.size())), 0);
    QVERIFY2(!d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled(), "showing a group list changes nothing");

    // A hotkey recorded into every profile: the profile label names both as
    // text, the hostile one's overrides closed before ", ".
    m_prompts.profileChoice = QStringLiteral("ALL");
    d->onDoneRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5"), QString());
    QCOMPARE(pairs(name).size(), 2);
    const QString profiles = shownText(d->profilesLabel->text(), &image);
    QVERIFY(!image);
    QVERIFY2(profiles.startsWith(QStringLiteral("Assigned profile(s): ")), qPrintable(profiles.left(200)));
    QVERIFY(profiles.contains(name));
    QVERIFY(profiles.contains(QStringLiteral("Default")));
    QCOMPARE(openedDirections(profiles), 0);

    // Renaming: the question names the list as text; the answer is stored as typed.
    d->onRenameWhisperList();  // cancelled
    const QStringList rename = m_prompts.asked.last().split(QLatin1Char('|'));
    QCOMPARE(rename.size(), 3);
    QVERIFY(shownText(rename[1], &image).contains(QStringLiteral("\"G\"")));
    m_prompts.texts = {name};
    d->onRenameWhisperList();
    QCOMPARE(d->whisperListView->currentIndex().data().toString(), name);
    m_prompts.texts = {QStringLiteral("H")};
    d->onRenameWhisperList();
    const QString asked = shownText(m_prompts.asked.last().split(QLatin1Char('|'))[1], &image);
    QVERIFY(!image);
    QVERIFY(asked.contains(name));
    QCOMPARE(openedDirections(asked), 0);
    m_prompts.profileChoice = QStringLiteral("ALL");
    d->onDoneRecording({QStringLiteral("K_9")}, {QStringLiteral("ESC")}, QStringLiteral("ESC"), QString());
    QVERIFY(pairs(name).isEmpty());
}

void TstWhisperDialog::listHotkeyRecorded() {
    store({{kA, list(QStringLiteral("Team"), 0)}});
    WhisperDialog* d = open();
    d->onDoneRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5 (Keyboard)"), QString());
    const QString u = kA.toString();
    QCOMPARE(pairs(QStringLiteral("Default")),
             (QStringList{"Down/ActivatePushToWhisper/F5/" + u, "Up/DeactivatePushToWhisper/F5/" + u}));
    HotkeySet set;
    set.loadProfile(QStringLiteral("Default"));
    const Action* press = set.findActionByUuid(kA, QString(), QStringLiteral("ActivatePushToWhisper"), false);
    QVERIFY(press);
    QCOMPARE(press->getValue(QStringLiteral("Flag")).toString(), QStringLiteral("Team"));
    QCOMPARE(press->getValue(QStringLiteral("Profile")).toString(), QStringLiteral("All"));
    QCOMPARE(press->getValue(QStringLiteral("Target")).toString(), QStringLiteral("Default"));
    QCOMPARE(d->hotkeyPushButton->text(), QStringLiteral("F5"));  // the stored keys, not the recording's text
    QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
    QVERIFY(d->profilesLabel->isVisible() || !d->isVisible());
    QVERIFY(d->profilesLabel->text().contains(QStringLiteral("<strong>Default</strong>")));

    // Recording again replaces the keys of both events, still two pairs.
    d->onDoneRecording({QStringLiteral("K_72")}, {QStringLiteral("F6")}, QStringLiteral("F6"), QString());
    QCOMPARE(pairs(QStringLiteral("Default")),
             (QStringList{"Down/ActivatePushToWhisper/F6/" + u, "Up/DeactivatePushToWhisper/F6/" + u}));
    // Escape clears; a second Escape has nothing to clear.
    d->onDoneRecording({QStringLiteral("K_9")}, {QStringLiteral("ESC")}, QStringLiteral("ESC"), QString());
    QVERIFY(pairs(QStringLiteral("Default")).isEmpty());
    QCOMPARE(d->hotkeyPushButton->text(), QStringLiteral("No Hotkey Assigned"));

    // A new list from "New" is named after its combination and gets it.
    d->onDoneRecordingWhisperlistHotkey({QStringLiteral("K_73")}, {QStringLiteral("F7")}, QStringLiteral("F7 (Keyboard)"),
                                        QString());
    QCOMPARE(d->whisperListView->currentIndex().data().toString(), QStringLiteral("F7 (Keyboard)"));
    QCOMPARE(pairs(QStringLiteral("Default")).size(), 2);
    const QUuid fresh(d->whisperListView->currentIndex().data(WhisperDialog::UuidRole).toString());
    // Discarded with the dialog, its hotkeys go with it when the dialog
    // finishes another apply; the applied list keeps none.
    d->onDelWhisperList();
    d->onButtonBoxClicked(d->buttonBox->button(QDialogButtonBox::Apply));
    QVERIFY(pairs(QStringLiteral("Default")).isEmpty());
    QVERIFY(!fresh.isNull());
}

void TstWhisperDialog::threeProfilesWithAll() {
    HotkeyProfileNames::createEmptyProfile(QStringLiteral("Two"));
    HotkeyProfileNames::createEmptyProfile(QStringLiteral("Three"));
    store({{kA, list(QStringLiteral("Team"), 0)}});
    WhisperDialog* d = open();
    // Cancelling the profile question changes nothing.
    d->onDoneRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5"), QString());
    QCOMPARE(m_prompts.asked.size(), 1);
    for (const char* p : {"Default", "Two", "Three"}) QVERIFY(pairs(QLatin1String(p)).isEmpty());
    m_prompts.profileChoice = QStringLiteral("ALL");
    d->onDoneRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5"), QString());
    for (const char* p : {"Default", "Two", "Three"}) QCOMPARE(pairs(QLatin1String(p)).size(), 2);
    QCOMPARE(d->hotkeyPushButton->text(), QStringLiteral("F5"));
    QVERIFY(!d->moreWhisperHotkeysLabel->isHidden());
    // Clearing from one profile only.
    m_prompts.profileChoice = QStringLiteral("Two");
    d->onDoneRecording({QStringLiteral("K_9")}, {QStringLiteral("ESC")}, QStringLiteral("ESC"), QString());
    QCOMPARE(pairs(QStringLiteral("Two")).size(), 0);
    QCOMPARE(pairs(QStringLiteral("Default")).size(), 2);
    QCOMPARE(pairs(QStringLiteral("Three")).size(), 2);
}

void TstWhisperDialog::replyHotkey() {
    WhisperDialog* d = open();
    d->onDoneHistoryButtonRecording({QStringLiteral("K_70")}, {QStringLiteral("F4")}, QStringLiteral("F4"), QString());
    QCOMPARE(pairs(QStringLiteral("Default")), (QStringList{"Down/ActivateReply/F4/", "Up/DeactivateReply/F4/"}));
    QCOMPARE(d->historyButton->text(), QStringLiteral("F4"));
    d->onDoneHistoryButtonRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5"), QString());
    QCOMPARE(pairs(QStringLiteral("Default")), (QStringList{"Down/ActivateReply/F5/", "Up/DeactivateReply/F5/"}));
    d->onDoneHistoryButtonRecording({QStringLiteral("K_9")}, {QStringLiteral("ESC")}, QStringLiteral("ESC"), QString());
    QVERIFY(pairs(QStringLiteral("Default")).isEmpty());
    QCOMPARE(d->historyButton->text(), QStringLiteral("No Hotkey Assigned"));
}

// A recording whose key identifiers and names differ in number is a broken
// invariant, named at the place the layout gives each of the two slots; the
// keys are still written, numbered independently.
void TstWhisperDialog::mismatchedRecordingIsAnAssertion() {
    store({{kA, list(QStringLiteral("Team"), 0)}});
    WhisperDialog* d = open();
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines << text; });
    const auto unobserve = qScopeGuard([] { uilog::setObserverForTesting({}); });
    const QStringList keys{QStringLiteral("K_29"), QStringLiteral("K_42"), QStringLiteral("K_71")};
    const QStringList names{QStringLiteral("CTRL"), QStringLiteral("F5")};
    d->onDoneRecording(keys, names, QStringLiteral("CTRL + F5"), QString());
    d->onDoneHistoryButtonRecording(keys, names, QStringLiteral("CTRL + F5"), QString());
    const QString path = QStringLiteral("client/clientui/UI_qt/tools/whisperdialog");
    QStringList found;
    for (const QString& l : lines)
        if (uilog::isAssertionLineOf(l, QStringLiteral("keys.size() == keyNames.size()"), path)) found << l;
    QCOMPARE(found.size(), 2);
    QVERIFY2(found.at(0).endsWith(QStringLiteral(":1456")), qPrintable(found.at(0)));
    QVERIFY2(found.at(1).endsWith(QStringLiteral(":2150")), qPrintable(found.at(1)));
    HotkeySet set;
    set.loadProfile(QStringLiteral("Default"));
    QCOMPARE(pairs(QStringLiteral("Default")).size(), 4);
}

void TstWhisperDialog::closeWithUnsavedChanges() {
    store({{kA, list(QStringLiteral("Keep"), 0)}, {kB, list(QStringLiteral("Gone"), 1)}});
    // A hotkey of the list that is deleted below.
    {
        WhisperDialog* d = open();
        d->selectRow(1);
        d->onDoneRecording({QStringLiteral("K_71")}, {QStringLiteral("F5")}, QStringLiteral("F5"), QString());
        WhisperDialog::setApplicationClosing();
        d->close();
        QTRY_VERIFY(WhisperDialog::instance() == nullptr);
    }
    QCOMPARE(pairs(QStringLiteral("Default")).size(), 2);

    // Discard: the manager, the settings and the hotkeys of its lists stay.
    WhisperDialog* d = open();
    d->selectRow(1);
    d->onDelWhisperList();
    m_prompts.buttons = {QMessageBox::Discard};
    d->close();
    QTRY_VERIFY(WhisperDialog::instance() == nullptr);
    QVERIFY(m_prompts.asked.last().startsWith(QStringLiteral("Unsaved Changes|")));
    QVERIFY(WhisperManager::m_instance->whisperLists().contains(kB));
    QCOMPARE(pairs(QStringLiteral("Default")).size(), 2);

    // Cancel keeps the dialog open with its changes; Apply stores them and
    // removes the deleted list's hotkeys.
    d = open();
    d->selectRow(1);
    d->onDelWhisperList();
    m_prompts.buttons = {QMessageBox::Cancel};
    d->close();
    QVERIFY(WhisperDialog::instance() == d);
    QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
    m_prompts.buttons = {QMessageBox::Apply};
    d->close();
    QTRY_VERIFY(WhisperDialog::instance() == nullptr);
    QVERIFY(!WhisperManager::m_instance->whisperLists().contains(kB));
    QVERIFY(WhisperManager::m_instance->whisperLists().contains(kA));
    QVERIFY(pairs(QStringLiteral("Default")).isEmpty());

    // The main window closing: no question, nothing applied.
    d = open();
    d->onDelWhisperList();
    m_prompts.asked.clear();
    WhisperDialog::setApplicationClosing();
    d->close();
    QTRY_VERIFY(WhisperDialog::instance() == nullptr);
    QVERIFY(m_prompts.asked.isEmpty());
    QVERIFY(WhisperManager::m_instance->whisperLists().contains(kA));
}

// Last: the tab's connection is lost. The server tabs tell the whisper
// seam, which ends the whispering on it and forgets what was learnt.
void TstWhisperDialog::dropsByFormatSourceAndShift() {
    // The offscreen platform has no drag at all; the X11 one runs a real
    // drag loop in the process (the test runs under its own X server).
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("a drag needs the X11 platform");
    QVERIFY(m_view->treeView()->model() == m_view->treeModel());
    store({{kA, list(QStringLiteral("L"), 0)}});
    WhisperDialog* d = open();
    d->whisperListView->setCurrentIndex(d->m_whisperListModel->index(0, 0));
    QVERIFY(d->whisperListView->currentIndex().isValid());
    d->treeViewQuickAccess->expandAll();
    TreeView* tree = m_view->treeView();
    auto removeAll = [d] {
        d->listView->selectAll();
        d->onRemoveItem();
    };
    auto quickAccessDrag = [&](const QString& shown) {
        const QModelIndex index = findInProxy(d, shown);
        d->treeViewQuickAccess->setCurrentIndex(index);
        return d->m_quickAccessProxy->mimeData({index});
    };

    // From the channel tree: its own format only.
    auto* plain = new QMimeData;
    plain->setText(QStringLiteral("Lobby"));
    tree->setCurrentIndex(m_view->treeModel()->indexOf(m_view->treeModel()->getChannelItem(1)));
    QVERIFY(dropFrom(d, tree, plain, Qt::NoModifier));
    QVERIFY(stored(d).isEmpty());
    // A channel below another: from the channel tree every "/" of the path
    // is written "\/", from the quick-access tree only those inside a
    // name, so the two are two entries. A top-level channel is one.
    QVERIFY(dropFrom(d, tree, channelDrag(2), Qt::NoModifier));
    QVERIFY(dropFrom(d, d->treeViewQuickAccess, quickAccessDrag(QStringLiteral("Lobby/Games")), Qt::NoModifier));
    QVERIFY(dropFrom(d, tree, channelDrag(4), Qt::NoModifier));
    QVERIFY(dropFrom(d, d->treeViewQuickAccess, quickAccessDrag(QStringLiteral("Lobby/x/y")), Qt::NoModifier));
    QVERIFY(dropFrom(d, tree, channelDrag(5), Qt::NoModifier));
    QVERIFY(dropFrom(d, d->treeViewQuickAccess, quickAccessDrag(QStringLiteral("Lunch")), Qt::NoModifier));
    QCOMPARE(stored(d), (QStringList{"Lobby\\/Games", "Lobby/Games", "Lobby\\/x\\/y", "Lobby/x\\/y", "Lunch"}));
    QCOMPARE(rows(d->m_entriesModel), (QStringList{"Lobby/Games", "Lobby/Games", "Lobby/x/y", "Lobby/x/y", "Lunch"}));
    QVERIFY(d->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
    // The same channel again adds nothing.
    QVERIFY(dropFrom(d, tree, channelDrag(4), Qt::NoModifier));
    QCOMPARE(stored(d).size(), 5);

    // SHIFT takes the subchannels too, depth first, stored as their paths;
    // one already listed ends the walk. Another modifier with SHIFT does not.
    removeAll();
    QVERIFY(dropFrom(d, tree, channelDrag(1), Qt::ShiftModifier));
    QCOMPARE(stored(d), (QStringList{"Lobby", "Lobby/Games", "Lobby/Games/Chess", "Lobby/x/y"}));
    removeAll();
    QVERIFY(dropFrom(d, d->treeViewQuickAccess, quickAccessDrag(QStringLiteral("Lobby/Games")), Qt::NoModifier));
    QVERIFY(dropFrom(d, tree, channelDrag(1), Qt::ShiftModifier));
    QCOMPARE(stored(d), (QStringList{"Lobby/Games", "Lobby"}));
    removeAll();
    QVERIFY(dropFrom(d, tree, channelDrag(1), Qt::ShiftModifier | Qt::ControlModifier));
    QCOMPARE(stored(d), QStringList{"Lobby"});
    removeAll();

    // Client data only from the quick-access tree; from elsewhere (another
    // widget or program) refused. Other data from elsewhere adds nothing.
    QVERIFY(dropFrom(d, d->buttonBox, quickAccessDrag(QStringLiteral("Bob <b>")), Qt::NoModifier));
    QVERIFY(stored(d).isEmpty());
    QVERIFY(dropFrom(d, d->treeViewQuickAccess, quickAccessDrag(QStringLiteral("Bob <b>")), Qt::NoModifier));
    QVERIFY(dropFrom(d, d->treeViewQuickAccess, quickAccessDrag(QStringLiteral("Bob <b>")), Qt::NoModifier));
    QCOMPARE(rows(d->m_entriesModel), QStringList{"Bob <b>"});
    auto* text = new QMimeData;
    text->setText(QStringLiteral("Lunch"));
    QVERIFY(dropFrom(d, d->buttonBox, text, Qt::NoModifier));
    QCOMPARE(rows(d->m_entriesModel), QStringList{"Bob <b>"});
}

void TstWhisperDialog::connectionLossReachesTheWhisperSeam() {
    auto whisper = std::make_shared<RecordingWhisper>();
    ServerViewSeams::current().whisper = whisper;
    QVERIFY(m_server->removeClient(0, 3, "gone"));
    QTRY_VERIFY_WITH_TIMEOUT(whisper->disconnected.contains(m_handler), 30000);
    ServerViewSeams::current().whisper.reset();
}

// The two splitters' states are kept in the dialog's own settings group, each
// under its own key, and the next opening restores them from there.
void TstWhisperDialog::splittersStoredInTheirGroup() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString group = QStringLiteral("WhisperDialog");
    db->remove(group, QStringLiteral("splitter"));
    db->remove(group, QStringLiteral("splitter2"));
    WhisperDialog* d = open();
    QVERIFY(d);
    QVERIFY(d->splitter->width() > 100);
    const int w = d->splitter->width();
    d->splitter->setSizes({w / 4, w - w / 4});
    const QList<int> chosen = d->splitter->sizes();
    const QList<int> chosen2 = d->splitter_2->sizes();
    const QByteArray state = d->splitter->saveState();
    const QByteArray state2 = d->splitter_2->saveState();
    WhisperDialog::setApplicationClosing();
    d->close();
    QTRY_VERIFY(WhisperDialog::instance() == nullptr);

    QCOMPARE(QByteArray::fromHex(db->getValue(group, QStringLiteral("splitter")).toString().toLatin1()), state);
    QCOMPARE(QByteArray::fromHex(db->getValue(group, QStringLiteral("splitter2")).toString().toLatin1()), state2);

    d = open();
    QVERIFY(d);
    QCOMPARE(d->splitter->sizes(), chosen);
    QCOMPARE(d->splitter_2->sizes(), chosen2);
    db->remove(group, QStringLiteral("splitter"));
    db->remove(group, QStringLiteral("splitter2"));
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstWhisperDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_whisperdialog.moc"
