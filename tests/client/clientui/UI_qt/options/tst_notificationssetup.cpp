// The Notifications page against a notification service double that keeps
// packs the way the notifications subsystem will: the tree as built from
// the pack, edits reaching the service at once, apply and cancel, pack
// switches, the context menu, the muted-sounds setting on the real settings
// file, and the test play on a handler of the real library whose playback
// device is the file backend.

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/configlocation.h"
#include "notificationsservicedouble.h"
#include "settingsfolder.h"
#include "options/notificationssetup.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svsoundsetup.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

using namespace notificationroles;

namespace {
// The settings table holding NotifyWhichSounds. mutedCombo writes into it before the page is
// built, and editScriptApplyAndCancel reads it back after apply.
const QString kTable = QStringLiteral("Notifications");

// Answers the page's questions without a message box, which would block the test. It installs
// itself as the current prompts for as long as it lives. The destructor sets nullptr and not an
// earlier instance, so two of them must not overlap.
class QuestionDouble : public DialogPrompts {
public:
    QuestionDouble() { DialogPrompts::setCurrent(this); }
    ~QuestionDouble() override { DialogPrompts::setCurrent(nullptr); }
    // Records title and text as one string joined by '|', and the default button beside it, then
    // returns the prepared answer at once. The set of offered buttons is not recorded.
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons, QMessageBox::StandardButton def) const override {
        asked.append(title + QLatin1Char('|') + text);
        defaults.append(def);
        return answer;
    }
    // No unless a test sets something else, so a question asked here is declined by default.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // Mutable because question() is const in the base class and still has to record.
    mutable QStringList asked;
    mutable QList<QMessageBox::StandardButton> defaults;
};

// Separators are left out, so a position in this list need not be the same position in
// menu->actions().
QStringList actionTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out.append(a->text());
    return out;
}

// Finds the cell of a given column in the row of an id. itemForId() gives the row's first item;
// QStandardItem::parent() is null for a top-level item, whose other columns have to be fetched
// from the model instead. An id without a row gives nullptr, and the callers use the result
// unchecked, so pass ids that are in the tree.
QStandardItem* cell(NotificationsSetup& page, quint32 id, int column) {
    QStandardItem* first = page.itemForId(id);
    if (!first) return nullptr;
    QStandardItem* parent = first->parent();
    return parent ? parent->child(first->row(), column) : page.model()->item(first->row(), column);
}

// The program's profile reader as far as the page can tell: a checked read
// puts the default device in place of one the library does not list, an
// unchecked one gives the stored record.
class CheckingSoundSetup : public SvSoundSetup {
public:
    // The checked read: the stored values are filled in, then the device is emptied and false
    // returned. A page that used this read would not open the stored device, which
    // testPlayReadsTheProfileUnchecked would notice by the device's name.
    bool readPlaybackProfile(SvPlaybackProfile& p) const override {
        SvSoundSetup::readPlaybackProfile(p);
        p.device.clear();
        return false;
    }
    // Takes its values from the same base call but leaves the device alone, and reports success
    // whatever the base returned.
    bool readPlaybackProfileUnvalidated(SvPlaybackProfile& p) const override {
        SvSoundSetup::readPlaybackProfile(p);
        return true;
    }
};

// Name of the device open on a handler, or a null string when the library returns an error, as it
// does after the device was closed. The name is allocated by the library, so it is copied into a
// QString before vmxclient_freeMemory() releases it.
QString playbackDevice(uint64 handler) {
    char* name = nullptr;
    int isDefault = 0;
    if (vmxclient_getCurrentPlaybackDeviceName(handler, &name, &isDefault) != 0) return {};
    const QString out = QString::fromUtf8(name);
    vmxclient_freeMemory(name);
    return out;
}
}  // namespace

// Each test gets a fresh settings folder and a fresh service double, while the client library is
// started once for all of them. The page reads the packs, the current pack and the settings while
// it is constructed, so a test prepares these first and builds the page last. Later edits are
// checked from both sides: in the page's model and in what the double keeps in memory and as its
// file.
class TestNotificationsSetup : public QObject {
    Q_OBJECT

    std::unique_ptr<OptionsTestFolder> m_folder;
    // Owned by the fixture: made in init(), deleted in cleanup(). Pages keep using this pointer,
    // so they have to be gone by then, which holds because they are locals of the test functions.
    NotificationsServiceDouble* m_service = nullptr;

