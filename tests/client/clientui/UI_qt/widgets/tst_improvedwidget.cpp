// The window base: stored geometry, cascade, on-screen correction, centring
// over the main window, the tray cycle; and the window shortcuts.

#include "foundation/settings/settingsdatabase.h"
#include "widgets/esclineedit.h"
#include "widgets/focusshortcut.h"
#include "widgets/improvedwidget.h"
#include "widgets/mainwindowtrayrelay.h"
#include "widgets/widgetseams.h"
#include "widgets/windowcloseshortcut.h"
#include "widgettestenv.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the shell: answers with whatever main window and geometry switch the running test
// has set. It does not own the window, which is usually a local of the test.
class ShellDouble : public ShellSeam {
public:
    QWidget* window = nullptr;
    bool noGeometryFlag = false;
    QWidget* mainWindow() const override { return window; }
    bool noGeometry() const override { return noGeometryFlag; }
};

// Reads the raw stored text under the key a window of that object name uses: "Kept" is looked up
// as "KeptGeometry". With nothing stored the result is an empty string.
QString storedGeometry(const QString& name) {
    return SettingsDatabase::instance()->getValue(QStringLiteral("Global"), name + QStringLiteral("Geometry")).toString();
}

// Plants a stored geometry without an ImprovedWidget. A plain widget that is never shown lets Qt
// build the saveGeometry() block, and the hex text has to match what
// ImprovedWidget::restoreGeometry reads back.
void storeGeometry(const QString& name, const QRect& rect) {
    QWidget probe;
    probe.setGeometry(rect);
    SettingsDatabase::instance()->setValue(QStringLiteral("Global"), name + QStringLiteral("Geometry"),
                                           QString::fromLatin1(probe.saveGeometry().toHex()));
}

}  // namespace

