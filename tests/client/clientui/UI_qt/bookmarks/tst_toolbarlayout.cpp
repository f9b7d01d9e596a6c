// The stored toolbar list filling the real main window's toolbar, and the
// merge of the window's and the current tab's action tables.

#include <QAction>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

#include "customizetoolbar.h"
#include "foundation/uilog.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "tools/settingsdatabase.h"
#include "widgets/improvedtoolbar.h"

namespace {
const QString kGroup = QStringLiteral("CustomizedToolbar");

QString describe(QAction* action) {
    if (action->isSeparator()) return QStringLiteral("|");
    if (auto* wrapper = qobject_cast<QWidgetAction*>(action))
        if (wrapper->defaultWidget() != nullptr) return wrapper->defaultWidget()->objectName();
    // The subscribe toggle's text carries its current mode on a second line.
    return action->text().section(QLatin1Char('\n'), 0, 0);
}

// The window's own trailing items after the customized entries.
const QStringList kTrailing = {QStringLiteral("ToolbarStretcher"), QStringLiteral("MasterVolumeWidget"), QString()};
}  // namespace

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

private:
    QStringList layout() const {
        QStringList names;
        for (QAction* action : m_window->toolBar()->actions()) names << describe(action);
        return names;
    }

    QTemporaryDir m_config;
    std::unique_ptr<MainWindow> m_window;
    QAction* m_tabAction = nullptr;
};

void ToolbarLayoutTest::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

void ToolbarLayoutTest::init() {
    SettingsDatabase::instance()->remove(kGroup, QStringLiteral("Selected"));
    MainWindowSeams& seams = MainWindowSeams::current();
    seams = MainWindowSeams();
    seams.warningBox = [](QWidget*, const QString&) {};
    CustomizeToolbar::installInto(seams);
    CustomizeToolbar::setServerViewTableSource({});
}

void ToolbarLayoutTest::cleanup() {
    m_window.reset();
    delete m_tabAction;
    m_tabAction = nullptr;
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
    QTest::newRow("absent") << QVariant() << defaults;
    QTest::newRow("only line breaks") << QVariant("\n\n") << defaults;
    QTest::newRow("-1: empty toolbar") << QVariant("-1") << QStringList();
    QTest::newRow("order, repeated separators, unknown id skipped")
        << QVariant("50462727\n0\n0\n999999\n17104902") << QStringList{QStringLiteral("Contacts"), QStringLiteral("|"),
                                                                       QStringLiteral("|"), QStringLiteral("AwayButton")};
    QTest::newRow("no number skipped") << QVariant("x\n17104906") << QStringList{QStringLiteral("SpeakerMuteButton")};
}

void ToolbarLayoutTest::storedListFillsWindowToolbar() {
    QFETCH(QVariant, stored);
    QFETCH(QStringList, entries);
    if (stored.isValid()) SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("Selected"), stored);
    m_window = std::make_unique<MainWindow>();
    QCOMPARE(layout(), entries + kTrailing);
    if (entries.contains(QStringLiteral("Install &Overwolf"))) {
        QAction* overlay = m_window->toolBar()->actions().at(entries.indexOf(QStringLiteral("Install &Overwolf")));
        QVERIFY(!overlay->isVisible());
    }
}

void ToolbarLayoutTest::serverTabEntriesFollowCurrentTab() {
    m_tabAction = new QAction(QStringLiteral("Subscribe Mode"));
    QString tabName = QStringLiteral("first");
    CustomizeToolbar::setServerViewTableSource([this, &tabName](QWidget*) {
        m_tabAction->setText(tabName);
        return CustomizeToolbar::ActionTable{{0x3050004, m_tabAction}};
    });
    QStringList assertions;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { assertions << text; });
    m_window = std::make_unique<MainWindow>();
    // The tab's entry replaces the window's own toggle under the same id.
    QVERIFY(assertions.contains(QStringLiteral("!actionList.contains(it.key())")));
    QStringList names = layout();
    QCOMPARE(names.mid(4, 3), (QStringList{QStringLiteral("|"), QStringLiteral("first"), QStringLiteral("|")}));
    // A rebuild takes whichever tab is current then.
    tabName = QStringLiteral("second");
    m_window->createToolBars();
    QCOMPARE(layout().mid(4, 3), (QStringList{QStringLiteral("|"), QStringLiteral("second"), QStringLiteral("|")}));
}

void ToolbarLayoutTest::mergeOfTables() {
    QObject a;
    QObject b;
    QObject c;
    QStringList assertions;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { assertions << text; });
    const CustomizeToolbar::ActionTable merged = CustomizeToolbar::collectActions({{1, &a}, {2, &b}}, {{2, &c}, {3, &c}});
    QCOMPARE(merged.value(1), &a);
    QCOMPARE(merged.value(2), &c);
    QCOMPARE(merged.value(3), &c);
    QVERIFY(merged.contains(0));
    QCOMPARE(assertions.count(QStringLiteral("!actionList.contains(it.key())")), 1);
}

void ToolbarLayoutTest::wrongKindsAddNothing() {
    QAction action(QStringLiteral("an action"));
    QToolButton button;
    button.setObjectName(QStringLiteral("button"));
    // kind 1 must be a tool button, kind 3 an action, kind 2 is no kind.
    SettingsDatabase::instance()->setValue(
        kGroup, QStringLiteral("Selected"),
        QStringLiteral("%1\n%2\n%3\n%4").arg(0x1000001).arg(0x3000002).arg(0x2000003).arg(0x3000004));
    const CustomizeToolbar::ActionTable table = CustomizeToolbar::collectActions(
        {{0x1000001, &action}, {0x3000002, &button}, {0x2000003, &action}, {0x3000004, &action}}, {});
    QToolBar toolBar;
    QVERIFY(CustomizeToolbar::populateToolbar(table, &toolBar));
    QCOMPARE(toolBar.actions().size(), 1);
    QCOMPARE(toolBar.actions().first(), &action);
}

void ToolbarLayoutTest::categoryNames_data() {
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("separator") << quint32(0) << "Separator";
    QTest::newRow("status button") << quint32(0x1050006) << "Status";
    QTest::newRow("contacts") << quint32(0x3020007) << "Dialogs";
    QTest::newRow("misc") << quint32(0x3090054) << "Misc";
    QTest::newRow("outside the table") << quint32(0x30a0001) << "";
}

void ToolbarLayoutTest::categoryNames() {
    QFETCH(quint32, id);
    QFETCH(QString, name);
    QCOMPARE(CustomizeToolbar::categoryName(id), name);
}

QTEST_MAIN(ToolbarLayoutTest)
#include "tst_toolbarlayout.moc"
