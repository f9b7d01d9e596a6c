// Every real prompt of the program's seams, with its parent deleted while
// it is open (as a lost connection closes a window, a closed tab takes its
// windows, a quit closes everything): the process lives on, the parent and
// the prompt are gone, and the prompt gives its "no answer". The same for
// the context menus of widgets that live inside such windows.

#include <QColor>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "../foundation/modalwatch.h"
#include "admin/adminhost.h"
#include "chat/chatinputhost.h"
#include "files/filebrowserprompts.h"
#include "files/iconviewer.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/setup/hotkeytablewidget.h"
#include "permissions/easypermissionsprompts.h"
#include "serverview/seams/svprompts.h"
#include "shell/statusdisplay.h"
#include "shell/statusofflinemessagesdisplay.h"
#include "widgets/dialogprompts.h"
#include "widgets/improvedinputdialog.h"

namespace {

// Asks with `parent` and tells whether the prompt gave no answer.
using Ask = std::function<bool(QWidget* parent)>;
// Builds a widget inside `window` and opens its context menu.
using OpenMenu = std::function<void(QWidget* window)>;

// Delivers the press with sendEvent, which returns only after the widget's handler has. If that
// handler opens a menu with its own event loop, the widget can be gone by the time this returns,
// so nothing here may touch it after the call.
void rightPress(QWidget* widget) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Looks the prompts up on each call. The rows below call it inside their lambdas, which run after
// initTestCase has reset the current prompts.
const DialogPrompts& shown() { return DialogPrompts::current(); }

// Carries an extra button, so the "no answer" of the foundation prompts is checked on a box that
// has more than the standard buttons.
PromptSeam::Message message() {
    PromptSeam::Message m;
    m.icon = PromptSeam::Question;
    m.title = QStringLiteral("Title");
    m.text = QStringLiteral("Text");
    m.extraButtons = {QStringLiteral("Extra")};
    return m;
}

// The initial text is filled in on purpose: an answer with empty text then shows that the
// prefilled text was not handed back as if the user had confirmed it.
SvPromptRequest request(SvPromptRequest::Kind kind) {
    SvPromptRequest r;
    r.kind = kind;
    r.title = QStringLiteral("Title");
    r.text = QStringLiteral("Text");
    r.initialText = QStringLiteral("typed");
    return r;
}

}  // namespace

// QTest columns hold their values in a QVariant, so both function types need a metatype before
// addColumn and QFETCH can use them. The macro specialises a Qt template and has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(OpenMenu)

class PromptLifetimesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void parentDeletedWhileOpen_data();
    void parentDeletedWhileOpen();
    void windowDeletedWhileMenuOpen_data();
    void windowDeletedWhileMenuOpen();

private:
    // A member, so the directory that VMX_CONFIG_DIR points to exists until the last test has run
    // and is removed with the test object.
    QTemporaryDir m_config;
};

// The variable is set before the first call of SettingsDatabase::instance() in this test; set
// later, it could miss a database that is already open. Setting a seam to nullptr takes out a
// replacement that could answer without showing a dialog.
void PromptLifetimesTest::initTestCase() {
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    // The real prompts throughout.
    DialogPrompts::setCurrent(nullptr);
    foundationseams::setPrompts(nullptr);
    FileBrowserPrompts::setCurrent(nullptr);
    IconViewerPrompts::setCurrent(nullptr);
}

