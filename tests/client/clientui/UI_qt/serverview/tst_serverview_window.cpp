// What a new user meets in the program's own window, under a private X
// server: the real main window started with nothing stored, its seams as the
// program installs them, and two server tabs of two identities (Alice and
// Bob) on one loopback server through the real library.
//
// - The first window: its size and place, every tool-bar entry shown with an
//   icon of the program's own, the info pane's labels each on one line.
// - Pokes: the poked user's poke dialog with the poker's line, only moved
//   while the main window is hidden or minimized; the poker's own line.
// - The info pane: the server row (keyboard and mouse) shows the server page
//   after a client or channel page; a disconnect clears the pane.
//
// The slots run in their declared order; the last one disconnects Alice.

#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

#include "chattab.h"
#include "chattabwidget.h"
#include "chatwindowsetup.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "serverview.h"
#include "servertabs/infoframe.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/vmxapplication.h"
#include "shell/pokedialog.h"
#include "widgets/improvedtoolbar.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {

using chatwindowsetup::NamedIdentities;
using chatwindowsetup::newIdentity;

QString screenshotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

// The poke dialog of a connection, if one exists: its server tab is its parent.
PokeDialog* pokeDialogOf(const QObject* view) {
    return view->findChild<PokeDialog*>(QString(), Qt::FindDirectChildrenOnly);
}

// Labels (the first column of the page's tables) that take more than one line.
QStringList wrappedLabels(QTextDocument* document) {
    QStringList out;
    for (QTextFrame* frame : document->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr) continue;
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell cell = table->cellAt(row, 0);
            for (QTextBlock block = cell.firstCursorPosition().block();
                 block.isValid() && block.position() < cell.lastCursorPosition().position() + 1; block = block.next()) {
                if (block.layout() != nullptr && block.layout()->lineCount() > 1) out << block.text();
            }
        }
    }
    return out;
}

// Every entry the tool bar shows has its widget placed and visible.
bool toolBarLaidOut(QToolBar* bar) {
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QWidget* widget = bar->widgetForAction(action);
        if (widget == nullptr || !widget->isVisible()) return false;
    }
    return true;
}

}  // namespace

class TstServerViewWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firstWindowIsCentredAtAUsableSize();
    void toolBarShowsEveryEntryWithAnIconOfOurs();
    void infoPaneLabelsStayOnOneLine();
    void pokeOpensTheDialogWithThePokersLine();
    void pokeWhileTheWindowIsAwayOnlyMovesTheDialog();
    void serverRowShowsTheServerPage();
    void disconnectClearsTheInfoPane();

private:
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
        QString uid;
    };
    bool connectSide(Side& side, const QString& nickname, const QString& identityName);
    static anyID idOf(const Side& in, const Side& whom);
    static InfoFrame* frameOf(const Side& side) { return side.view->findChild<InfoFrame*>(); }
    void show(const Side& side) { m_tabs->setCurrentIndex(m_tabs->indexOf(side.view)); }
    ChatTabWidget* chat() const { return m_chat->widget(); }
    bool poke(const Side& from, const Side& to, const QString& reason);
    // Makes the item current in the side's tree and waits for its page.
    bool select(const Side& side, TreeItem* item, int frameType);

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<PromptTable> m_prompts = std::make_shared<PromptTable>();
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ChatWindowAdapter* m_chat = nullptr;
    Side m_alice;
    Side m_bob;
    QSize m_firstSize;
    QRect m_available;
};