    // Adds three packs and makes alpha current. The order matters to callers, who select beta by
    // combo index 1. beta has no display name, and default holds the one script for 0xB007, which
    // alpha lacks. Call it before constructing a page.
    void twoPacks() {
        m_service->addPack("alpha", "Alpha pack", {{0x1001, "play(\"sound/alpha/connected.wav\")"}, {0x2101, "say(\"created\")"}});
        m_service->addPack("beta", "", {{0x1001, "play(\"b.wav\")"}});
        m_service->addPack("default", "Default", {{0xB007, "play(\"sound/default/test.wav\")"}});
        m_service->current = "alpha";
    }

private slots:
    // Needs VMX_BINARY_DIR in the environment; without it the path becomes "/bin/". If the
    // comparison here fails, Qt Test runs none of the test functions.
    void initTestCase() {
        // The sound backends are loaded from "soundbackends/" of this folder.
        const QByteArray resources = qgetenv("VMX_BINARY_DIR") + "/bin/";
        // Value-initialised, so that no callback entry holds an indeterminate pointer when the
        // library reads the table.
        EventCallbackTable events{};
        QCOMPARE(vmxclient_initClientLib(&events, nullptr, LogType_NONE, nullptr, resources.constData()), 0u);
    }
    void cleanupTestCase() { vmxclient_destroyClientLib(); }
    void init() {
        m_folder = std::make_unique<OptionsTestFolder>();
        m_service = new NotificationsServiceDouble;
    }
    // Qt Test calls this after a failed test too, so nothing is carried over to the next one. The
    // order is the reverse of init().
    void cleanup() {
        delete m_service;
        m_folder.reset();
    }

    // The marks are set before the page exists, because the tree takes them over while it is
    // built: 0x1002 is important, 0x1003 is disabled, and 0x1001 is neither but has a script.
    void built() {
        twoPacks();
        m_service->important.insert(0x1002);
        m_service->packs["alpha"].disabled.insert(0x1003);
        NotificationsSetup page(nullptr, m_service);
        // Checks the finished model right away and again whenever it signals a change; an
        // inconsistent index or parent fails the test.
        QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(page.objectName(), QString("NotificationsSetup"));
        QCOMPARE(page.name(), QString("Notifications"));
        QCOMPARE(page.description(), QString("Configure the Notifications"));
        // Display name, or the folder when it has none; data = folder.
        QCOMPARE(page.soundPacksComboBox->count(), 3);
        QCOMPARE(page.soundPacksComboBox->itemText(1), QString("beta"));
        QCOMPARE(page.soundPacksComboBox->currentData().toString(), QString("alpha"));
        // Nothing is stored in the fresh folder, so the combo shows entry 1, and the service has
        // the same number.
        QCOMPARE(page.soundNotificationsComboBox->currentIndex(), 1);
        QCOMPARE(m_service->which, 1);
        QCOMPARE(page.model()->columnCount(), 3);
        QCOMPARE(page.model()->headerData(1, Qt::Horizontal).toString(), QString("Sound Script"));
        QCOMPARE(page.model()->rowCount(), 11);
        // No row is current yet, so there is nothing to play.
        QVERIFY(!page.testPlayButton->isEnabled());

        // A group row is a heading: no check mark, no editing in the first two columns, and a
        // script role that is unset, not merely empty.
        QStandardItem* group = page.itemForId(0x1000);
        QVERIFY(!group->isCheckable());
        QVERIFY(!group->isEditable());
        QVERIFY(!group->data(ScriptRole).isValid());
        QVERIFY(!cell(page, 0x1000, 1)->isEditable());
        QCOMPARE(cell(page, 0x1000, 2)->text(), QString());

        // The script is held twice, in ScriptRole of the row's first item and as the text of
        // column 1. Both have to agree, here after building and later after each edit.
        QStandardItem* connected = page.itemForId(0x1001);
        QCOMPARE(connected->checkState(), Qt::Checked);
        QCOMPARE(connected->data(ScriptRole).toString(), QString("play(\"sound/alpha/connected.wav\")"));
        QCOMPARE(cell(page, 0x1001, 1)->text(), connected->data(ScriptRole).toString());
        QVERIFY(cell(page, 0x1001, 1)->isEditable());
        QCOMPARE(cell(page, 0x1001, 2)->text(), QString("Server"));
        QVERIFY(cell(page, 0x1001, 2)->isEditable());
        QCOMPARE(page.itemForId(0x1003)->checkState(), Qt::Unchecked);

        QStandardItem* important = page.itemForId(0x1002);
        QCOMPARE(important->font().weight(), QFont::Bold);
        QCOMPARE(important->toolTip(), QString("This item is marked as important!"));

        // Chat, capture, playback and status rows: no location cell.
        for (quint32 id : {0x6004u, 0x7001u, 0x8001u, 0x9002u}) {
            // The item itself must exist, since cell() would otherwise give nullptr; it is empty
            // and locked.
            QCOMPARE(cell(page, id, 2)->text(), QString());
            QVERIFY(!cell(page, id, 2)->isEditable());
        }
        // The pokes start at all three places.
        QCOMPARE(cell(page, 0xA001, 2)->text(), QString("Server, Channel, Client"));

        // A special event without a script of its own shows the default
        // pack's, in italics, and can be played; no check mark.
        QStandardItem* test = page.itemForId(0xB007);
        QVERIFY(!test->isCheckable());
        QVERIFY(test->font().italic());
        QCOMPARE(test->data(ScriptRole).toString(), QString("play(\"sound/default/test.wav\")"));
        // 0xB001 has a script in neither alpha nor default. It stays upright, so italics mark a
        // script borrowed from the default pack and not special events as such.
        QVERIFY(!page.itemForId(0xB001)->font().italic());
        QVERIFY(!cell(page, 0xB007, 2)->isEditable());
    }

