// Hotkeys for whisper lists and sound packs end to end in the real main
// window: the program's install functions (hotkeys, sound setup, options,
// whisper lists, the notifications with the packs shipped beside the
// program), two stored identities in two tabs on one loopback server through
// the real library, the talker's capture a tone on the file backend. In the
// real options window's Hotkeys page each kind of hotkey is added through the
// real hotkey dialog (run through the prompt seam), its row read, reopened
// for editing, and its action handed to the window as the key bindings
// thread does: the list whispers to its own targets, the pack becomes the
// tab's.
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableWidget>

#include <algorithm>
#include <functional>

#include "../mainwindow/wavtestfiles.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/keybindingsservice.h"
#include "hotkeys/serverviewhotkeys.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "hotkeys/setup/hotkeytreeroles.h"
#include "hotkeysetupfixture.h"
#include "mainwindowsession.h"
#include "shell/action.h"
#include "whisper/whispermanager.h"
#include "widgets/dialogprompts.h"

using namespace mainwindowsession;
using hktest::findRow;
using hktest::recordChooseAccept;

namespace {

constexpr int kRate = 48000;
// Long enough for the whole run: the capture device reads at its own pace.
constexpr int kToneFrames = kRate * 600;

const QString kBeaOnly = QStringLiteral("Bea only");
const QString kOtherChannel = QStringLiteral("Other channel");

// The hotkey dialog as the user works it: keys recorded, a row chosen, OK;
// or, for an edit, what it preselected, then Cancel. Other dialogs and
// questions are cancelled and kept.
class DialogRuns : public DialogPrompts {
public:
    int exec(QDialog* dialog) const override {
        auto* hotkeys = qobject_cast<HotkeyDialog*>(dialog);
        if (hotkeys == nullptr || !run) {
            asked << dialog->windowTitle();
            return QDialog::Rejected;
        }
        return run(hotkeys);
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) const override {
        asked << title;
        return QMessageBox::Cancel;
    }
    std::function<int(HotkeyDialog*)> run;
    mutable QStringList asked;
};

// The texts from the top of the tree down to `row`.
QStringList pathOf(const QStandardItem* row) {
    QStringList path;
    for (; row != nullptr; row = row->parent()) path.prepend(row->text());
    return path;
}

QStringList sortedChildTexts(const QStandardItem* row) {
    QStringList texts;
    for (int r = 0; row != nullptr && r < row->rowCount(); ++r) texts << row->child(r)->text();
    texts.sort();
    return texts;
}

enum Kind { PushToWhisper, SwitchListOn, SoundPack };

}  // namespace

class TstHotkeysMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void treeOffersListsAndPacks();
    void whisperListsByName();
    void hotkeyOfEachKind_data();
    void hotkeyOfEachKind();

private:
    WhisperSeam& whispers() { return *MainWindowSeams::current().whispers; }
    uint64 handler(ServerView* v) const { return v->getServerConnectionHandlerID(); }
    HotkeysSetup* page() {
        m_session.window->showHotkeySetup();
        QDialog* options = m_session.window->optionsDialog();
        return options ? options->findChild<HotkeysSetup*>() : nullptr;
    }
    // The talker's hotkey set as its tab loaded it.
    const HotkeySet* talkerSet() const {
        auto* set = dynamic_cast<const ServerViewHotkeySet*>(m_ann->hotkeySet());
        return set ? &set->set() : nullptr;
    }
    Action* soundPackAction() const {
        const HotkeySet* set = talkerSet();
        if (set == nullptr) return nullptr;
        for (const HotkeySet::Pair& pair : set->allPairs())
            if (pair.second && pair.second->getType() == 368) return pair.second;
        return nullptr;
    }
    using Record = vmx::loopback::LoopbackServer::WhisperRecord;
    // `press` handed to the window as the key bindings thread does; the
    // first whisper of the kind asked for that the server then parsed from
    // the talker (packets of a list before may still be on their way).
    bool pressAndWhisper(Action* press, Record* out, const std::function<bool(const Record&)>& kind) {
        const size_t count = whisperCount();
        m_session.window->queueHotkeyAction(press, true);
        if (!QTest::qWaitFor([&] { return whispers().isWhispering(handler(m_ann)); }, kWaitMs)) return false;
        const std::optional<size_t> session = m_session.sessionOf(m_ann);
        if (!session) return false;
        return QTest::qWaitFor(
            [&] {
                const auto all = m_session.server->whispers(*session);
                for (size_t i = count; i < all.size(); ++i) {
                    if (!kind(all[i])) continue;
                    *out = all[i];
                    return true;
                }
                return false;
            },
            kWaitMs);
    }
    size_t whisperCount() const {
        const std::optional<size_t> session = m_session.sessionOf(m_ann);
        return session ? m_session.server->whispers(*session).size() : 0;
    }

    Session m_session;
    DialogRuns m_prompts;
    QTemporaryDir m_files;
    QStringList m_identities;
    ServerView* m_ann = nullptr;
    ServerView* m_bea = nullptr;
    QUuid m_beaOnly;
    QUuid m_otherChannel;
};