// The tests share one settings database and one shell double, so they are kept apart by object
// name. A test that expects nothing stored needs a name that no other test stores or shows a
// window under.
class TestImprovedWidget : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    // Registered by address in initTestCase, so it has to stay alive until cleanupTestCase takes
    // it out again.
    ShellDouble m_shell;

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        widgettest::setUpEnvironment(m_config);
        widgetseams::setShell(&m_shell);
    }
    // Runs before each test function and each data row. It drops the pointer to the previous
    // test's main window, which died with that test's stack frame.
    void init() {
        m_shell.window = nullptr;
        m_shell.noGeometryFlag = false;
    }
    void cleanupTestCase() { widgetseams::setShell(nullptr); }

    // Only a window that has been shown may write its geometry. The 333x222 size differs from the
    // stored 200x150, so a write on destruction would change the text.
    void neverShownWindowKeepsStoredGeometry() {
        storeGeometry(QStringLiteral("NeverShown"), QRect(30, 40, 200, 150));
        const QString before = storedGeometry(QStringLiteral("NeverShown"));
        {
            // The inner block ends the window's life before the comparison, so anything its
            // destructor stores is already in the database.
            ImprovedWidget window;
            window.setObjectName(QStringLiteral("NeverShown"));
            window.resize(333, 222);
        }
        QCOMPARE(storedGeometry(QStringLiteral("NeverShown")), before);
    }

    void geometrySurvivesRestart() {
        {
            // This block plays the first run of the program: leaving it destroys the shown window,
            // and by then its geometry has to be in the database.
            ImprovedWidget window;
            window.setObjectName(QStringLiteral("Kept"));
            window.setGeometry(50, 60, 220, 140);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        const QString stored = storedGeometry(QStringLiteral("Kept"));
        QVERIFY(!stored.isEmpty());
        // The value has to be lower-case hex and nothing else, the form QByteArray::toHex gives
        // and storeGeometry writes too.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(stored).hasMatch());

        // The second run: a new object that shares nothing with the first window but its name.
        ImprovedWidget again;
        again.setObjectName(QStringLiteral("Kept"));
        QVERIFY(again.restoreGeometry());
        QCOMPARE(again.geometry(), QRect(50, 60, 220, 140));
    }

    // A value that is not a saved geometry leaves the window at its own place and size. The result
    // is still true, so true tells the caller that a value was stored, not that it could be
    // applied.
    void damagedValueStillPlacesTheWindow() {
        SettingsDatabase::instance()->setValue(QStringLiteral("Global"), QStringLiteral("DamagedGeometry"),
                                               QStringLiteral("zz-not-hex"));
        ImprovedWidget window;
        window.setObjectName(QStringLiteral("Damaged"));
        window.setGeometry(10, 10, 100, 80);
        QVERIFY(window.restoreGeometry());
        QCOMPARE(window.geometry(), QRect(10, 10, 100, 80));
    }

    void secondWindowCascades() {
        storeGeometry(QStringLiteral("Cascade"), QRect(100, 100, 200, 150));
        ImprovedWidget first;
        first.setObjectName(QStringLiteral("Cascade"));
        QVERIFY(first.restoreGeometry());
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // Taken from the window after it is exposed instead of assumed to be 100,100, because the
        // window system has the last word on where it lands.
        const QPoint firstPos = first.pos();

        // A window with a different object name takes no part in the cascade; its 400,400 must not
        // influence where the second one goes.
        ImprovedWidget other;
        other.setObjectName(QStringLiteral("OtherKind"));
        other.move(400, 400);

        ImprovedWidget second;
        second.setObjectName(QStringLiteral("Cascade"));
        QVERIFY(second.restoreGeometry());
        // Both windows read the same stored place, so without the cascade the second would cover
        // the first exactly. With the first at 100,100 it goes to 120,120.
        QCOMPARE(second.pos(), firstPos + QPoint(20, 20));
    }

    // Each row's points already include the work area's own origin, so they are used as absolute
    // positions.
    void ensureOnScreen_data() {
        QTest::addColumn<QPoint>("offset");  // from the work area's edges
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // QRect::right() and bottom() name the last pixel inside, hence the odd 1 in the sums. On
        // an area from 0 to 1919 the "right" row starts at 1919 - 200 + 51 = 1770 and ends at
        // 1969, 50 px too far; moved back by 50 + 20 it starts at 1700 and ends at 1899.
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        const int w = 200, h = 100;
        const QSize small(w, h);
        // Right edge 50 px beyond: ends 20 px inside.
        QTest::newRow("right") << QPoint(a.right() - w + 51, a.y() + 10) << small
                               << QPoint(a.right() - w + 51 - 50 - 20, a.y() + 10);
        // Bottom edge 30 px beyond: ends 40 px above the bottom.
        QTest::newRow("bottom") << QPoint(a.x() + 10, a.bottom() - h + 31) << small
                                << QPoint(a.x() + 10, a.bottom() - h + 31 - 30 - 40);
        // On the left and top the result does not depend on the overflow: 15 px or 5 px outside,
        // the window starts 20 px inside.
        QTest::newRow("left") << QPoint(a.x() - 15, a.y() + 10) << small << QPoint(a.x() + 20, a.y() + 10);
        QTest::newRow("top") << QPoint(a.x() + 10, a.y() - 5) << small << QPoint(a.x() + 10, a.y() + 20);
        // Only 5 px from the corner, less than the margin, and still not moved: margins count only
        // once an edge is crossed.
        QTest::newRow("inside") << QPoint(a.x() + 5, a.y() + 5) << small << QPoint(a.x() + 5, a.y() + 5);
        // The window's last pixel is the area's last pixel, an overflow of zero, which is not
        // corrected. An off-by-one in the edge test would show here.
        QTest::newRow("touching edges") << QPoint(a.right() - w + 1, a.bottom() - h + 1) << small
                                        << QPoint(a.right() - w + 1, a.bottom() - h + 1);
        // As tall or as wide as the work area and cascaded 20 px in: pulled
        // back by overflow and margin it would start above the top (left)
        // edge; its corner stays on the area instead.
        QTest::newRow("full height, cascaded") << QPoint(a.x() + 10, a.y() + 20) << QSize(w, a.height())
                                               << QPoint(a.x() + 10, a.y());
        // The overflow is 20 px, so moving back by 20 and a margin of 20 would start the window at
        // -20 from the left edge. It is held at the edge.
        QTest::newRow("full width, cascaded") << QPoint(a.x() + 20, a.y() + 10) << QSize(a.width(), h)
                                              << QPoint(a.x(), a.y() + 10);
        // No position can fit this height. The top edge wins and the 100 px too many hang out at
        // the bottom.
        QTest::newRow("taller than the area") << QPoint(a.x() + 10, a.y() + 5) << QSize(w, a.height() + 100)
                                              << QPoint(a.x() + 10, a.y());
    }
    void ensureOnScreen() {
        QFETCH(QPoint, offset);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        // A plain QWidget is enough, since ensureOnScreen is static and takes the window as an
        // argument.
        QWidget window;
        window.setGeometry(QRect(offset, size));
        ImprovedWidget::ensureOnScreen(&window);
        QCOMPARE(window.pos(), expected);
    }

    void restoredWindowBelowTheScreenComesBack() {
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // The stored bottom edge is at a.bottom() - 50 + 99, which is 49 px below the area.
        // Restoring moves the window up by 49 + 40, so it ends 40 px above the bottom:
        // restoreGeometry applies the same correction as ensureOnScreen.
        storeGeometry(QStringLiteral("Low"), QRect(a.x() + 10, a.bottom() - 50, 200, 100));
        ImprovedWidget window;
        window.setObjectName(QStringLiteral("Low"));
        QVERIFY(window.restoreGeometry());
        QCOMPARE(window.geometry().bottom(), a.bottom() - 40);
    }

    void newWindowIsCentredOverTheMainWindow() {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 600, 400);
        m_shell.window = &mainWindow;
        ImprovedWidget window;
        window.setObjectName(QStringLiteral("NothingStored"));
        // Odd sizes pin down the rounding: the expected offsets 100 and 50 are 201 / 2 and 101 / 2
        // in integer division.
        window.resize(201, 101);
        // False means that nothing was stored, yet the window has been moved: centring is a side
        // effect of the failed restore.
        QVERIFY(!window.restoreGeometry());
        const QRect f = mainWindow.frameGeometry();
        const QRect g = mainWindow.geometry();
        // Half the difference between frame and client area is taken off so that the window
        // decoration does not shift the centre. Without decoration the sum is 100 + 300 - 100 =
        // 300 across and 80 + 200 - 50 = 230 down.
        QCOMPARE(window.pos(), QPoint(f.x() + f.width() / 2 - (f.width() - g.width()) / 2 - 100,
                                      f.y() + f.height() / 2 - (f.height() - g.height()) / 2 - 50));
    }

    // init() has left the shell without a main window, so there is nothing to centre over and the
    // caller's position stands.
    void withoutMainWindowNothingMoves() {
        ImprovedWidget window;
        window.setObjectName(QStringLiteral("Alone"));
        window.move(33, 44);
        QVERIFY(!window.restoreGeometry());
        QCOMPARE(window.pos(), QPoint(33, 44));
    }

    // A main window is available here, so it is the parent alone that keeps the widget from being
    // centred.
    void childWindowIsNotMoved() {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 600, 400);
        m_shell.window = &mainWindow;
        QWidget parent;
        auto* child = new ImprovedWidget(&parent);
        child->setObjectName(QStringLiteral("Child"));
        child->move(7, 9);
        QVERIFY(!child->restoreGeometry());
        QCOMPARE(child->pos(), QPoint(7, 9));
    }

    // With the switch on, a stored geometry is neither applied nor replaced. The first half checks
    // reading, by result and size; the second shows, moves and destroys the window to check
    // writing.
    void noGeometryReadsAndWritesNothing() {
        storeGeometry(QStringLiteral("Switch"), QRect(5, 5, 300, 200));
        const QString before = storedGeometry(QStringLiteral("Switch"));
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 600, 400);
        m_shell.window = &mainWindow;
        m_shell.noGeometryFlag = true;
        {
            ImprovedWidget window;
            window.setObjectName(QStringLiteral("Switch"));
            window.resize(100, 100);
            QVERIFY(!window.restoreGeometry());
            QCOMPARE(window.size(), QSize(100, 100));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Makes the live geometry differ from the stored one, so that a write at any point up
            // to destruction would be noticed.
            window.move(222, 222);
        }
        QCOMPARE(storedGeometry(QStringLiteral("Switch")), before);
    }

    void trayCycleShowsOnlyFormerlyVisibleWindows() {
        QWidget mainWindow;
        // Has to be set before the two windows are built; a window built without a main window
        // does not follow the tray.
        m_shell.window = &mainWindow;
        ImprovedWidget visible;
        ImprovedWidget hidden;
        visible.show();
        QVERIFY(QTest::qWaitForWindowExposed(&visible));
        // The trip hides the visible window and must also remember that it did, since afterwards
        // both windows look alike.
        emit MainWindowTrayRelay::instance()->toTray();
        QVERIFY(!visible.isVisible());
        QVERIFY(!hidden.isVisible());
        emit MainWindowTrayRelay::instance()->fromTray();
        QVERIFY(visible.isVisible());
        QVERIFY(!hidden.isVisible());
        // A second return without a trip changes nothing.
        visible.hide();
        // The first return used up what the trip had remembered. If it were kept, this signal
        // would bring back a window that was hidden on purpose.
        emit MainWindowTrayRelay::instance()->fromTray();
        QVERIFY(!visible.isVisible());
    }

    // Whether a window follows the tray is settled when it is constructed. The main window appears
    // only afterwards here, so toTray leaves the early window alone.
    void windowBuiltBeforeTheMainWindowStaysOut() {
        ImprovedWidget early;
        early.show();
        QVERIFY(QTest::qWaitForWindowExposed(&early));
        QWidget mainWindow;
        m_shell.window = &mainWindow;
        emit MainWindowTrayRelay::instance()->toTray();
        QVERIFY(early.isVisible());
    }

    void closeShortcuts_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(QStringLiteral("Ctrl+W"));
    }
    void closeShortcuts() {
        QFETCH(QKeySequence, keys);
        ImprovedWidget window;
        new WindowCloseShortcut(&window);
        window.show();
        // Qt delivers shortcuts only in the active window, so the key may be sent only once
        // activation has been waited for.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keySequence(&window, keys);
        // Polls instead of checking once, because the close may need a turn of the event loop.
        QTRY_VERIFY(!window.isVisible());
    }

    // A window that closes on Escape with a filter field in it: while the
    // field holds text, Escape is the field's (it clears the text) and the
    // window stays; the next Escape, with nothing left to clear, closes it.
    void escapeInAFilledFieldClearsItFirst_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("search field") << int(EscLineEdit::SearchField);
        QTest::newRow("closable entry") << int(EscLineEdit::ClosableEntry);
        QTest::newRow("plain, cleared by its window") << int(EscLineEdit::Plain);
    }
    void escapeInAFilledFieldClearsItFirst() {
        QFETCH(int, type);
        ImprovedWidget window;
        new WindowCloseShortcut(&window);
        auto* field = new EscLineEdit(&window, type);
        // The plain type only emits escapePressed and keeps its text. A connected receiver is what
        // makes Escape the field's business; here that receiver clears the text.
        if (type == EscLineEdit::Plain) connect(field, &EscLineEdit::escapePressed, field, &QLineEdit::clear);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("abc"));
        QCOMPARE(field->text(), QStringLiteral("abc"));
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(window.isVisible());
        // Not compared with an empty string: a search field that has lost the focus holds its
        // placeholder text again.
        QVERIFY(field->text() != QStringLiteral("abc"));
        // The first Escape may have taken the focus from the field, and then no widget may have
        // it. The second key goes where a user's would, with the window as fallback.
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(focused, Qt::Key_Escape);
        QTRY_VERIFY(!window.isVisible());
    }

    // A field whose Escape nobody answers leaves Escape to the window.
    void escapeInAnUnansweredFieldClosesTheWindow() {
        // The same set-up as the plain row above, but with nothing connected to escapePressed. One
        // Escape then closes the window even though the field still holds text.
        ImprovedWidget window;
        new WindowCloseShortcut(&window);
        auto* field = new EscLineEdit(&window, EscLineEdit::Plain);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("abc"));
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!window.isVisible());
    }

    // A new window centred over a main window near the screen's edge is
    // moved back until its frame is on the screen.
    void centredWindowStaysOnTheScreen_data() {
        QTest::addColumn<QPoint>("mainAt");  // from the work area's top left
        QTest::addColumn<QPoint>("expected");  // the window's top left, from the same
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        // These sizes repeat the ones set in centredWindowStaysOnTheScreen; change both together.
        const int mainW = 300, mainH = 200, w = 400, h = 150;
        // Centred, the window would start at 0 + 150 - 200 = -50. It is moved flush to the edge,
        // without the 20 px margin that ensureOnScreen leaves. Down the screen it stays centred at
        // 100 + 100 - 75 = 125.
        QTest::newRow("left edge") << QPoint(0, 100) << QPoint(0, 100 + mainH / 2 - h / 2);
        // Centred it would start 350 px before the right edge and, being 400 wide, run 50 px past
        // it.
        QTest::newRow("right edge") << QPoint(a.width() - mainW, 100)
                                    << QPoint(a.width() - w, 100 + mainH / 2 - h / 2);
        // The main window itself hangs 80 px below the area. The centred window would start 95 px
        // above the bottom and overflow by 55, so only its vertical position changes.
        QTest::newRow("bottom edge") << QPoint(200, a.height() - 120)
                                     << QPoint(200 + mainW / 2 - w / 2, a.height() - h);
        QTest::newRow("inside") << QPoint(200, 150) << QPoint(200 + mainW / 2 - w / 2, 150 + mainH / 2 - h / 2);
    }
    void centredWindowStaysOnTheScreen() {
        QFETCH(QPoint, mainAt);
        QFETCH(QPoint, expected);
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget mainWindow;
        mainWindow.setGeometry(QRect(a.topLeft() + mainAt, QSize(300, 200)));
        // Without a window manager the frame is the window itself.
        QCOMPARE(mainWindow.frameGeometry(), mainWindow.geometry());
        m_shell.window = &mainWindow;
        ImprovedWidget window;
        // Every row uses this name and expects nothing stored. That holds because the window is
        // never shown and so never writes its geometry.
        window.setObjectName(QStringLiteral("NothingStoredWide"));
        window.resize(400, 150);
        QVERIFY(!window.restoreGeometry());
        QCOMPARE(window.pos(), a.topLeft() + expected);
        QVERIFY(a.contains(window.geometry()));
    }

    // A window whose layout needs more room than its form gives grows when
    // it is shown. Placed at the form's size beside a main window at the
    // screen's right edge, it ran past that edge; placed at the size it is
    // shown with, its frame is on the screen, stored geometry or none.
    void windowIsPlacedAtTheSizeItIsShownWith_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("centred, nothing stored") << false;
        QTest::newRow("stored geometry") << true;
    }
    void windowIsPlacedAtTheSizeItIsShownWith() {
        QFETCH(bool, stored);
        const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget mainWindow;
        mainWindow.setGeometry(QRect(a.right() + 1 - 300, a.top() + 100, 300, 200));
        m_shell.window = &mainWindow;
        // One name per row, so that the geometry a shown window leaves behind cannot turn up in
        // the other row.
        const QString name = stored ? QStringLiteral("GrowsWhenShownStored") : QStringLiteral("GrowsWhenShown");
        // At the form's size the stored place lies on the screen.
        if (stored) storeGeometry(name, QRect(a.right() + 1 - 320, a.top() + 100, 300, 150));
        ImprovedWidget window;
        window.setObjectName(name);
        auto* layout = new QHBoxLayout(&window);
        auto* wide = new QWidget;
        // The layout asks for at least 500 px while the form is resized to 300. The stored place
        // ends 20 px inside the right edge at 300 wide, but would run 180 px past it at 500.
        wide->setMinimumSize(500, 100);
        layout->addWidget(wide);
        window.resize(300, 150);
        QCOMPARE(window.restoreGeometry(), stored);
        // Checked once before the show and again after it, since the growth may come at either
        // moment.
        QVERIFY(a.contains(window.frameGeometry()));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Makes sure the window really grew; otherwise the check below would pass without testing
        // anything.
        QVERIFY(window.width() >= 500);
        const QRect shown = window.frameGeometry();
        QVERIFY2(a.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                   .arg(shown.x()).arg(shown.y()).arg(shown.width())
                                                   .arg(shown.height()).arg(a.width()).arg(a.height())));
    }

    // A window its opener moved after it was placed keeps that place.
    void windowMovedBeforeItsShowKeepsItsPlace() {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 600, 400);
        m_shell.window = &mainWindow;
        ImprovedWidget window;
        window.setObjectName(QStringLiteral("MovedByItsOpener"));
        window.resize(200, 100);
        QVERIFY(!window.restoreGeometry());
        // Restoring has centred the window at 300,230. If showing it placed it again without
        // noticing this move, it would jump back there.
        window.move(10, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.pos(), QPoint(10, 20));
    }

    void findKeyFocusesTheSearchField() {
        ImprovedWidget window;
        auto* other = new QLineEdit(&window);
        auto* search = new QLineEdit(&window);
        // There is no layout, so the second field is moved down to keep the two from lying on top
        // of each other.
        search->move(0, 40);
        new FocusShortcut(search);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts with the focus on the other field, so that finding it on the search field can
        // only be the shortcut's work.
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Sent to the window and not to the field, using the platform's standard key for Find.
        QTest::keySequence(&window, QKeySequence::Find);
        QTRY_VERIFY(search->hasFocus());
    }
};

// The test class with Q_OBJECT is defined in this source file, so its moc output has to be
// included after it.
QTEST_MAIN(TestImprovedWidget)
#include "tst_improvedwidget.moc"