    // The bottom row gives its room to the message line: the play button
    // and the add-ons link keep their natural width, the link at the right.
    void bottomRowGivesTheRoomToTheMessageLine() {
        twoPacks();
        NotificationsSetup page(nullptr, m_service);
        page.resize(900, 400);
        // The page is not shown in this test, so the layout is activated by hand; without that the
        // widths would not yet follow the new size.
        page.layout()->activate();
        QCOMPARE(page.label_3->width(), page.label_3->sizeHint().width());
        QCOMPARE(page.testPlayButton->width(), page.testPlayButton->sizeHint().width());
        QVERIFY(page.actionLabel->width() > page.actionLabel->sizeHint().width());
        // Equal right edges show the link ending flush with the tree above it.
        QCOMPARE(page.label_3->geometry().right(), page.eventsTreeView->geometry().right());
    }

    // What decides is whether a script is found. The group and 0x1002 have none, 0x2101 has its
    // own in alpha, and 0xB007 takes the one from the default pack. The group and the scriptless
    // event still get different texts.
    void currentRowTexts_data() {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("playable");
        QTest::newRow("group") << 0x1000u << "No valid entry selected" << false;
        QTest::newRow("event without script") << 0x1002u << "No sound script available" << false;
        QTest::newRow("event with script") << 0x2101u << "say(\"created\")" << true;
        QTest::newRow("special from default") << 0xB007u << "play(\"sound/default/test.wav\")" << true;
    }
    void currentRowTexts() {
        twoPacks();
        NotificationsSetup page(nullptr, m_service);
        QFETCH(quint32, id);
        // The script column is made current, not the first one, so the page has to find the event
        // from whichever cell of the row was chosen.
        page.eventsTreeView->setCurrentIndex(page.itemForId(id)->index().siblingAtColumn(1));
        QTEST(page.actionLabel->text(), "label");
        QTEST(page.testPlayButton->isEnabled(), "playable");
        // An invalid index takes the current row away. The label then reads differently from the
        // group's "No valid entry selected", and the button is disabled again.
        page.eventsTreeView->setCurrentIndex(QModelIndex());
        QCOMPARE(page.actionLabel->text(), QString("No entry selected"));
        QVERIFY(!page.testPlayButton->isEnabled());
    }

    // Scripts come from a pack's file: the label shows them as text.
    void scriptShownAsText() {
        const QString hostile = QStringLiteral("say(\"<b>x</b><img src=/tmp/fifo>&amp;\")");
        m_service->addPack("evil", "<h1>Evil</h1><img src=/tmp/fifo>", {{0x1001, hostile}});
        m_service->current = "evil";
        NotificationsSetup page(nullptr, m_service);
        QCOMPARE(page.soundPacksComboBox->itemText(0), QString("<h1>Evil</h1><img src=/tmp/fifo>"));
        page.eventsTreeView->setCurrentIndex(page.itemForId(0x1001)->index());
        // The format has to be checked as well as the text: text() returns the raw string in any
        // format, while a label left at Qt's automatic detection would render these tags.
        QCOMPARE(page.actionLabel->textFormat(), Qt::PlainText);
        QCOMPARE(page.actionLabel->text(), hostile);
    }