void TstHotkeysMainWindow::initTestCase() {
    QVERIFY(m_files.isValid());
    const QString tone = m_files.filePath(QStringLiteral("tone.wav"));
    QVERIFY(wavtest::writeToneWav(tone, kToneFrames, kRate));
    const QString capture = QStringLiteral("cap;period=480;file=") + tone;
    qputenv("VMX_SOUND_FILE_PLAYBACK", "play");
    qputenv("VMX_SOUND_FILE_CAPTURE", capture.toUtf8());
    QVERIFY(m_session.install());
    // Two capture profiles on the tone, both push-to-talk: the talker sends
    // only while a whisper holds its input.
    SettingsDatabase* settings = SettingsDatabase::instance();
    for (const QString& name : {QStringLiteral("Default"), QStringLiteral("Quiet")}) {
        QVERIFY(settings->setValue("Profiles", "Capture/" + name,
                                   QStringLiteral("Mode=file\nDevice=") + capture +
                                       QStringLiteral("\nDeviceDisplayName=File capture")));
        QVERIFY(settings->setValue("Profiles", "Capture/" + name + "/PreProcessing",
                                   "vad=false\ncontinous_transmission=false\ndenoise=false\nagc=false"));
    }
    QVERIFY(settings->setValue("Profiles", "DefaultCaptureProfile", "Default"));
    QVERIFY(settings->setValue("Profiles", "Playback/Default", "Mode=file\nDevice=play\nDeviceDisplayName=File playback"));
    QVERIFY(settings->setValue("Profiles", "DefaultPlaybackProfile", "Default"));
    // The services the session leaves out, in main()'s order.
    program::installHotkeys();
    program::installSoundSetup();
    program::installOptions();
    program::installWhisper();
    program::installAudio();
    DialogPrompts::setCurrent(&m_prompts);
    QVERIFY(m_session.makeWindow());
    KeyBindingsManager::setHotkeysDisabled(false);

    m_session.startServer(m_session.serverConfig());
    storeIdentities({{QStringLiteral("Ann"), QStringLiteral("Ann")}, {QStringLiteral("Bea"), QStringLiteral("Bea")}},
                    &m_identities);
    QCOMPARE(m_identities.size(), 2);
    // Ann talks on the capture profile "Default"; Bea only listens.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_session.server->port();
    info.nickname = QStringLiteral("Ann");
    info.identity = QStringLiteral("Ann");
    info.captureProfile = QStringLiteral("Default");
    m_session.tabs()->addServerView(info);
    m_ann = m_session.tabs()->getCurrentServerView();
    QVERIFY(m_ann);
    QTRY_VERIFY_WITH_TIMEOUT(m_ann->treeModel()->getClientItem(m_ann->getClientID()) != nullptr, kWaitMs);
    m_bea = m_session.connectTab(QStringLiteral("Bea"), QStringLiteral("Bea"));
    QVERIFY(m_bea);
    QTRY_VERIFY_WITH_TIMEOUT(m_ann->treeModel()->getClientItem(m_bea->getClientID()) != nullptr, kWaitMs);

    // Two lists: Bea alone, and the empty channel "Other".
    QVERIFY(ServerViewSeams::current().whisper->whisperLists().isEmpty());
    WhisperManager* manager = WhisperManager::m_instance;
    QVERIFY(manager);
    WhisperLists lists;
    auto* bea = new WhisperList(kBeaOnly, WhisperList::ClientsAndChannels, 0);
    bea->entries.append(new WhisperTarget{WhisperTarget::ClientEntry, QStringLiteral("Bea"), uidOf(m_identities.at(1))});
    auto* other = new WhisperList(kOtherChannel, WhisperList::ClientsAndChannels, 1);
    other->entries.append(
        new WhisperTarget{WhisperTarget::ChannelEntry, QStringLiteral("Other"), m_ann->getServerUniqueIdentifier()});
    m_beaOnly = QUuid::createUuid();
    m_otherChannel = QUuid::createUuid();
    lists.insert(m_beaOnly, bea);
    lists.insert(m_otherChannel, other);
    manager->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);

    // Ann's tab is the current one and has the microphone.
    m_session.tabs()->setCurrentWidget(m_ann);
    m_session.window->onActivateCurrentInputRequest(handler(m_ann));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            int input = 0;
            return vmxclient_getClientSelfVariableAsInt(handler(m_ann), client_input_hardware, &input) == 0 &&
                   input == 1;
        }(),
        kWaitMs);
}