void TstServerViewWindow::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    m_chat = started.chat;
    QVERIFY(m_chat != nullptr);
    m_window = started.window;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    // As placed before anything was shown or connected.
    m_firstSize = m_window->size();
    m_available = m_window->screen()->availableGeometry();

    auto identities = std::make_shared<NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), newIdentity()}, {QStringLiteral("B"), newIdentity()}};
    QVERIFY(!identities->byName.value(QStringLiteral("A")).isEmpty());
    ServerViewSeams::current().identities = identities;
    ServerViewSeams::current().prompts = m_prompts;

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    vmx::loopback::ChannelSpec lobby{1, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby, vmx::loopback::ChannelSpec{2, 0, "Other"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(connectSide(m_alice, QStringLiteral("Alice"), QStringLiteral("A")));
    QVERIFY(connectSide(m_bob, QStringLiteral("Bob"), QStringLiteral("B")));
    QVERIFY(QTest::qWaitFor([this] { return idOf(m_alice, m_bob) != 0 && idOf(m_bob, m_alice) != 0; }, 20000));
}

bool TstServerViewWindow::connectSide(Side& side, const QString& nickname, const QString& identityName) {
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = nickname;
    info.identity = identityName;
    // A sound pack prints its notices (the poke among them) to the server tab.
    info.soundPack = QStringLiteral("speech");
    if (!chatwindowsetup::connectTab(m_tabs, info, side.view, side.handler)) return false;
    side.uid = side.view->getOwnUniqueIdentifier();
    const uint64 handler = side.handler;
    return !side.uid.isEmpty() && QTest::qWaitFor([this, handler] { return chat()->getServerTab(handler) != nullptr; }, 20000);
}

void TstServerViewWindow::cleanupTestCase() {
    for (Side* side : {&m_alice, &m_bob}) (void)chatwindowsetup::disconnectTab(side->view);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PokeDialog*>(w) != nullptr) delete w;
    delete m_window.data();
    if (m_server) m_server->stop();
}

void TstServerViewWindow::init() { m_prompts->clear(); }

void TstServerViewWindow::cleanup() { QCOMPARE(m_prompts->unexpected(), QStringList()); }

anyID TstServerViewWindow::idOf(const Side& in, const Side& whom) {
    TreeModel* model = in.view ? in.view->treeModel() : nullptr;
    const TreeItem* item = model ? model->getClientItemByUniqueID(whom.uid) : nullptr;
    return item ? static_cast<anyID>(item->getID()) : 0;
}

bool TstServerViewWindow::poke(const Side& from, const Side& to, const QString& reason) {
    m_prompts->answer(QStringLiteral("pokeReason"), 0, reason);
    from.view->onClientPokeRequest(idOf(from, to));
    return m_prompts->askedKeys().contains(QStringLiteral("pokeReason"));
}

bool TstServerViewWindow::select(const Side& side, TreeItem* item, int frameType) {
    if (item == nullptr) return false;
    TreeView* tree = side.view->treeView();
    tree->setCurrentIndex(side.view->treeModel()->indexOf(item));
    InfoFrame* frame = frameOf(side);
    return QTest::qWaitFor([&] { return frame->itemType() == frameType && !frame->toPlainText().isEmpty(); }, 20000);
}