    // Runs the group action on a row whose events lie in nested groups, and checks that it reaches
    // all of them and nothing outside.
    void selectGroupOnChannel() {
        twoPacks();
        // Every channel event off, and one outside the group.
        m_service->packs["alpha"].disabled = {0x2101, 0x2102, 0x2201, 0x2202, 0x2203, 0x2311, 0x2312,
                                              0x2321, 0x2322, 0x2323, 0x2401, 0x2402, 0x1001};
        NotificationsSetup page(nullptr, m_service);
        QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy changed(&page, &AbstractOptionsPage::changed);
        QStandardItem* channel = page.itemForId(0x2000);
        page.resize(600, 500);
        page.show();
        // The rows need a real layout on screen before visualRect() gives a usable position.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The position in the viewport decides which row the menu is for. On a group row the four
        // group actions come before the four common ones.
        QMenu* menu = page.buildContextMenu(page.eventsTreeView->visualRect(channel->index()).center());
        QCOMPARE(actionTexts(menu), (QStringList{"Select Group", "Deselect Group", "Expand Group", "Collapse Group",
                                                 "Select All", "Deselect All", "Expand All", "Collapse All"}));
        // Read after the page was built, so that only calls made by the action are counted.
        const int before = m_service->enabledSets;
        // The menu is built but not executed, so the test does the closing steps itself: trigger
        // first, then clearContextItem(), then delete the menu.
        menu->actions().at(0)->trigger();
        page.clearContextItem();
        delete menu;
        // The twelve disabled channel events make twelve calls, so the group rows between them
        // cause none. The thirteenth disabled id, 0x1001, belongs to another group and stays off.
        QCOMPARE(m_service->enabledSets - before, 12);
        QCOMPARE(m_service->packs["alpha"].disabled, QSet<int>{0x1001});
        QVERIFY(page.hasChanged());
        QVERIFY(!changed.isEmpty());
    }

    void contextMenus() {
        twoPacks();
        m_service->important.insert(0x1001);
        NotificationsSetup page(nullptr, m_service);
        page.resize(600, 800);
        page.show();
        page.eventsTreeView->expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The row has to be visible: inside a collapsed group visualRect() is empty and its centre
        // would point somewhere else. Hence the expandAll() calls before this is used.
        auto menuAt = [&page](quint32 id) {
            return page.buildContextMenu(page.eventsTreeView->visualRect(page.itemForId(id)->index()).center());
        };
        const QStringList common{"Select All", "Deselect All", "Expand All", "Collapse All"};
        // Collapsed, the top-level rows leave free space at the bottom of the 800 pixel high page,
        // so a point two pixels above the viewport's lower edge hits no row.
        page.eventsTreeView->collapseAll();
        std::unique_ptr<QMenu> empty(page.buildContextMenu(QPoint(5, page.eventsTreeView->viewport()->height() - 2)));
        QCOMPARE(actionTexts(empty.get()), common);
        page.eventsTreeView->expandAll();
        // A special event gets no mark action, just the same four entries as the empty area.
        std::unique_ptr<QMenu> special(menuAt(0xB003));
        QCOMPARE(actionTexts(special.get()), common);
        // An ordinary event has the mark action first, worded for its present state, which is why
        // actions().at(0) is the one triggered.
        std::unique_ptr<QMenu> unimportant(menuAt(0x1001));
        QCOMPARE(actionTexts(unimportant.get()), QStringList{"Mark as Unimportant"} + common);
        unimportant->actions().at(0)->trigger();
        QVERIFY(!m_service->isImportant(0x1001));
        QCOMPARE(page.itemForId(0x1001)->font().weight(), QFont::Normal);
        QCOMPARE(page.itemForId(0x1001)->toolTip(), QString());
        QVERIFY(page.hasChanged());
        // A second menu is needed to see the other wording, because the text is chosen when the
        // menu is built.
        std::unique_ptr<QMenu> again(menuAt(0x1001));
        QCOMPARE(actionTexts(again.get()).first(), QString("Mark as Important"));
        again->actions().at(0)->trigger();
        QVERIFY(m_service->isImportant(0x1001));
        // Cancel keeps the mark in the service; a later apply stores it.
        page.onRejected();
        QVERIFY(m_service->isImportant(0x1001));
        page.apply();
        QCOMPARE(m_service->storedImportant, QSet<int>{0x1001});
    }

