// The stored toolbar list filling the real main window's toolbar, the merge
// of the window's and the current tab's action tables, and the window that
// edits the list while the real toolbar follows.

#include <algorithm>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QPointer>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "customizetoolbar.h"
#include "customizetoolbartreeproxymodel.h"
#include "customizetreeview.h"
#include "dialogtestsupport.h"
#include "toolbartestsupport.h"
#include "foundation/uilog.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/esclineedit.h"
#include "widgets/improvedtoolbar.h"

namespace {
// Settings group holding the "Selected" value that decides the toolbar's entries. init() removes
// that one key before each test, so a test starts from the default list unless it writes its own.
const QString kGroup = QStringLiteral("CustomizedToolbar");

// The window's own trailing items after the customized entries.
const QStringList kTrailing = {QStringLiteral("ToolbarStretcher"), QStringLiteral("MasterVolumeWidget"), QString()};
}  // namespace

// Drives a real MainWindow together with the CustomizeToolbar window. The toolbar is filled while
// the main window is built, so a test puts its stored value, table source or log observer in place
// first and creates m_window afterwards. init() resets the stored value and the prompts, and
// cleanup() takes the windows and the installed callbacks down again, so the tests don't depend on
// their order.
class ToolbarLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void storedListFillsWindowToolbar_data();
    void storedListFillsWindowToolbar();
    void serverTabEntriesFollowCurrentTab();
    void mergeOfTables();
    void wrongKindsAddNothing();
    void categoryNames_data();
    void categoryNames();

    void formNamesTextsAndTabOrder();
    void windowOpensOnceAndStoresOnClose();
    void addingAndRemovingEntries();
    void removingEverythingAndReset_data();
    void removingEverythingAndReset();
    void moveButtonsFollowTheCurrentRow();
    void filteringAndEscape();

private:
    CustomizeToolbar* openWindow();
    QStringList selectedTexts() const;
    QStringList availableUnder(const QString& category) const;
    void selectAvailable(const QString& text);
    void selectRow(int row);
    // Reads the value back as text: decimal ids joined by line breaks, or "-1" for an emptied
    // list. Tests that care whether the key is there at all ask exists() instead.
    QString stored() const {
        return SettingsDatabase::instance()->getValue(kGroup, QStringLiteral("Selected")).toString();
    }
    TablePrompts m_prompts;
    // The window deletes itself when closed. The QPointer turns null at that moment, which is what
    // the closing tests wait for and what lets cleanup() delete it without asking first.
    QPointer<CustomizeToolbar> m_customize;
    // The three testers check the consistency of their model on every change signal and fail the
    // running test on a violation, so the add, remove, move and filter tests also check the
    // models' row bookkeeping.
    std::unique_ptr<QAbstractItemModelTester> m_availableTester;
    std::unique_ptr<QAbstractItemModelTester> m_proxyTester;
    std::unique_ptr<QAbstractItemModelTester> m_selectedTester;

    // Toolbar entries in order, read from the action list rather than from the screen, so hidden
    // entries such as the overlay one are included.
    QStringList layout() const {
        QStringList names;
        for (QAction* action : m_window->toolBar()->actions()) names << toolbarEntryName(action);
        return names;
    }

    QTemporaryDir m_config;
    std::unique_ptr<MainWindow> m_window;
    // Owned by the test and not by the window. It is a member so that cleanup() frees it even when
    // a failed check leaves the test function early.
    QAction* m_tabAction = nullptr;
};

void ToolbarLayoutTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // Has to be set before the settings singleton is first asked for, on the next line. Set later,
    // it could come after the location of the settings was chosen.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    // Registers the address of m_prompts, so the member must stay the same object for the whole
    // run.
    DialogPrompts::setCurrent(&m_prompts);
}

void ToolbarLayoutTest::init() {
    // Assigns a fresh value into the registered object instead of replacing the object. Answers
    // and recorded questions of the previous test vanish while the registration stays valid.
    m_prompts = TablePrompts();
    SettingsDatabase::instance()->remove(kGroup, QStringLiteral("Selected"));
    useStoredToolbarLayout();
}