void TstHotkeysMainWindow::cleanupTestCase() {
    DialogPrompts::setCurrent(nullptr);
    m_session.quit();
}

void TstHotkeysMainWindow::cleanup() {
    m_prompts.run = {};
    if (m_ann == nullptr || m_bea == nullptr) return;
    for (ServerView* v : {m_ann, m_bea}) whispers().stopWhisper(handler(v), QUuid());
    for (const QUuid& list : {m_beaOnly, m_otherChannel}) whispers().stopWhisper(handler(m_ann), list);
}

// The list actions offer the two stored lists and not the reply list a
// reply made; "Activate Soundpack" offers the three shipped packs by their
// display names.
void TstHotkeysMainWindow::treeOffersListsAndPacks() {
    // Bea's reply to Ann: her tab sends no voice, the reply list is made.
    whispers().startWhisperReply(handler(m_bea), uidOf(m_identities.at(0)));
    bool replyList = false;
    for (const WhisperList* list : WhisperManager::m_instance->whisperLists()) replyList = replyList || list->temporary;
    QVERIFY(replyList);

    HotkeysSetup* hotkeys = page();
    QVERIFY(hotkeys);
    QStringList lists[3];
    QStringList packs;
    QStringList packFolders;
    bool ran = false;
    m_prompts.run = [&](HotkeyDialog* dialog) {
        ran = true;
        const char* actions[] = {"Activate Push-To-Whisper", "Activate Whisperlist", "Deactivate Whisperlist"};
        for (int i = 0; i < 3; ++i)
            lists[i] = sortedChildTexts(findRow(dialog->model(), {QStringLiteral("Whisper"), QLatin1String(actions[i])}));
        QStandardItem* soundPacks = findRow(dialog->model(), {QStringLiteral("Sounds"), QStringLiteral("Activate Soundpack")});
        for (int r = 0; soundPacks && r < soundPacks->rowCount(); ++r) {
            packs << soundPacks->child(r)->text();
            packFolders << soundPacks->child(r)->data(hotkeytree::SoundPackRole).toString();
        }
        return int(QDialog::Rejected);
    };
    hotkeys->hotkeyAddButton->click();
    QVERIFY(ran);
    for (const QStringList& texts : lists) QCOMPARE(texts, (QStringList{kBeaOnly, kOtherChannel}));
    SvNotifications& notifications = *ServerViewSeams::current().notifications;
    QCOMPARE(packFolders, notifications.getSoundPacks());
    QStringList folders = packFolders;
    folders.sort();
    QCOMPARE(folders, (QStringList{"default", "default_male", "speech"}));
    QStringList names;
    for (const QString& folder : packFolders) names << notifications.getSoundPackName(folder);
    QCOMPARE(packs, names);
    QVERIFY(packs.contains(QStringLiteral("Default (male voice)")));
}

// The dialog's list rows come by name, the same at every start (the lists
// are kept in a hash, whose order changes from process to process).
void TstHotkeysMainWindow::whisperListsByName() {
    WhisperManager* manager = WhisperManager::m_instance;
    QVERIFY(manager);
    WhisperLists before = WhisperManager::copyWhisperLists(manager->whisperLists());
    const auto restore = qScopeGuard([&] {
        manager->setWhisperLists(before);
        WhisperManager::deleteWhisperLists(before);
    });
    WhisperLists lists = WhisperManager::copyWhisperLists(before);
    const QStringList names{"kilo", "Alpha", "echo", "Zulu", "bravo", "Mike", "delta", "Charlie", "golf", "Foxtrot"};
    for (int i = 0; i < names.size(); ++i)
        lists.insert(QUuid::createUuid(), new WhisperList(names.at(i), WhisperList::ClientsAndChannels, 2 + i));
    manager->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);
    QStringList expected = names + QStringList{kBeaOnly, kOtherChannel};
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

    QStringList offered;
    for (const auto& list : ServerViewSeams::current().whisper->whisperLists()) offered << list.second;
    QCOMPARE(offered, expected);
    HotkeysSetup* hotkeys = page();
    QVERIFY(hotkeys);
    QStringList shown;
    m_prompts.run = [&](HotkeyDialog* dialog) {
        const QStandardItem* row =
            findRow(dialog->model(), {QStringLiteral("Whisper"), QStringLiteral("Activate Whisperlist")});
        for (int r = 0; row != nullptr && r < row->rowCount(); ++r) shown << row->child(r)->text();
        return int(QDialog::Rejected);
    };
    hotkeys->hotkeyAddButton->click();
    QCOMPARE(shown, expected);
}

