// The permission help pane offscreen over a manager with a known list and a
// translator that gives the texts: one pane per connection, the search
// across names and both descriptions, results in name order, the beep of an
// empty search, the stored position's forms, and the context actions.
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include "connectioncount.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "permissions/permi18n.h"
#include "permissions/permissionshelpwidget.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionsprompts.h"
#include "ui_permissionshelpwidget.h"

namespace {

// Short texts say what a permission is; "power" sits in one long text only.
class Texts : public QTranslator {
public:
    // Answers only for the PermI18n context. For others the null string makes Qt fall back to the
    // source text, so the window title can be compared in plain English.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "PermI18n") != 0) return {};
        const QString key = QString::fromLatin1(source);
        // Must stand before the general "_long" case, which would match this key too. The capital
        // P lets a search for "power" show that case is ignored.
        if (key == QStringLiteral("b_channel_create_child_long")) return QStringLiteral("Needs no Power at all");
        // Cuts the five characters of "_long": "b_icon_manage_long" gives "Explains
        // b_icon_manage".
        if (key.endsWith(QStringLiteral("_long"))) return QStringLiteral("Explains ") + key.chopped(5);
        return QStringLiteral("About ") + key;
    }
    // No translation file is loaded, so the base class would report this translator as empty, and
    // installTranslator() returns false for an empty one.
    bool isEmpty() const override { return false; }
};

// Counts beeps and collects copied texts in memory, so a test can check both without sound or the
// system clipboard.
class Recording : public PermissionsPrompts {
public:
    int beeps = 0;
    QStringList clipboard;
    void beep() override { ++beeps; }
    void setClipboardText(const QString& text) override { clipboard << text; }
};

// Stands for a widget that opens the pane. The list shows which opener received a choice and how
// many times.
class Opener : public QWidget {
    Q_OBJECT
public:
    QStringList selected;
public slots:
    void onSelectPermission(const QString& name) { selected << name; }
};

}  // namespace

// Each test makes its own manager under a handler number of its own, 21 to 25, and deletes the
// pane before the manager it was opened for.
class TestPermissionsHelpWidget : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void onePanePerConnection();
    void searchPower();
    void emptySearchAndNotFound();
    void storedPosition_data();
    void storedPosition();
    void contextActions();

private:
    PermissionsManager* makeManager(uint64 handler);

    QTemporaryDir m_config;
    Texts m_texts;
    // Shared with PermissionsPrompts, so the tests read the same object that the pane reports to.
    std::shared_ptr<Recording> m_prompts;
    // Parent of every manager. A failed check returns from the test before its delete lines; the
    // manager left behind is then destroyed with this object.
    QObject m_tabs;
};

void TestPermissionsHelpWidget::initTestCase()
{
    // Set before any test opens the settings database or creates a pane, so that the configuration
    // path is the temporary folder.
    ConfigLocation::Inputs in;
    const QString path = m_config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    QCoreApplication::installTranslator(&m_texts);
    PermI18n::release();
}

void TestPermissionsHelpWidget::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_texts);
    PermI18n::release();
}

// Runs before each test and each data row, so the beep count and clipboard list start empty every
// time.
void TestPermissionsHelpWidget::init()
{
    m_prompts = std::make_shared<Recording>();
    PermissionsPrompts::setCurrent(m_prompts);
}

PermissionsManager* TestPermissionsHelpWidget::makeManager(uint64 handler)
{
    auto* m = new PermissionsManager(handler, &m_tabs);
    const QStringList names = {"i_client_talk_power", "b_channel_create_child", "i_channel_join_power",
                               "b_client_info_view", "b_icon_manage", "i_server_own_name"};
    // IDs start at 1: "i_client_talk_power" is 1 and "i_server_own_name" is 6. The names are
    // deliberately out of alphabetical order, so sorted results cannot come from insertion order.
    for (int i = 0; i < names.size(); ++i) m->onPermissionList(i + 1, names.at(i));
    return m;
}

void TestPermissionsHelpWidget::onePanePerConnection()
{
    PermissionsManager* m = makeManager(21);
    Opener first, second;
    PermissionsHelpWidget* pane = PermissionsHelpWidget::showPermissionsHelpWidget(m, &first);
    QVERIFY(pane != nullptr);
    QCOMPARE(pane->windowTitle(), QStringLiteral("Permission Information"));
    QCOMPARE(PermissionsHelpWidget::instance(m), pane);
    // Hidden first, so that the next call has to show the existing pane again as well as return
    // it.
    pane->hide();
    QCOMPARE(PermissionsHelpWidget::showPermissionsHelpWidget(m, &second), pane);
    QVERIFY(pane->isVisible());
    QCOMPARE(pane->parentWidget(), &first);
    // The pane stays the first opener's child, but its choice goes to the
    // opener that asked for it last: the tree in view, not one of a tab out
    // of sight.
    emit pane->selectPermission(QStringLiteral("b_client_info_view"));
    QCOMPARE(second.selected, QStringList{"b_client_info_view"});
    QVERIFY(first.selected.isEmpty());
    // Asked for again by the first, the first hears it, once.
    QCOMPARE(PermissionsHelpWidget::showPermissionsHelpWidget(m, &first), pane);
    QCOMPARE(PermissionsHelpWidget::showPermissionsHelpWidget(m, &first), pane);
    emit pane->selectPermission(QStringLiteral("i_client_talk_power"));
    QCOMPARE(first.selected, QStringList{"i_client_talk_power"});
    // Still one entry: the first opener's new request replaced the second's connection and did not
    // add to it.
    QCOMPARE(second.selected, QStringList{"b_client_info_view"});
    delete pane;
    QCOMPARE(PermissionsHelpWidget::instance(m), nullptr);
    delete m;
}