// Takes things down from the outside in: the testers before the models they watch, the customize
// window before the main window whose toolbar it edits, and the tab's action after the toolbar
// that may show it.
void ToolbarLayoutTest::cleanup() {
    m_availableTester.reset();
    m_proxyTester.reset();
    m_selectedTester.reset();
    // The pointer is null if the test already closed the window, and deleting null does nothing.
    delete m_customize.data();
    // The window also frees the tool buttons a stored layout did not place.
    m_window.reset();
    delete m_tabAction;
    m_tabAction = nullptr;
    // The table source and the log observer are lambdas that capture locals of a test function, so
    // neither may stay installed when the next test starts.
    CustomizeToolbar::setServerViewTableSource({});
    MainWindowSeams::current() = MainWindowSeams();
    uilog::setObserverForTesting({});
}

void ToolbarLayoutTest::storedListFillsWindowToolbar_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("entries");
    // Nothing stored: the default list; the overlay entry stays hidden but
    // present.
    const QStringList defaults = {QStringLiteral("AwayButton"),       QStringLiteral("&Activate Microphone"),
                                  QStringLiteral("Mute M&icrophone"), QStringLiteral("SpeakerMuteButton"),
                                  QStringLiteral("|"),  QStringLiteral("Toggle Subscribe Mode for this server"),
                                  QStringLiteral("|"),                QStringLiteral("Contacts"),
                                  QStringLiteral("Install &Overwolf")};
    // An invalid QVariant tells the test to store nothing at all, which is a different case from
    // storing an empty or useless value.
    QTest::newRow("absent") << QVariant() << defaults;
    // Text without a single id in it counts as no stored list, so the defaults appear.
    QTest::newRow("only line breaks") << QVariant("\n\n") << defaults;
    // "-1" is how an emptied toolbar is stored. It has to differ from an absent value, since that
    // one brings the nine defaults back.
    QTest::newRow("-1: empty toolbar") << QVariant("-1") << QStringList();
    // Ids are stored in decimal: 50462727 is 0x3020007 (Contacts) and 17104902 is 0x1050006
    // (AwayButton). Each 0 gives a separator of its own, and 999999 names no entry and leaves no
    // gap.
    QTest::newRow("order, repeated separators, unknown id skipped")
        << QVariant("50462727\n0\n0\n999999\n17104902") << QStringList{QStringLiteral("Contacts"), QStringLiteral("|"),
                                                                       QStringLiteral("|"), QStringLiteral("AwayButton")};
    // Text that is no number must be dropped. If it were converted to 0 instead, it would show up
    // as a separator in front of the button.
    QTest::newRow("no number skipped") << QVariant("x\n17104906") << QStringList{QStringLiteral("SpeakerMuteButton")};
}

void ToolbarLayoutTest::storedListFillsWindowToolbar() {
    QFETCH(QVariant, stored);
    QFETCH(QStringList, entries);
    // Must happen before the window is built, because the constructor reads the list.
    if (stored.isValid()) SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("Selected"), stored);
    m_window = std::make_unique<MainWindow>();
    QCOMPARE(layout(), entries + kTrailing);
    if (entries.contains(QStringLiteral("Install &Overwolf"))) {
        // The index in the expected list can be used on the toolbar because the comparison above
        // has just shown that both start with the same entries in the same order.
        QAction* overlay = m_window->toolBar()->actions().at(entries.indexOf(QStringLiteral("Install &Overwolf")));
        QVERIFY(!overlay->isVisible());
    }
}