void TstHotkeysMainWindow::hotkeyOfEachKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QString>("hotkeyText");
    QTest::addColumn<QString>("actionText");
    QTest::newRow("push-to-whisper on Bea's list, every capture profile")
        << int(PushToWhisper)
        << QStringList{"Whisper", "Activate Push-To-Whisper", kBeaOnly, "for all Capture Profiles"} << "Keyboard116"
        << "F5" << "F5" << "Push-To-Whisper \"Bea only\" (All)";
    QTest::newRow("switch the channel list on, one capture profile")
        << int(SwitchListOn) << QStringList{"Whisper", "Activate Whisperlist", kOtherChannel, "Default"}
        << "Keyboard117" << "F6" << "F6 (down)" << "Activate Whisperlist \"Other channel\" (Default)";
    QTest::newRow("the male voice pack")
        << int(SoundPack) << QStringList{"Sounds", "Activate Soundpack", "Default (male voice)"} << "Keyboard118"
        << "F7" << "F7 (down)" << "Activate Soundpack (default_male)";
}

void TstHotkeysMainWindow::hotkeyOfEachKind() {
    QFETCH(int, kind);
    QFETCH(QStringList, path);
    QFETCH(QString, keyId);
    QFETCH(QString, keyName);
    QFETCH(QString, hotkeyText);
    QFETCH(QString, actionText);
    HotkeysSetup* hotkeys = page();
    QVERIFY(hotkeys);
    QTableWidget* table = hotkeys->hotkeyTableWidget;

    // Added through the dialog: keys, the row, OK.
    int result = -1;
    m_prompts.run = [&](HotkeyDialog* dialog) {
        result = recordChooseAccept(dialog, {keyId}, {keyName}, path);
        return result;
    };
    hotkeys->hotkeyAddButton->click();
    QVERIFY2(result == QDialog::Accepted, qPrintable(path.join(QStringLiteral(" > "))));
    QCOMPARE(m_prompts.asked, QStringList());

    // Its row names the list or the pack.
    int row = -1;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0) && table->item(r, 0)->text() == hotkeyText) row = r;
    QVERIFY2(row >= 0, qPrintable(hotkeyText));
    QCOMPARE(table->item(row, 1)->text(), actionText);

    // Reopened for editing, the dialog stands on the row it was made from.
    QStringList preselected;
    QStringList current;
    m_prompts.run = [&](HotkeyDialog* dialog) {
        preselected = pathOf(dialog->matchedItem());
        current = pathOf(dialog->model()->itemFromIndex(dialog->proxy()->mapToSource(dialog->actionTreeView->currentIndex())));
        return int(QDialog::Rejected);
    };
    table->selectRow(row);
    hotkeys->hotkeyEditButton->click();
    QCOMPARE(preselected, path);
    QCOMPARE(current, path);
    QCOMPARE(table->item(row, 1)->text(), actionText);

    // Pressed on the live connection, as the key bindings thread hands it
    // to the window. Adding saved the profile and the tab loaded it anew.
    const uint64 h = handler(m_ann);
    const HotkeySet* set = talkerSet();
    QVERIFY(set);
    switch (kind) {
    case PushToWhisper: {
        Action* press = set->findActionByUuid(m_beaOnly, QString(), "ActivatePushToWhisper", false);
        QVERIFY(press);
        Record record;
        QVERIFY(pressAndWhisper(press, &record, [](const Record& r) { return !r.clients.empty(); }));
        QVERIFY(!record.group);
        QCOMPARE(record.clients, std::vector<uint16_t>{uint16_t(m_bea->getClientID())});
        QVERIFY(record.channels.empty());
        QCOMPARE(record.reached, std::vector<uint16_t>{uint16_t(m_bea->getClientID())});
        // The release half the dialog added ends it.
        Action* release = set->findActionByUuid(m_beaOnly, QString(), "DeactivatePushToWhisper", false);
        QVERIFY(release);
        m_session.window->queueHotkeyAction(release, true);
        QTRY_VERIFY_WITH_TIMEOUT(!whispers().isWhispering(h), kWaitMs);
        break;
    }
    case SwitchListOn: {
        // Not a pair: only the "all" query sees it.
        Action* press = set->findActionByUuid(m_otherChannel, QString(), "Activate", true);
        QVERIFY(press);
        Record record;
        QVERIFY(pressAndWhisper(press, &record, [](const Record& r) { return !r.channels.empty(); }));
        QVERIFY(!record.group);
        QVERIFY(record.clients.empty());
        QCOMPARE(record.channels, std::vector<uint64_t>{3});
        QVERIFY(record.reached.empty());
        break;
    }
    case SoundPack: {
        // The connection started without a pack of its own.
        QCOMPARE(m_ann->getSoundPackName(), QString());
        Action* press = soundPackAction();
        QVERIFY(press);
        m_session.window->queueHotkeyAction(press, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_ann->getSoundPackName(), QStringLiteral("default_male"), kWaitMs);
        break;
    }
    }
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstHotkeysMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeysmainwindow.moc"