void TstServerViewWindow::firstWindowIsCentredAtAUsableSize() {
    // Nothing was stored: the smaller of 1024x720 and two thirds of the
    // screen, in its middle.
    const QSize expected(qMin(1024, m_available.width() * 2 / 3), qMin(720, m_available.height() * 2 / 3));
    QCOMPARE(m_firstSize, expected);
    QVERIFY(!m_window->isMaximized());
    const QPoint centre = m_window->geometry().center();
    QVERIFY2((centre - m_available.center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

void TstServerViewWindow::toolBarShowsEveryEntryWithAnIconOfOurs() {
    QToolBar* bar = m_window->toolBar();
    QVERIFY(bar != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(toolBarLaidOut(bar), 10000);
    // Nothing overflows into the "more" button.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        QVERIFY(!more->isVisible());
    int buttons = 0;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        QWidget* widget = bar->widgetForAction(action);
        QVERIFY2(widget != nullptr && widget->isVisible(), qPrintable(action->text()));
        auto* button = qobject_cast<QToolButton*>(widget);
        // The stretcher and the volume slot are no buttons.
        if (button == nullptr) continue;
        QAction* shown = button->defaultAction() != nullptr ? button->defaultAction() : action;
        const QIcon icon = shown->icon();
        QVERIFY2(!icon.isNull(), qPrintable(shown->text()));
        // A desktop theme's icon carries its theme name; ours come from files.
        QVERIFY2(icon.name().isEmpty(), qPrintable(shown->text() + QStringLiteral(": ") + icon.name()));
        QVERIFY2(!icon.pixmap(24, 24).isNull(), qPrintable(shown->text()));
        ++buttons;
    }
    QVERIFY(buttons >= 4);

    // Every entry a user can put on the tool bar has an icon of ours too, in
    // both sizes the bar draws.
    QStringList without;
    for (auto it = m_window->toolbarActions().constBegin(); it != m_window->toolbarActions().constEnd(); ++it) {
        QAction* action = qobject_cast<QAction*>(it.value());
        if (auto* button = qobject_cast<QToolButton*>(it.value())) action = button->defaultAction();
        if (action == nullptr || action->isSeparator()) continue;
        const QIcon icon = action->icon();
        if (icon.isNull() || !icon.name().isEmpty() || icon.pixmap(16, 16).isNull() || icon.pixmap(24, 24).isNull())
            without << QStringLiteral("%1 (%2)").arg(action->text(), QString::number(it.key(), 16));
    }
    QVERIFY2(without.isEmpty(), qPrintable(without.join(QStringLiteral(", "))));
}

void TstServerViewWindow::infoPaneLabelsStayOnOneLine() {
    show(m_alice);
    TreeModel* model = m_alice.view->treeModel();
    // The server page, then the own client's page.
    QVERIFY(select(m_alice, model->getChannelItem(0), 0));
    InfoFrame* frame = frameOf(m_alice);
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("Current Channels:")), 20000);
    QCOMPARE(wrappedLabels(frame->document()), QStringList());
    // A tab change rebuilds the tool bar; its buttons are placed a moment later.
    QTRY_VERIFY_WITH_TIMEOUT(toolBarLaidOut(m_window->toolBar()), 10000);
    m_window->grab().save(screenshotPath(QStringLiteral("first-start.png")));
    QVERIFY(select(m_alice, model->getClientItemByUniqueID(m_alice.uid), 2));
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("Alice")), 20000);
    QCOMPARE(wrappedLabels(frame->document()), QStringList());

    // The splitter pulled as far as it goes: the pane keeps its labels whole.
    auto* splitter = qobject_cast<QSplitter*>(m_alice.view->treeView()->parentWidget());
    QVERIFY(splitter != nullptr);
    splitter->setSizes({10000, 1});
    QTRY_VERIFY_WITH_TIMEOUT(frame->width() < m_window->width() / 3, 10000);
    QVERIFY(frame->width() >= frame->minimumWidth());
    QTRY_COMPARE_WITH_TIMEOUT(frame->document()->textWidth() <= frame->viewport()->width() + 1, true, 10000);
    QCOMPARE(wrappedLabels(frame->document()), QStringList());
    QVERIFY(QTest::qWaitFor([&] { return select(m_alice, model->getChannelItem(0), 0); }, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("Current Channels:")), 20000);
    QCOMPARE(wrappedLabels(frame->document()), QStringList());
    splitter->setSizes({splitter->width() / 2, splitter->width() / 2});
}

void TstServerViewWindow::pokeOpensTheDialogWithThePokersLine() {
    show(m_bob);
    QVERIFY(poke(m_bob, m_alice, QStringLiteral("wake up alice")));
    PokeDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = pokeDialogOf(m_alice.view)) != nullptr; }, 20000));
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 10000);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(dialog->msgTextBrowser->toPlainText().contains(QStringLiteral("Bob pokes you: wake up alice")));
    QCOMPARE(dialog->pokeCount(), 1);
    // Its top line names the server of the tab.
    QCOMPARE(dialog->serverName(), m_alice.view->getServerNameCached());
    QVERIFY(!dialog->serverName().isEmpty());
    // The poker's tab has no dialog, only his own line.
    QCOMPARE(pokeDialogOf(m_bob.view), static_cast<PokeDialog*>(nullptr));
    ChatTab* bobServer = chat()->getServerTab(m_bob.handler);
    QVERIFY(QTest::qWaitFor(
        [&] { return bobServer->toPlainText().contains(QStringLiteral("You poked Alice with message: wake up alice")); },
        20000));
    dialog->grab().save(screenshotPath(QStringLiteral("poke.png")));
    dialog->close();
    QTRY_COMPARE_WITH_TIMEOUT(pokeDialogOf(m_alice.view), static_cast<PokeDialog*>(nullptr), 10000);
}