// The tab's table is supplied by a callback that is asked again whenever the toolbar is built. The
// test changes what the callback returns between two builds and checks that the entry follows.
void ToolbarLayoutTest::serverTabEntriesFollowCurrentTab() {
    m_tabAction = new QAction(QStringLiteral("Subscribe Mode"));
    QString tabName = QStringLiteral("first");
    // tabName is captured by reference, so assigning to the local later changes the text that the
    // next build of the toolbar gets.
    CustomizeToolbar::setServerViewTableSource([this, &tabName](QWidget*) {
        m_tabAction->setText(tabName);
        return CustomizeToolbar::ActionTable{{0x3050004, m_tabAction}};
    });
    QStringList assertions;
    // Installed before the window is created, since the duplicate id is reported while the
    // constructor builds the toolbar.
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { assertions << text; });
    m_window = std::make_unique<MainWindow>();
    // The tab's entry replaces the window's own toggle under the same id.
    QVERIFY(std::any_of(assertions.cbegin(), assertions.cend(), [](const QString& line) {
        return uilog::isAssertionLineOf(line, QStringLiteral("!actionList.contains(it.key())"));
    }));
    QStringList names = layout();
    // In the default list, positions 0 to 3 are the microphone, speaker and away entries, and 4 to
    // 6 are separator, subscribe toggle, separator. The tab's action must land exactly where the
    // window's toggle would be.
    QCOMPARE(names.mid(4, 3), (QStringList{QStringLiteral("|"), QStringLiteral("first"), QStringLiteral("|")}));
    // A rebuild takes whichever tab is current then.
    tabName = QStringLiteral("second");
    // The running window is not told about the change of tab here; rebuilding the bars is what
    // fetches the tab's table again.
    m_window->createToolBars();
    QCOMPARE(layout().mid(4, 3), (QStringList{QStringLiteral("|"), QStringLiteral("second"), QStringLiteral("|")}));
}

void ToolbarLayoutTest::mergeOfTables() {
    QObject a;
    QObject b;
    QObject c;
    QStringList assertions;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { assertions << text; });
    // Id 2 is in both tables, so the second table's object wins and one assertion line is logged.
    // Id 3 reuses the same object under another id, which is no conflict.
    const CustomizeToolbar::ActionTable merged = CustomizeToolbar::collectActions({{1, &a}, {2, &b}}, {{2, &c}, {3, &c}});
    QCOMPARE(merged.value(1), &a);
    QCOMPARE(merged.value(2), &c);
    QCOMPARE(merged.value(3), &c);
    // Neither input has id 0. The merge adds the separator entry itself, so a stored 0 can be
    // resolved in any merged table.
    QVERIFY(merged.contains(0));
    QCOMPARE(std::count_if(assertions.cbegin(), assertions.cend(), [](const QString& line) {
                 return uilog::isAssertionLineOf(line, QStringLiteral("!actionList.contains(it.key())"));
             }),
             1);
}

void ToolbarLayoutTest::wrongKindsAddNothing() {
    QAction action(QStringLiteral("an action"));
    QToolButton button;
    button.setObjectName(QStringLiteral("button"));
    // kind 1 must be a tool button, kind 3 an action, kind 2 is no kind.
    SettingsDatabase::instance()->setValue(
        kGroup, QStringLiteral("Selected"),
        QStringLiteral("%1\n%2\n%3\n%4").arg(0x1000001).arg(0x3000002).arg(0x2000003).arg(0x3000004));
    // The top byte of an id is its kind. 0x1000001 holds an action instead of a tool button,
    // 0x3000002 holds a button instead of an action, and 0x2000003 has kind 2, so of the four
    // stored ids just 0x3000004 reaches the toolbar.
    const CustomizeToolbar::ActionTable table = CustomizeToolbar::collectActions(
        {{0x1000001, &action}, {0x3000002, &button}, {0x2000003, &action}, {0x3000004, &action}}, {});
    QToolBar toolBar;
    // Filling reports success although three of the four ids are dropped; entries that don't fit
    // are not an error.
    QVERIFY(CustomizeToolbar::populateToolbar(table, &toolBar));
    QCOMPARE(toolBar.actions().size(), 1);
    QCOMPARE(toolBar.actions().first(), &action);
}