    // restore -> edit -> change check -> apply -> restore for every kind of
    // edit the tree and the muted combo take.
    void editScriptApplyAndCancel() {
        twoPacks();
        auto page = std::make_unique<NotificationsSetup>(nullptr, m_service);
        QStandardItem* script = cell(*page, 0x1001, 1);
        // Setting the cell's text stands for a finished edit. The page hands it to the service at
        // once, copies it into ScriptRole and lists it in changedScripts() under the pack's
        // folder, here "alpha".
        script->setText("play(\"new.wav\")");
        QCOMPARE(m_service->packs["alpha"].scripts.value(0x1001), QString("play(\"new.wav\")"));
        QCOMPARE(page->itemForId(0x1001)->data(ScriptRole).toString(), QString("play(\"new.wav\")"));
        QVERIFY(page->hasChanged());
        QCOMPARE(page->changedScripts().value("alpha").value(0x1001), QString("play(\"new.wav\")"));
        // Cancel: the service reloads the pack; the file keeps the old script.
        page->onRejected();
        QCOMPARE(m_service->packs["alpha"].scripts.value(0x1001), QString("play(\"sound/alpha/connected.wav\")"));
        QCOMPARE(m_service->packs["alpha"].file.value(0x1001), QString("play(\"sound/alpha/connected.wav\")"));
        // The first page goes before the second is made, so the second starts from the reloaded
        // pack with no changes of its own.
        page.reset();

        page = std::make_unique<NotificationsSetup>(nullptr, m_service);
        QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        cell(*page, 0x1001, 1)->setText("play(\"new.wav\")");
        page->itemForId(0x1002)->setCheckState(Qt::Unchecked);
        QStandardItem* location = cell(*page, 0x2101, 2);
        // The places are combined in one number: 3 covers the first two and reads "Server,
        // Channel" further down, without the "Client" that the pokes also have. The value is set
        // on the column 2 item, and the page has to copy it to the row's first item.
        location->setData(3, TextLocationRole);
        QCOMPARE(m_service->packs["alpha"].locations.value(0x2101), 3);
        QCOMPARE(page->itemForId(0x2101)->data(TextLocationRole).toInt(), 3);
        page->soundNotificationsComboBox->setCurrentIndex(2);
        page->apply();
        // apply() makes the present state the stored one, so both the change flag and the list of
        // changed scripts are empty afterwards.
        QVERIFY(!page->hasChanged());
        QVERIFY(page->changedScripts().isEmpty());
        // The script loses its quotes on the way into the file: play("new.wav") is stored as
        // play(new.wav). Scripts that were not edited keep theirs, as packSwitch shows.
        QCOMPARE(m_service->packs["alpha"].file.value(0x1001), QString("play(new.wav)"));
        QCOMPARE(m_service->packs["alpha"].storedDisabled, QSet<int>{0x1002});
        QCOMPARE(m_service->packs["alpha"].storedLocations.value(0x2101), 3);
        // Looks into the database file itself, so the combo's value is shown to be written there,
        // as the text "2".
        RawDatabase raw(m_folder->databaseFile());
        QCOMPARE(raw.cell(kTable, "NotifyWhichSounds").bytes, QByteArray("2"));
        QCOMPARE(m_service->which, 2);
        // Restoring after an apply must bring back the applied values, not those the page was
        // built with.
        page->restore();
        QCOMPARE(page->soundNotificationsComboBox->currentIndex(), 2);
        QCOMPARE(page->itemForId(0x1002)->checkState(), Qt::Unchecked);
        QCOMPARE(cell(*page, 0x2101, 2)->text(), QString("Server, Channel"));
        QVERIFY(!page->hasChanged());
    }