void TstServerViewWindow::pokeWhileTheWindowIsAwayOnlyMovesTheDialog() {
    const QRect g = m_window->geometry();
    const QPoint expected((g.left() + g.right()) / 2 - 100, (g.top() + g.bottom()) / 2 - 100);
    m_window->hide();
    QVERIFY(poke(m_bob, m_alice, QStringLiteral("while hidden")));
    PokeDialog* dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        dialog = pokeDialogOf(m_alice.view);
        return dialog != nullptr && dialog->msgTextBrowser->toPlainText().contains(QStringLiteral("while hidden"));
    }, 20000));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->pos(), expected);

    m_window->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->isMinimized(), 10000);
    QVERIFY(poke(m_bob, m_alice, QStringLiteral("while minimized")));
    QVERIFY(QTest::qWaitFor(
        [&] { return dialog->msgTextBrowser->toPlainText().contains(QStringLiteral("while minimized")); }, 20000));
    QCOMPARE(pokeDialogOf(m_alice.view), dialog);
    QCOMPARE(dialog->pokeCount(), 2);
    QVERIFY(!dialog->isVisible());

    m_window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    dialog->close();
}

void TstServerViewWindow::serverRowShowsTheServerPage() {
    show(m_alice);
    TreeModel* model = m_alice.view->treeModel();
    TreeView* tree = m_alice.view->treeView();
    InfoFrame* frame = frameOf(m_alice);
    QVERIFY(model->getChannelItem(0) != nullptr);

    // Keyboard: from the client page up to the first row, the server.
    QVERIFY(select(m_alice, model->getClientItemByUniqueID(m_bob.uid), 2));
    tree->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(tree, Qt::Key_Home);
    QCOMPARE(tree->currentIndex(), model->indexOf(model->getChannelItem(0)));
    QTRY_COMPARE_WITH_TIMEOUT(frame->itemType(), 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("Current Channels:")), 20000);
    QVERIFY(!frame->toPlainText().contains(QStringLiteral("Bob")));

    // Mouse: from a channel page.
    QVERIFY(select(m_alice, model->getChannelItem(2), 1));
    QVERIFY(!frame->toPlainText().contains(QStringLiteral("Current Channels:")));
    const QRect row = tree->visualRect(model->indexOf(model->getChannelItem(0)));
    QVERIFY(row.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTRY_COMPARE_WITH_TIMEOUT(frame->itemType(), 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("Current Channels:")), 20000);
    QVERIFY(!frame->toPlainText().contains(QStringLiteral("Other")));
}

void TstServerViewWindow::disconnectClearsTheInfoPane() {
    show(m_alice);
    InfoFrame* frame = frameOf(m_alice);
    QVERIFY(select(m_alice, m_alice.view->treeModel()->getClientItemByUniqueID(m_bob.uid), 2));
    QVERIFY(frame->toPlainText().contains(QStringLiteral("Bob")));
    m_alice.view->onDisconnectRequest(false);
    QTRY_COMPARE_WITH_TIMEOUT(m_alice.view->getConnectStatus(), STATUS_DISCONNECTED, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().trimmed().isEmpty(), 10000);
    QCOMPARE(m_alice.view->treeModel()->getClientItemByUniqueID(m_bob.uid), nullptr);
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstServerViewWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serverview_window.moc"
