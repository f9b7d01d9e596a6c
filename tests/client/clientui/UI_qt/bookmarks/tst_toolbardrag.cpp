// Reordering the toolbar customization's selected list by a real drag on a
// private X server: the drop runs the view's own internal move, the source
// row goes when the drag ends, and only after that does the real main
// window's toolbar follow, once and without a doubled entry.

#include <QAction>
#include <QDrag>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>

#include "customizetoolbar.h"
#include "customizetreeview.h"
#include "dialogtestsupport.h"
#include "toolbartestsupport.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedtoolbar.h"

namespace {
const QString kGroup = QStringLiteral("CustomizedToolbar");

}  // namespace

class ToolbarDragTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragReorders_data();
    void dragReorders();

private:
    QStringList toolbarHead(int count) const {
        QStringList names;
        const QList<QAction*> actions = m_window->toolBar()->actions();
        for (int i = 0; i < count && i < actions.size(); ++i) names << toolbarEntryName(actions.at(i));
        return names;
    }
    QStringList storedIds() const {
        return SettingsDatabase::instance()
            ->getValue(kGroup, QStringLiteral("Selected"))
            .toString()
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Presses on one row, drags and releases on another, the way a hand
    // does: the moves and the release arrive while the drag's own loop runs.
    bool drag(CustomizeTreeView* list, int fromRow, int toRow, bool belowTarget);

    TablePrompts m_prompts;
    QTemporaryDir m_config;
    std::unique_ptr<MainWindow> m_window;
    QPointer<CustomizeToolbar> m_customize;
};

void ToolbarDragTest::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    DialogPrompts::setCurrent(&m_prompts);
}

void ToolbarDragTest::init() {
    SettingsDatabase::instance()->remove(kGroup, QStringLiteral("Selected"));
    useStoredToolbarLayout();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    CustomizeToolbar::showCustomizeToolbar(m_window.get());
    m_customize = CustomizeToolbar::instance();
    QVERIFY(m_customize);
    QVERIFY(QTest::qWaitForWindowExposed(m_customize.data()));
}

void ToolbarDragTest::cleanup() {
    delete m_customize.data();
    m_window.reset();
    CustomizeToolbar::setServerViewTableSource({});
    MainWindowSeams::current() = MainWindowSeams();
}

bool ToolbarDragTest::drag(CustomizeTreeView* list, int fromRow, int toRow, bool belowTarget) {
    QWidget* viewport = list->viewport();
    QWindow* window = m_customize->windowHandle();
    QStandardItemModel* model = m_customize->selectedModel();
    const auto inWindow = [&](const QPoint& p) { return viewport->mapTo(m_customize.data(), p); };
    const QRect source = list->visualRect(model->index(fromRow, 0));
    const QRect target = list->visualRect(model->index(toRow, 0));
    const QPoint start = inWindow(source.center());
    const QPoint drop = inWindow(QPoint(target.center().x(), target.center().y() + (belowTarget ? 3 : -3)));

    bool dragRan = false;
    // Runs inside the drag's loop once the view has started its drag; a
    // release that never arrives is ended by Escape so a failure shows as a
    // wrong result, not a hang.
    QTimer hand;
    connect(&hand, &QTimer::timeout, this, [&] {
        if (dragRan || list->findChild<QDrag*>() == nullptr) return;
        dragRan = true;
        QTest::mouseMove(window, drop - QPoint(0, 1));
        QTest::mouseMove(window, drop);
        QTest::mouseRelease(window, Qt::LeftButton, {}, drop);
    });
    hand.start(20);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, this, [&] { QTest::keyClick(window, Qt::Key_Escape); });
    watchdog.start(20000);

    QTest::mousePress(window, Qt::LeftButton, {}, start);
    const int step = QApplication::startDragDistance() + 4;
    QTest::mouseMove(window, start + QPoint(0, 1));
    QTest::mouseMove(window, start + QPoint(0, step));  // starts the drag and returns when it ended
    QTest::mouseMove(window, start + QPoint(0, step + 1));
    watchdog.stop();
    return dragRan;
}

void ToolbarDragTest::dragReorders_data() {
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<bool>("below");
    QTest::addColumn<QStringList>("head");

    const QString away = QStringLiteral("AwayButton");
    const QString activate = QStringLiteral("&Activate Microphone");
    const QString mute = QStringLiteral("Mute M&icrophone");
    const QString speakers = QStringLiteral("SpeakerMuteButton");
    QTest::newRow("first entry down, below the third") << 0 << 2 << true << QStringList{activate, mute, away, speakers};
    QTest::newRow("fourth entry up, above the first") << 3 << 0 << false << QStringList{speakers, away, activate, mute};
    QTest::newRow("second entry onto the lower half of the first") << 1 << 0 << true
                                                                   << QStringList{away, activate, mute, speakers};
}

void ToolbarDragTest::dragReorders() {
    QFETCH(int, fromRow);
    QFETCH(int, toRow);
    QFETCH(bool, below);
    QFETCH(QStringList, head);

    auto* list = m_customize->findChild<CustomizeTreeView*>(QStringLiteral("selectedActionsTreeView"));
    QVERIFY(list);
    QStandardItemModel* model = m_customize->selectedModel();
    const int rows = model->rowCount();
    QVERIFY(rows >= 4);
    QCOMPARE(toolbarHead(4), (QStringList{QStringLiteral("AwayButton"), QStringLiteral("&Activate Microphone"),
                                          QStringLiteral("Mute M&icrophone"), QStringLiteral("SpeakerMuteButton")}));
    const int toolbarSize = m_window->toolBar()->actions().size();
    QSignalSpy dropped(list, &CustomizeTreeView::itemDropped);

    QVERIFY(drag(list, fromRow, toRow, below));

    // The drag has ended and taken its source row; the toolbar is rebuilt
    // from the finished list once the view reports the drop.
    QCOMPARE(model->rowCount(), rows);
    QTRY_COMPARE_WITH_TIMEOUT(dropped.size(), 1, 10000);
    QCOMPARE(toolbarHead(4), head);
    QCOMPARE(m_window->toolBar()->actions().size(), toolbarSize);
    const QStringList ids = storedIds();
    QCOMPARE(ids.size(), rows);
    for (int row = 0; row < rows; ++row)
        QCOMPARE(ids.at(row), QString::number(model->item(row)->data(Qt::UserRole + 1).toUInt()));
    // Nothing else is reported later.
    QTest::qWait(300);
    QCOMPARE(dropped.size(), 1);
}

QTEST_MAIN(ToolbarDragTest)
#include "tst_toolbardrag.moc"