void TestPermissionsHelpWidget::searchPower()
{
    PermissionsManager* m = makeManager(22);
    Opener opener;
    PermissionsHelpWidget* pane = PermissionsHelpWidget::showPermissionsHelpWidget(m, &opener);
    QVERIFY(pane->form()->searchResultsWidget->isHidden());
    // setText() emits textChanged before it returns, so the results can be checked on the next
    // lines without running the event loop.
    pane->form()->searchLineEdit->setText(QStringLiteral("power"));
    QVERIFY(pane->form()->searchResultsWidget->isVisible());
    QListWidget* list = pane->form()->searchResultsListWidget;
    QStringList found;
    for (int i = 0; i < list->count(); ++i) found << list->item(i)->text();
    // Names first by code unit; "Power" in a long text counts, any case.
    QCOMPARE(found, (QStringList{"b_channel_create_child", "i_channel_join_power", "i_client_talk_power"}));
    // The form connects the list's slot by name, once: each choice shows once.
    QCOMPARE(connectioncount::outgoing(list, "currentItemChanged"), 1);
    // Nothing was clicked: the search itself makes the first result current, and that fills the
    // three detail fields.
    QCOMPARE(pane->form()->permNameLineEdit->text(), QStringLiteral("b_channel_create_child"));
    QCOMPARE(pane->form()->permShortDescLineEdit->text(), QStringLiteral("About b_channel_create_child"));
    QCOMPARE(pane->form()->permLongDescTextEdit->toPlainText(), QStringLiteral("Needs no Power at all"));
    QCOMPARE(m_prompts->beeps, 0);
    // Clearing hides the results and keeps the width.
    const int width = pane->width();
    pane->form()->searchCloseButton->click();
    QVERIFY(pane->form()->searchResultsWidget->isHidden());
    QCOMPARE(pane->width(), width);
    delete pane;
    delete m;
}

void TestPermissionsHelpWidget::emptySearchAndNotFound()
{
    PermissionsManager* m = makeManager(23);
    Opener opener;
    PermissionsHelpWidget* pane = PermissionsHelpWidget::showPermissionsHelpWidget(m, &opener);
    pane->form()->searchLineEdit->setText(QStringLiteral("nothing matches this"));
    QCOMPARE(pane->form()->searchResultsListWidget->count(), 0);
    QCOMPARE(m_prompts->beeps, 1);
    // A server's own name has no texts here: it cannot be found, and is
    // "Not found".
    pane->form()->searchLineEdit->setText(QStringLiteral("own_name"));
    QCOMPARE(pane->form()->searchResultsListWidget->count(), 0);
    // Asks for the name directly, without the search. The name is still shown; both descriptions
    // fall back to "Not found".
    pane->showPermissionInfo(QStringLiteral("i_server_own_name"));
    QCOMPARE(pane->form()->permNameLineEdit->text(), QStringLiteral("i_server_own_name"));
    QCOMPARE(pane->form()->permShortDescLineEdit->text(), QStringLiteral("Not found"));
    QCOMPARE(pane->form()->permLongDescTextEdit->toPlainText(), QStringLiteral("Not found"));
    delete pane;
    delete m;
}

// Only two integers parted by exactly one blank count as a position. Any other form must leave the
// pane somewhere other than 100, 200.
void TestPermissionsHelpWidget::storedPosition_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("moves");
    QTest::newRow("two numbers") << "100 200" << true;
    QTest::newRow("one number") << "100" << false;
    QTest::newRow("two blanks") << "100  200" << false;
    QTest::newRow("a word") << "100 top" << false;
}

void TestPermissionsHelpWidget::storedPosition()
{
    QFETCH(QString, stored);
    QFETCH(bool, moves);
    // Written before the pane is built, because the constructor reads the stored position.
    SettingsDatabase::instance()->setValue(QStringLiteral("Global"), QStringLiteral("PermissionsHelpWidget"), stored);
    PermissionsManager* m = makeManager(24);
    auto* pane = new PermissionsHelpWidget(m, nullptr);
    QCOMPARE(pane->pos() == QPoint(100, 200), moves);
    pane->move(30, 40);
    // The destructor saves the position, so the value is read back only after this. "30 40" has
    // the same form that the first data row accepts, and it replaces the malformed values too.
    delete pane;
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Global"), QStringLiteral("PermissionsHelpWidget"))
                 .toString(),
             QStringLiteral("30 40"));
    delete m;
}

void TestPermissionsHelpWidget::contextActions()
{
    PermissionsManager* m = makeManager(25);
    Opener opener;
    PermissionsHelpWidget* pane = PermissionsHelpWidget::showPermissionsHelpWidget(m, &opener);
    // Nothing current: nothing selected or copied.
    QMetaObject::invokeMethod(pane, "onSelectPermissionContextMenuAction");
    QMetaObject::invokeMethod(pane, "onCopyPermissionsName");
    QVERIFY(opener.selected.isEmpty());
    QVERIFY(m_prompts->clipboard.isEmpty());
    // "talk" occurs in one permission only. That single result becomes current, so the same two
    // actions now have a name to pass on.
    pane->form()->searchLineEdit->setText(QStringLiteral("talk"));
    QMetaObject::invokeMethod(pane, "onSelectPermissionContextMenuAction");
    QMetaObject::invokeMethod(pane, "onCopyPermissionsName");
    QCOMPARE(opener.selected, QStringList{"i_client_talk_power"});
    QCOMPARE(m_prompts->clipboard, QStringList{"i_client_talk_power"});
    delete pane;
    delete m;
}

QTEST_MAIN(TestPermissionsHelpWidget)
#include "tst_permissionshelpwidget.moc"