// A row wraps one prompt in a function that compares the result with that prompt's own "no
// answer": NoButton, -1, false, an empty string or list, or an invalid colour. Where the prompt
// has no result to compare, the comma operator yields true, and the row checks just that the
// prompt closes and the process lives on.
void PromptLifetimesTest::parentDeletedWhileOpen_data() {
    QTest::addColumn<Ask>("ask");
    // The lambdas run after this function has returned, so they capture these locals by value;
    // captured by reference they would dangle.
    const QString t = QStringLiteral("Title");
    const QString x = QStringLiteral("Text");
    const auto yesNo = QMessageBox::Yes | QMessageBox::No;

    QTest::newRow("question") << Ask([=](QWidget* p) {
        // Yes is the default button, so a prompt that fell back to its default would return Yes
        // and fail the comparison with NoButton.
        return shown().question(p, t, x, yesNo, QMessageBox::Yes) == QMessageBox::NoButton;
    });
    QTest::newRow("question, window-modal") << Ask([=](QWidget* p) {
        // Window modality blocks the parent's window instead of the whole application, so this row
        // takes the same question through the other kind of modal display.
        return shown().ask(p, t, x, yesNo, QMessageBox::Yes, {QMessageBox::Warning, Qt::WindowModal}) ==
               QMessageBox::NoButton;
    });
    QTest::newRow("warning") << Ask([=](QWidget* p) { return shown().warning(p, t, x), true; });
    QTest::newRow("information") << Ask([=](QWidget* p) { return shown().information(p, t, x), true; });
    QTest::newRow("critical") << Ask([=](QWidget* p) { return shown().critical(p, t, x), true; });
    QTest::newRow("font") << Ask([=](QWidget* p) {
        // Starts as true, so the row passes only if getFont itself writes false. The font handed
        // back has to be the initial one.
        bool ok = true;
        const QFont initial(QStringLiteral("Serif"), 13);
        return shown().getFont(&ok, initial, p, t) == initial && !ok;
    });
    QTest::newRow("text") << Ask([=](QWidget* p) {
        bool ok = true;
        return shown().getText(p, t, x, QLineEdit::Normal, QStringLiteral("typed"), &ok).isEmpty() && !ok;
    });
    // The temporary PromptSeam lives until the end of the full expression, and so through the
    // nested event loop in which the parent is deleted.
    QTest::newRow("foundation message") << Ask([](QWidget* p) { return PromptSeam().showMessage(p, message()) == -1; });
    QTest::newRow("foundation buttons") << Ask([](QWidget* p) {
        return PromptSeam().askButtons(p, message(), PromptSeam::Yes | PromptSeam::No, PromptSeam::Yes, true) ==
               PromptSeam::NoButton;
    });
    QTest::newRow("foundation folder") << Ask([=](QWidget* p) {
        return PromptSeam().chooseFolder(p, t, QDir::tempPath()).isEmpty();
    });
    QTest::newRow("foundation open file") << Ask([=](QWidget* p) {
        return PromptSeam().openFileName(p, t, QDir::tempPath(), QString()).isEmpty();
    });
    QTest::newRow("foundation save file") << Ask([=](QWidget* p) {
        return PromptSeam().saveFileName(p, t, QDir::tempPath(), QString()).isEmpty();
    });
    QTest::newRow("foundation colour") << Ask([=](QWidget* p) {
        // The initial colour is valid, so handing it back in place of an invalid one would fail
        // the row.
        return !PromptSeam().chooseColor(p, Qt::red, t).isValid();
    });
    QTest::newRow("file browser question") << Ask([=](QWidget* p) {
        return FileBrowserPrompts().question(p, t, x) == QMessageBox::NoButton;
    });
    QTest::newRow("file browser change folder") << Ask([](QWidget* p) {
        return !FileBrowserPrompts().askChangeFolder(p, QStringLiteral("/gone"));
    });
    QTest::newRow("file browser folder") << Ask([=](QWidget* p) {
        return FileBrowserPrompts().getExistingDirectory(p, t, QDir::tempPath()).isEmpty();
    });
    QTest::newRow("file browser files") << Ask([=](QWidget* p) {
        return FileBrowserPrompts().getOpenFileNames(p, t, QDir::tempPath()).isEmpty();
    });
    QTest::newRow("input dialog") << Ask([=](QWidget* p) {
        bool ok = true;
        return ImprovedInputDialog::getText(p, t, x, 30, QStringLiteral("typed"), &ok).isEmpty() && !ok;
    });
    QTest::newRow("server view text") << Ask([](QWidget* p) {
        const SvPromptAnswer answer = SvPrompts().ask(p, request(SvPromptRequest::TextInput));
        // Both parts count: no button was chosen, and the prefilled "typed" did not come back as
        // the answer.
        return answer.button == -1 && answer.text.isEmpty();
    });
    QTest::newRow("server view question") << Ask([](QWidget* p) {
        return SvPrompts().ask(p, request(SvPromptRequest::Question)).button == -1;
    });
    QTest::newRow("permissions forbidden") << Ask([=](QWidget* p) {
        return EasyPermissionsPrompts().forbidden(p, t, x), true;
    });
    QTest::newRow("icon files") << Ask([=](QWidget* p) {
        return IconViewerPrompts().getOpenFileNames(p, t, QDir::tempPath(), QStringLiteral("*.png")).isEmpty();
    });
    QTest::newRow("admin colour") << Ask([](QWidget* p) { return !AdminHost().chooseColor(Qt::red, p).isValid(); });
    QTest::newRow("chat colour") << Ask([](QWidget* p) { return !ChatInputHost().askColor(Qt::red, p).isValid(); });
}