    // The combo has the entries 0 to 2. A missing value, a number outside that range and a text
    // that is no number all show entry 1.
    void mutedCombo_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("missing") << QString() << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("out of range") << "7" << 1;
        QTest::newRow("garbage") << "x" << 1;
    }
    void mutedCombo() {
        QFETCH(QString, stored);
        // The null string of the "missing" case means that nothing is written at all. The value
        // has to be in place before the page is built.
        if (!stored.isNull()) m_folder->db()->setValue(kTable, "NotifyWhichSounds", stored);
        twoPacks();
        NotificationsSetup page(nullptr, m_service);
        QTEST(page.soundNotificationsComboBox->currentIndex(), "shown");
        QFETCH(int, shown);
        // Picks a different one of the three entries whatever is shown; for shown = 2 it gives (2
        // + 1) % 3 = 0. Going back to the first entry clears the change again.
        page.soundNotificationsComboBox->setCurrentIndex((shown + 1) % 3);
        QVERIFY(page.hasChanged());
        page.soundNotificationsComboBox->setCurrentIndex(shown);
        QVERIFY(!page.hasChanged());
        // After a tree edit, going back is still a change.
        page.itemForId(0x1001)->setCheckState(Qt::Unchecked);
        page.soundNotificationsComboBox->setCurrentIndex((shown + 1) % 3);
        page.soundNotificationsComboBox->setCurrentIndex(shown);
        // The combo is back at its first entry, so the unchecked event alone keeps the page
        // changed.
        QVERIFY(page.hasChanged());
    }

    // Switches packs with an edit pending and checks three things: the view keeps its expanded
    // groups and current row, both packs keep their own edits, and one apply stores both.
    void packSwitch() {
        twoPacks();
        NotificationsSetup page(nullptr, m_service);
        QAbstractItemModelTester tester(page.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        page.resize(500, 300);
        page.eventsTreeView->expand(page.itemForId(0x2000)->index());
        page.eventsTreeView->expand(page.itemForId(0x2100)->index());
        page.eventsTreeView->setCurrentIndex(page.itemForId(0x2101)->index());
        cell(page, 0x2101, 1)->setText("say(\"alpha edit\")");
        // Index 1 is beta, the second pack twoPacks() adds. From here on rows are looked up by id
        // again instead of being kept as item pointers.
        page.soundPacksComboBox->setCurrentIndex(1);
        QCOMPARE(m_service->current, QString("beta"));
        QCOMPARE(cell(page, 0x1001, 1)->text(), QString("play(\"b.wav\")"));
        QVERIFY(page.eventsTreeView->isExpanded(page.itemForId(0x2000)->index()));
        QVERIFY(page.eventsTreeView->isExpanded(page.itemForId(0x2100)->index()));
        // A group that was closed before the switch stays closed; the switch does not simply
        // expand everything.
        QVERIFY(!page.eventsTreeView->isExpanded(page.itemForId(0x4000)->index()));
        QCOMPARE(page.eventsTreeView->currentIndex().data(IdRole).toUInt(), 0x2101u);
        // Painting is off right after the switch and comes back through the event loop, so the
        // test has to wait for it.
        QVERIFY(!page.updatesEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(page.updatesEnabled(), 5000);
        // Each pack's edits go into that pack's own file.
        cell(page, 0x1001, 1)->setText("play(\"beta edit\")");
        page.apply();
        // alpha is no longer the current pack at this point, yet its edit is stored by the same
        // apply. Its untouched script stays as it was, and 0x2101 does not turn up in beta.
        QCOMPARE(m_service->packs["alpha"].file.value(0x2101), QString("say(alpha edit)"));
        QCOMPARE(m_service->packs["alpha"].file.value(0x1001), QString("play(\"sound/alpha/connected.wav\")"));
        QCOMPARE(m_service->packs["beta"].file.value(0x1001), QString("play(beta edit)"));
        QVERIFY(!m_service->packs["beta"].file.contains(0x2101));
    }

    void packNotListedOrRefused() {
        twoPacks();
        m_service->current = "gone";
        {
            NotificationsSetup page(nullptr, m_service);
            // An unknown current pack is replaced by the first one in the list, and the service is
            // told so, not just the combo.
            QCOMPARE(m_service->current, QString("alpha"));
            QCOMPARE(page.soundPacksComboBox->currentIndex(), 0);
        }
        // No packs at all: an empty combo, the service keeps its pack.
        NotificationsServiceDouble none;
        // This service is declared before its page, so it is destroyed after it.
        none.current = "x";
        NotificationsSetup empty(nullptr, &none);
        QCOMPARE(empty.soundPacksComboBox->count(), 0);
        QCOMPARE(none.current, QString("x"));
        // The rows come from the known events and not from a pack, so the tree is complete without
        // any.
        QCOMPARE(empty.model()->rowCount(), 11);
    }

    void readOnlyPack() {
        // The last argument makes the pack read-only. That locks the script cell, while the
        // location cell stays editable.
        m_service->addPack("ro", "Read only", {{0x1001, "play(\"x.wav\")"}}, true);
        m_service->current = "ro";
        NotificationsSetup page(nullptr, m_service);
        QVERIFY(!cell(page, 0x1001, 1)->isEditable());
        QVERIFY(cell(page, 0x1001, 2)->isEditable());
    }

    void bookmarksQuestionAndLinks() {
        twoPacks();
        QuestionDouble prompts;
        NotificationsSetup page(nullptr, m_service);
        // The double answers No, so the test ends at the question; No is also the button the page
        // proposes.
        QTest::mouseClick(page.allBookmarksButton, Qt::LeftButton);
        QCOMPARE(prompts.asked, QStringList{"Use Default?|Are you sure you want to use the selected Sound Pack as Default for all your Bookmarks?"});
        QCOMPARE(prompts.defaults.first(), QMessageBox::No);
        // Only the bookmarks link does something; without a main window nothing.
        page.onLinkActivated("jumpTo:OpenBookmarks");
        page.onLinkActivated("file:///etc/passwd");
        QVERIFY(page.label_3->text().contains(QString::fromLatin1(NotificationsSetup::kAddonsAddress)));
        // The label must not open addresses by itself. Links then arrive at the page's own
        // handler, which the two calls above use directly.
        QVERIFY(!page.label_3->openExternalLinks());
    }

    // There is no default profile here and the script is neither play nor say. The page still
    // passes the test to the service, but with handler 0, and creates no handler of its own.
    void testPlayWithoutDevice() {
        m_service->addPack("p", "P", {{0x1001, "beep"}});
        m_service->current = "p";
        LogRecorder log;
        NotificationsSetup page(nullptr, m_service);
        page.eventsTreeView->setCurrentIndex(page.itemForId(0x1001)->index());
        // Makes the service report a failed play, which the page has to log once.
        m_service->playResult = false;
        QTest::mouseClick(page.testPlayButton, Qt::LeftButton);
        QCOMPARE(m_service->plays.size(), 1);
        QCOMPARE(m_service->plays.first().handler, uint64(0));
        QVERIFY(m_service->plays.first().force);
        QCOMPARE(page.testHandlerId(), uint64(0));
        QCOMPARE(log.count("Failed to play test sound"), 1);
    }

    // The default playback profile's device opened on a handler of the
    // page's own through the file backend; reopened only when it changed.
    void testPlayOpensDefaultProfileDevice() {
        QTemporaryDir out;
        // The file's path is part of the device name, so the two names are two different devices
        // the page can be switched between. The temporary folder is declared before the page and
        // outlives it.
        const QString first = QStringLiteral("play;frames=480;pace=fast;file=") + out.filePath("one.wav");
        const QString second = QStringLiteral("play;frames=480;pace=fast;file=") + out.filePath("two.wav");
        ProfileManager::setDefaultProfile("Playback", "Test");
        // A profile is stored as lines of Key=Value under "Playback/" and its name, which is the
        // name made the default just before.
        m_folder->db()->setValue("Profiles", "Playback/Test", "Mode=file\nDevice=" + first + "\nVolumeFactorWaveDb=-4.5");
        m_service->addPack("p", "P", {{0x1001, "play(\"sound/p/x.wav\")"}});
        m_service->current = "p";
        LogRecorder log;
        auto page = std::make_unique<NotificationsSetup>(nullptr, m_service);
        page->eventsTreeView->setCurrentIndex(page->itemForId(0x1001)->index());
        QTest::mouseClick(page->testPlayButton, Qt::LeftButton);
        const uint64 handler = page->testHandlerId();
        QVERIFY(handler != 0);
        QCOMPARE(playbackDevice(handler), first);
        float wave = 0;
        QCOMPARE(vmxclient_getPlaybackConfigValueAsFloat(handler, "volume_factor_wave", &wave), 0u);
        // The volume goes from the profile's text to the library and to the service. -4.5 has an
        // exact float value, so comparing for equality is fine.
        QCOMPARE(wave, -4.5f);
        QCOMPARE(m_service->volumes, QList<float>{-4.5f});
        QCOMPARE(m_service->plays.size(), 1);
        QCOMPARE(m_service->plays.first().handler, handler);
        QCOMPARE(m_service->plays.first().id, 0x1001);
        // The script's channel and client names are the sample texts.
        QCOMPARE(m_service->plays.first().channelName, QStringLiteral("channelname"));
        QCOMPARE(m_service->plays.first().clientName, QStringLiteral("clientname"));
        // Same profile: not reopened (a device closed behind its back stays closed).
        QCOMPARE(vmxclient_closePlaybackDevice(handler), 0u);
        QTest::mouseClick(page->testPlayButton, Qt::LeftButton);
        // Still closed, so the page decides by comparing the profile and not by asking the library
        // whether a device is open.
        QCOMPARE(playbackDevice(handler), QString());
        QCOMPARE(page->testHandlerId(), handler);
        // Without a device the volume cannot be set, and then nothing plays.
        QCOMPARE(log.count("Failed set playback volume factor wave when playing notification test"), 1);
        QCOMPARE(m_service->plays.size(), 1);
        // A changed default device is opened at the next test.
        m_folder->db()->setValue("Profiles", "Playback/Test", "Mode=file\nDevice=" + second);
        QTest::mouseClick(page->testPlayButton, Qt::LeftButton);
        QCOMPARE(playbackDevice(handler), second);
        QCOMPARE(m_service->plays.size(), 2);
        QCOMPARE(log.count("Failed to open playback device when playing notification test"), 0);
        // The page takes its handler with it.
        page.reset();
        // The second device was open until the page went, so closing it would have returned 0 on a
        // living handler. An error shows that the handler is gone.
        QVERIFY(vmxclient_closePlaybackDevice(handler) != 0);
    }

    // The test opens the stored device as it is, even one the library does
    // not list (a checked read would play on the default device instead).
    void testPlayReadsTheProfileUnchecked() {
        QTemporaryDir out;
        const QString stored = QStringLiteral("play;frames=480;pace=fast;file=") + out.filePath("stored.wav");
        ProfileManager::setDefaultProfile("Playback", "Unlisted");
        m_folder->db()->setValue("Profiles", "Playback/Unlisted", "Mode=file\nDevice=" + stored);
        std::shared_ptr<SvSoundSetup> before = ServerViewSeams::current().soundSetup;
        ServerViewSeams::current().soundSetup = std::make_shared<CheckingSoundSetup>();
        // Puts the earlier setup back even when a failed check returns early; otherwise the double
        // would stay in place for the tests that follow. The page is declared later and so is
        // destroyed before the guard runs.
        auto restore = qScopeGuard([before] { ServerViewSeams::current().soundSetup = before; });
        m_service->addPack("p", "P", {{0x1001, "say(\"x\")"}});
        m_service->current = "p";
        NotificationsSetup page(nullptr, m_service);
        page.eventsTreeView->setCurrentIndex(page.itemForId(0x1001)->index());
        QTest::mouseClick(page.testPlayButton, Qt::LeftButton);
        QVERIFY(page.testHandlerId() != 0);
        // Reached through the unchecked read; the checked one of the double would have handed over
        // an empty device.
        QCOMPARE(playbackDevice(page.testHandlerId()), stored);
        QCOMPARE(m_service->plays.size(), 1);
    }

    // A mode the library does not know makes the open fail. The page logs that once and does not
    // go on to play.
    void testPlayFailedOpen() {
        ProfileManager::setDefaultProfile("Playback", "Bad");
        m_folder->db()->setValue("Profiles", "Playback/Bad", "Mode=nosuchmode\nDevice=nothing");
        m_service->addPack("p", "P", {{0x1001, "say(\"hi\")"}});
        m_service->current = "p";
        LogRecorder log;
        NotificationsSetup page(nullptr, m_service);
        page.eventsTreeView->setCurrentIndex(page.itemForId(0x1001)->index());
        QTest::mouseClick(page.testPlayButton, Qt::LeftButton);
        QCOMPARE(log.count("Failed to open playback device when playing notification test"), 1);
        QVERIFY(m_service->plays.isEmpty());
    }

    void megabyteScript() {
        // Grows in steps of 19 characters from a start of 5 until it reaches 1 << 20, that is 5 +
        // 19 * 55188 = 1048577 characters. The label must take all of it, unshortened and as plain
        // text.
        QString huge = QStringLiteral("say(\"");
        while (huge.size() < (1 << 20)) huge += QStringLiteral("<img src=/tmp/fifo>");
        m_service->addPack("p", "P", {{0x1001, huge}});
        m_service->current = "p";
        NotificationsSetup page(nullptr, m_service);
        page.eventsTreeView->setCurrentIndex(page.itemForId(0x1001)->index());
        QCOMPARE(page.actionLabel->text().size(), huge.size());
        QCOMPARE(page.actionLabel->textFormat(), Qt::PlainText);
    }
};

// Runs the private slots in the order they are declared, with initTestCase() first. The moc output
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestNotificationsSetup)
#include "tst_notificationssetup.moc"