void ToolbarLayoutTest::categoryNames_data() {
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("name");
    // The values are cast to quint32 because QTest requires the type of a value to match its
    // column exactly.
    QTest::newRow("separator") << quint32(0) << "Separator";
    QTest::newRow("status button") << quint32(0x1050006) << "Status";
    QTest::newRow("contacts") << quint32(0x3020007) << "Dialogs";
    QTest::newRow("misc") << quint32(0x3090054) << "Misc";
    // The byte below the kind picks the category: 0x02 in 0x3020007 gives Dialogs and 0x09 in
    // 0x3090054 gives Misc. 0x0a lies past the last name and must give an empty string, not read
    // beyond the table.
    QTest::newRow("outside the table") << quint32(0x30a0001) << "";
}

void ToolbarLayoutTest::categoryNames() {
    QFETCH(quint32, id);
    QFETCH(QString, name);
    QCOMPARE(CustomizeToolbar::categoryName(id), name);
}

// Opens the customize window the way the program does, through the static function, and creates
// the main window first if the test has not done so. A test that needs a special stored list or
// source therefore sets it before calling this.
CustomizeToolbar* ToolbarLayoutTest::openWindow() {
    if (!m_window) m_window = std::make_unique<MainWindow>();
    CustomizeToolbar::showCustomizeToolbar(m_window.get());
    m_customize = CustomizeToolbar::instance();
    // The testers are attached once, so a second call within a test leaves them as they are.
    if (!m_availableTester) {
        m_availableTester = std::make_unique<QAbstractItemModelTester>(m_customize->availableModel());
        m_proxyTester = std::make_unique<QAbstractItemModelTester>(m_customize->proxy());
        m_selectedTester = std::make_unique<QAbstractItemModelTester>(m_customize->selectedModel());
    }
    return m_customize;
}

QStringList ToolbarLayoutTest::selectedTexts() const {
    QStringList texts;
    QStandardItemModel* model = m_customize->selectedModel();
    // An item's text may run over several lines; the first one is the name the tests compare.
    for (int row = 0; row < model->rowCount(); ++row) texts << model->item(row)->text().section(QLatin1Char('\n'), 0, 0);
    return texts;
}

// Entries of a category as the (sorted, filtered) available tree shows them.
QStringList ToolbarLayoutTest::availableUnder(const QString& category) const {
    // Reads the proxy and not the source model, so the result reflects both the sorting and the
    // filter in force.
    QAbstractItemModel* proxy = m_customize->proxy();
    for (int row = 0; row < proxy->rowCount(); ++row) {
        const QModelIndex cat = proxy->index(row, 0);
        if (cat.data().toString() != category) continue;
        QStringList texts;
        for (int r = 0; r < proxy->rowCount(cat); ++r) texts << proxy->index(r, 0, cat).data().toString();
        return texts;
    }
    // A marker instead of an empty list, so a category that was filtered away can be told from one
    // that is shown with no entries under it.
    return {QStringLiteral("<no category>")};
}

// Makes the named item current in the available tree, which is the item onLeftToRightAction() then
// works on.
void ToolbarLayoutTest::selectAvailable(const QString& text) {
    auto* tree = m_customize->findChild<QTreeView*>(QStringLiteral("availableActionsTreeView"));
    // An entry by preference, else a category of that name.
    QModelIndexList found = m_customize->proxy()->match(m_customize->proxy()->index(0, 0), Qt::DisplayRole, text,
                                                        -1, Qt::MatchExactly | Qt::MatchRecursive);
    // A failed check here returns from this helper alone; the calling test function runs on with
    // the old current item.
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    // Puts items with a parent before those without. "Separator" is both a category and the entry
    // below it, so the entry is chosen, while "Connection" falls back to the category.
    std::stable_sort(found.begin(), found.end(),
                     [](const QModelIndex& a, const QModelIndex& b) { return a.parent().isValid() > b.parent().isValid(); });
    tree->setCurrentIndex(found.first());
}

// Row -1 gives an invalid index, which clears the current row instead of selecting one.
void ToolbarLayoutTest::selectRow(int row) {
    auto* list = m_customize->findChild<QTreeView*>(QStringLiteral("selectedActionsTreeView"));
    list->setCurrentIndex(m_customize->selectedModel()->index(row, 0));
}