// Asking blocks in the prompt's event loop. The watch sees the modal child of the parent and calls
// deleteLater, the loop destroys the parent together with the prompt, and the call then has to
// return without using either of them.
void PromptLifetimesTest::parentDeletedWhileOpen() {
    QFETCH(Ask, ask);
    // The parent is deleted the way a closed window goes: deleteLater, run
    // by the prompt's own event loop.
    QPointer<QWidget> parent = new QWidget;
    parent->resize(300, 200);
    parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(parent));
    // Armed before the question, because ask() does not return while the prompt is open. The
    // callback holds a copy of the QPointer, which reads as null if the parent has already gone.
    ModalWatch watch(ModalWatch::childOf(parent), [parent](QWidget*) {
        if (parent) parent->deleteLater();
    });
    const bool noAnswer = ask(parent);
    // Checked first: without it, a prompt that never opened and returned "no answer" at once would
    // look like a success in the last check.
    QVERIFY(watch.fired());
    QVERIFY(parent.isNull());
    QVERIFY(noAnswer);
    // Nothing of the prompt is left shown.
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY2(!w->isVisible(), w->metaObject()->className());
}

// The widgets are children of the window, so deleting the window destroys them while their own
// event handler is still on the stack below the menu's loop.
void PromptLifetimesTest::windowDeletedWhileMenuOpen_data() {
    QTest::addColumn<OpenMenu>("open");
    QTest::newRow("error display") << OpenMenu([](QWidget* window) {
        auto* display = new StatusErrorDisplay(window, 16);
        display->show();
        rightPress(display);
    });
    QTest::newRow("offline messages display") << OpenMenu([](QWidget* window) {
        auto* display = new StatusOfflineMessagesDisplay(window, 16);
        display->show();
        rightPress(display);
    });
    QTest::newRow("hotkey table") << OpenMenu([](QWidget* window) {
        auto* table = new HotkeyTableWidget(window);
        table->setColumnCount(1);
        table->setRowCount(1);
        table->resize(200, 100);
        table->show();
        // This row opens the menu with a context menu event instead of a mouse press. The event
        // carries the same point twice, in the table's coordinates and in global ones. It can live
        // on the stack, since sendEvent does not take ownership.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), table->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(table, &event);
    });
}

// Works like parentDeletedWhileOpen, but a menu gives no answer to compare. The test therefore
// checks that the menu opened, that the window went and that control came back here.
void PromptLifetimesTest::windowDeletedWhileMenuOpen() {
    QFETCH(OpenMenu, open);
    QPointer<QWidget> window = new QWidget;
    window->resize(300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ModalWatch watch(ModalWatch::childOf(window), [window](QWidget*) {
        if (window) window->deleteLater();
    });
    open(window);
    QVERIFY(watch.fired());
    // Makes sure that what the watch caught was the context menu and not some other popup or
    // dialog.
    QCOMPARE(watch.shownClass(), "QMenu");
    QVERIFY(window.isNull());
}

QTEST_MAIN(PromptLifetimesTest)
#include "tst_promptlifetimes.moc"