// The window's form as the user meets it: texts, the views' drag and drop
// settings, the arrow icons and the Tab order; building it reports no
// by-name connection without a signal.
void ToolbarLayoutTest::formNamesTextsAndTabOrder() {
    CustomizeToolbar* window = nullptr;
    {
        // The capture lives in this block alone, so it sees the messages of building the window
        // and none from the checks below.
        QtMessageCapture capture;
        window = openWindow();
        QCOMPARE(capture.containing(QStringLiteral("connectSlotsByName")), QStringList());
    }
    QCOMPARE(window->objectName(), QStringLiteral("CustomizeToolbar"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Customize Toolbar"));
    QCOMPARE(window->size(), QSize(560, 272));
    QVERIFY(window->isWindow());
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(child<QLabel>(window, "label")->text(), QStringLiteral("Available actions:"));
    QCOMPARE(child<QLabel>(window, "label_2")->text(), QStringLiteral("Selected actions:"));
    QCOMPARE(child<QPushButton>(window, "pushButtonReset")->text(), QStringLiteral("Reset to Defaults"));
    QCOMPARE(child<QDialogButtonBox>(window, "buttonBox")->standardButtons(), QDialogButtonBox::Close);

    auto* filter = child<EscLineEdit>(window, "filterLineEdit");
    QCOMPARE(filter->type(), int(EscLineEdit::SearchField));
    QVERIFY(!filter->acceptDrops());

    auto* available = child<QTreeView>(window, "availableActionsTreeView");
    QVERIFY(available->isHeaderHidden());
    QVERIFY(available->rootIsDecorated());
    QVERIFY(available->itemsExpandable());
    QVERIFY(available->isSortingEnabled());
    QVERIFY(!available->expandsOnDoubleClick());
    // The available tree neither drags nor accepts drops, and the selected list below moves rows
    // only within itself. Entries therefore change sides through the arrow buttons.
    QVERIFY(!available->dragEnabled());
    QVERIFY(!available->acceptDrops());
    QVERIFY(!available->showDropIndicator());
    // The cast gives both sides of the comparison the same pointer type, which QCOMPARE needs.
    QCOMPARE(available->model(), static_cast<QAbstractItemModel*>(window->proxy()));

    auto* selected = child<CustomizeTreeView>(window, "selectedActionsTreeView");
    QVERIFY(selected->isHeaderHidden());
    QVERIFY(!selected->itemsExpandable());
    QVERIFY(selected->acceptDrops());
    QVERIFY(selected->showDropIndicator());
    QCOMPARE(selected->dragDropMode(), QAbstractItemView::InternalMove);
    QCOMPARE(selected->model(), static_cast<QAbstractItemModel*>(window->selectedModel()));

    const QList<QPair<const char*, QStyle::StandardPixmap>> arrows = {
        {"toolButtonActionLeftToRight", QStyle::SP_ArrowRight},
        {"toolButtonActionRightToLeft", QStyle::SP_ArrowLeft},
        {"toolButtonPushUp", QStyle::SP_ArrowUp},
        {"toolButtonPullDown", QStyle::SP_ArrowDown}};
    for (const auto& [name, pixmap] : arrows) {
        const QImage shown = child<QToolButton>(window, name)->icon().pixmap(16, 16).toImage();
        // Checked first because two null images compare equal, and the next comparison would then
        // pass with no icon at all.
        QVERIFY2(!shown.isNull(), name);
        QCOMPARE(shown, m_window->style()->standardIcon(pixmap).pixmap(16, 16).toImage());
    }

    const QStringList order = {QStringLiteral("availableActionsTreeView"), QStringLiteral("selectedActionsTreeView"),
                               QStringLiteral("toolButtonActionLeftToRight"), QStringLiteral("toolButtonActionRightToLeft"),
                               QStringLiteral("toolButtonPushUp"),           QStringLiteral("toolButtonPullDown"),
                               QStringLiteral("buttonBox")};
    QCOMPARE(tabChain(available, int(order.size())), order);

    // The Close button closes (and so deletes) the window.
    child<QDialogButtonBox>(window, "buttonBox")->button(QDialogButtonBox::Close)->click();
    // A window with WA_DeleteOnClose is deleted by a later event, not inside the click, so the
    // test has to let the event loop run until the pointer is null.
    QTRY_VERIFY_WITH_TIMEOUT(m_customize.isNull(), 5000);
}

void ToolbarLayoutTest::windowOpensOnceAndStoresOnClose() {
    CustomizeToolbar* first = openWindow();
    // Called directly while the window is open: the second request must reuse the existing
    // instance, not create another one.
    CustomizeToolbar::showCustomizeToolbar(m_window.get());
    QCOMPARE(CustomizeToolbar::instance(), first);
    QCOMPARE(QApplication::topLevelWidgets().count(first), 1);
    // Entries show without their mnemonic ampersands.
    QCOMPARE(selectedTexts().mid(0, 4), (QStringList{QStringLiteral("Toggle Away Status"),
                                                     QStringLiteral("Activate Microphone"),
                                                     QStringLiteral("Mute Microphone"),
                                                     QStringLiteral("Mute Speakers/Headphones")}));
    // Opening the window writes nothing by itself; an untouched setting stays absent until the
    // window closes.
    QVERIFY(!SettingsDatabase::instance()->exists(kGroup, QStringLiteral("Selected")));
    QSignalSpy closed(first, &CustomizeToolbar::closed);
    first->close();
    QTRY_VERIFY_WITH_TIMEOUT(m_customize.isNull(), 5000);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(CustomizeToolbar::instance(), nullptr);
    // Closing stores the list even though nothing was changed, so the defaults are now written out
    // as explicit ids.
    QCOMPARE(stored(), CustomizeToolbar::defaultSelection().join(QLatin1Char('\n')));
}

// Calls the slots behind the arrow buttons and checks after each step that the available tree, the
// selected list, the toolbar and the stored value agree.
void ToolbarLayoutTest::addingAndRemovingEntries() {
    openWindow();
    // Counts all actions, including the window's own trailing ones, so later checks compare
    // against this number and not against the list's length.
    const int before = m_window->toolBar()->actions().size();
    // A separator stays available however often it is added.
    selectAvailable(QStringLiteral("Separator"));
    m_customize->onLeftToRightAction();
    QCOMPARE(availableUnder(QStringLiteral("Separator")), QStringList{QStringLiteral("Separator")});
    QCOMPARE(selectedTexts().last(), QStringLiteral("Separator"));
    QCOMPARE(m_window->toolBar()->actions().size(), before + 1);

    // Another entry leaves the available tree and joins the toolbar at once.
    QVERIFY(availableUnder(QStringLiteral("Connection")).contains(QStringLiteral("Connect")));
    selectAvailable(QStringLiteral("Connect"));
    m_customize->onLeftToRightAction();
    QVERIFY(!availableUnder(QStringLiteral("Connection")).contains(QStringLiteral("Connect")));
    QCOMPARE(selectedTexts().last(), QStringLiteral("Connect"));
    QStringList names;
    for (QAction* a : m_window->toolBar()->actions()) names << toolbarEntryName(a);
    // Picks the last two customized entries, just before the window's trailing items. With 9
    // defaults, 2 added and 3 trailing there are 14 names, so this reads positions 9 and 10.
    // Toolbar names keep the ampersand that the list leaves out.
    QCOMPARE(names.mid(names.size() - kTrailing.size() - 2, 2),
             (QStringList{QStringLiteral("|"), QStringLiteral("&Connect")}));
    // The window is still open, so the value is written with each change and not just on closing.
    // The separator is stored as 0, followed by Connect's id in decimal, 50397185.
    QVERIFY(stored().endsWith(QStringLiteral("\n0\n") + QString::number(0x3010001)));

    // Removing puts it back under its category in text order; removing a
    // separator adds nothing.
    selectRow(m_customize->selectedModel()->rowCount() - 1);
    m_customize->onRightToLeftAction();
    const QStringList connection = availableUnder(QStringLiteral("Connection"));
    QVERIFY(connection.contains(QStringLiteral("Connect")));
    QStringList sorted = connection;
    sorted.sort();
    QCOMPARE(connection, sorted);
    // With Connect gone, the separator added first is the last row again.
    selectRow(m_customize->selectedModel()->rowCount() - 1);
    m_customize->onRightToLeftAction();
    QCOMPARE(availableUnder(QStringLiteral("Separator")), QStringList{QStringLiteral("Separator")});
    QCOMPARE(m_window->toolBar()->actions().size(), before);
    // A category is not added.
    selectAvailable(QStringLiteral("Connection"));
    const int rows = m_customize->selectedModel()->rowCount();
    m_customize->onLeftToRightAction();
    QCOMPARE(m_customize->selectedModel()->rowCount(), rows);
}

void ToolbarLayoutTest::removingEverythingAndReset_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("No") << int(QMessageBox::No);
}

// Both answers start from an emptied toolbar, so a reset that ignored the answer would be seen in
// the list, the toolbar and the stored value.
void ToolbarLayoutTest::removingEverythingAndReset() {
    QFETCH(int, answer);
    openWindow();
    // Removing row 0 moves the next entry up, so row 0 is selected anew each time. The loop relies
    // on every removal taking out exactly one row.
    while (m_customize->selectedModel()->rowCount() > 0) {
        selectRow(0);
        m_customize->onRightToLeftAction();
    }
    QCOMPARE(stored(), QStringLiteral("-1"));
    QStringList names;
    for (QAction* a : m_window->toolBar()->actions()) names << toolbarEntryName(a);
    QCOMPARE(names, kTrailing);

    // The answer has to be queued before the call, because the question is asked and answered
    // inside onResetToDefault().
    m_prompts.questionAnswers << QMessageBox::StandardButton(answer);
    m_customize->onResetToDefault();
    QCOMPARE(m_prompts.questions.size(), 1);
    QCOMPARE(m_prompts.questions.first(),
             (QStringList{QStringLiteral("Please Confirm"), QStringLiteral("Do you really want to reset the toolbar?")}));
    if (answer == QMessageBox::Yes) {
        // Confirming removes the stored value rather than writing the default ids, unlike closing
        // the window.
        QVERIFY(!SettingsDatabase::instance()->exists(kGroup, QStringLiteral("Selected")));
        QCOMPARE(m_customize->selectedModel()->rowCount(), 9);
        // Nine defaults, with both separators and the hidden overlay entry counted, plus the three
        // trailing items give 12 actions.
        QCOMPARE(m_window->toolBar()->actions().size(), 9 + kTrailing.size());
    } else {
        QCOMPARE(stored(), QStringLiteral("-1"));
        QCOMPARE(m_customize->selectedModel()->rowCount(), 0);
    }
}

void ToolbarLayoutTest::moveButtonsFollowTheCurrentRow() {
    openWindow();
    auto* up = m_customize->findChild<QToolButton*>(QStringLiteral("toolButtonPushUp"));
    auto* down = m_customize->findChild<QToolButton*>(QStringLiteral("toolButtonPullDown"));
    // State right after opening, before the test has chosen a row.
    QVERIFY(up->isEnabled() && down->isEnabled());
    const int last = m_customize->selectedModel()->rowCount() - 1;
    selectRow(0);
    QVERIFY(!up->isEnabled());
    QVERIFY(down->isEnabled());
    selectRow(last);
    QVERIFY(up->isEnabled());
    QVERIFY(!down->isEnabled());
    // Moving the first entry down swaps it with the second, in the list,
    // the stored value and the toolbar.
    selectRow(0);
    m_customize->onPushItemDown();
    QCOMPARE(selectedTexts().mid(0, 2),
             (QStringList{QStringLiteral("Activate Microphone"), QStringLiteral("Toggle Away Status")}));
    // The stored ids are swapped as well: 0x3050009 now stands in front of 0x1050006, without the
    // window being closed.
    QVERIFY(stored().startsWith(QString::number(0x3050009) + QLatin1Char('\n') + QString::number(0x1050006)));
    QCOMPARE(toolbarEntryName(m_window->toolBar()->actions().at(1)), QStringLiteral("AwayButton"));
    // No row is selected again before this call. It brings the entry back only because the current
    // row moved down together with it.
    m_customize->onPushItemUp();
    QCOMPARE(selectedTexts().first(), QStringLiteral("Toggle Away Status"));
    // Moving past either end does nothing.
    m_customize->onPushItemUp();
    QCOMPARE(selectedTexts().first(), QStringLiteral("Toggle Away Status"));

    while (m_customize->selectedModel()->rowCount() > 1) {
        selectRow(1);
        m_customize->onRightToLeftAction();
    }
    // The buttons follow changes of the current row.
    selectRow(-1);
    selectRow(0);
    QVERIFY(!up->isEnabled());
    QVERIFY(!down->isEnabled());
}

void ToolbarLayoutTest::filteringAndEscape() {
    openWindow();
    // Part of an entry's text, in other letter case: the entry under its
    // category; the tree stays expanded.
    m_customize->onFiltering(QStringLiteral("cONNECT"));
    const QStringList shown = availableUnder(QStringLiteral("Connection"));
    QVERIFY(shown.contains(QStringLiteral("Connect")));
    for (const QString& text : shown) QVERIFY2(text.contains(QStringLiteral("connect"), Qt::CaseInsensitive), qPrintable(text));
    // A category without a match disappears from the tree instead of staying behind empty.
    QCOMPARE(availableUnder(QStringLiteral("Permissions")), QStringList{QStringLiteral("<no category>")});
    auto* tree = m_customize->findChild<QTreeView*>(QStringLiteral("availableActionsTreeView"));
    // Without the recursive flag the search covers the top level alone, so it finds the category
    // and not an entry of that name.
    const QModelIndexList cats = m_customize->proxy()->match(m_customize->proxy()->index(0, 0), Qt::DisplayRole,
                                                             QStringLiteral("Connection"), 1, Qt::MatchExactly);
    QVERIFY(!cats.isEmpty());
    QVERIFY(tree->isExpanded(cats.first()));
    // A category name shows all of the category.
    m_customize->onFiltering(QString());
    const QStringList all = availableUnder(QStringLiteral("Dialogs"));
    m_customize->onFiltering(QStringLiteral("dialogs"));
    QCOMPARE(availableUnder(QStringLiteral("Dialogs")), all);
    // Categories in number order, Separator first.
    m_customize->onFiltering(QString());
    // Sorting categories by their text would put Connection ahead of Separator, so this tells
    // number order from alphabetical order.
    QCOMPARE(m_customize->proxy()->index(0, 0).data().toString(), QStringLiteral("Separator"));

    // Escape with a filter typed clears it and keeps the window; a second
    // Escape closes it.
    auto* filter = m_customize->findChild<QLineEdit*>(QStringLiteral("filterLineEdit"));
    filter->setText(QStringLiteral("conn"));
    // Applies the filter directly as well, so the test doesn't depend on when the edit field
    // passes its text on.
    m_customize->onFiltering(QStringLiteral("conn"));
    m_customize->onDelayedClose();
    QVERIFY(!m_customize.isNull());
    // An empty search field may show its hint as ordinary text, so both forms count as cleared.
    QVERIFY(filter->text().isEmpty() || filter->text() == QStringLiteral("Search..."));
    QVERIFY(availableUnder(QStringLiteral("Dialogs")).size() > 1);
    m_customize->onDelayedClose();
    QTRY_VERIFY_WITH_TIMEOUT(m_customize.isNull(), 5000);
}

// The tests use widgets, so they need the main function that creates a QApplication.
QTEST_MAIN(ToolbarLayoutTest)
#include "tst_toolbarlayout.moc"
