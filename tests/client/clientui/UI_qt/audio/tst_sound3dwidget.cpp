// The 3D sound editor on a real server view logged in to the loopback
// server: its items, its view and what each edit hands to the library.
// Every position the library is given is seen with its answer; the
// layouts are stored in the test's own settings file.
#include <QComboBox>
#include <QDir>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QStyleOptionGroupBox>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/customgraphicsitem.h"
#include "audio/notificationids.h"
#include "audio/notifications.h"
#include "audio/sound3Dwidget.h"
#include "audio/sound3dgraphicsview.h"
#include "audio/sound3dmanager.h"
#include "audiotestsupport.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "foundation/uilog.h"
#include "liveviewfixture.h"
#include "shell/seams/serverviewmanager.h"
#include "tree/treemodel.h"
#include "widgets/improvedwidget.h"
#include "widgets/mainwindowtrayrelay.h"
#include "widgets/widgetseams.h"

namespace {

// Clients of the own channel besides the own one.
constexpr anyID kCarol = 21, kDave = 22, kErin = 23;
// Joins only the wide channel group test, and leaves again.
constexpr anyID kWideGroup = 24;

struct Sent {
    anyID client;
    Vector3D pos;
};

// The server's groups as the permission manager lists them: server groups
// 1 to 40 of type 1 and 41 of type 0 (a template), channel groups 5 and 8.
class GroupsManager : public SvPermissionsManager {
public:
    using SvPermissionsManager::SvPermissionsManager;
    QList<SvGroup> getServerGroups() const override {
        QList<SvGroup> out;
        for (uint64 id = 41; id >= 1; --id) {
            SvGroup g;
            g.id = id;
            g.type = id == 41 ? 0 : 1;
            g.name = id == 3 ? QStringLiteral("Admins &amp; Co") : QStringLiteral("Group %1").arg(id);
            out.append(g);
        }
        return out;
    }
    QList<SvGroup> getChannelGroups() const override {
        QList<SvGroup> out;
        for (uint64 id : {8, 5}) {
            SvGroup g;
            g.id = id;
            g.type = 1;
            g.name = QStringLiteral("Channel %1").arg(id);
            out.append(g);
        }
        return out;
    }
};
class GroupsPermissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64, QObject* parent) override { return new GroupsManager(parent); }
};

// Which main window the test sound finds.
enum TestSoundWindow { NoWindow, WindowWithoutTabs, TabsWithoutView, ProgramWindow };

class ShellDouble : public ShellSeam {
public:
    QWidget* window = nullptr;
    bool noGeometryFlag = false;
    QWidget* mainWindow() const override { return window; }
    bool noGeometry() const override { return noGeometryFlag; }
};

class AnsweringPrompts : public PromptSeam {
public:
    mutable int asked = 0;
    int answer = NoButton;
    mutable int lastIcon = -1;
    int askButtons(QWidget*, const Message& message, int, int, bool) const override {
        ++asked;
        lastIcon = message.icon;
        return answer;
    }
};

void clearStore()
{
    for (auto& channels : Sound3DManager::positions())
        for (auto& list : channels) qDeleteAll(list);
    Sound3DManager::positions().clear();
}

// One tick of an item's movement timer, as the event loop would deliver it.
void tick(CustomGraphicsItem* item)
{
    QTimerEvent event(item->m_timer.timerId());
    QCoreApplication::sendEvent(item, &event);
}

QImage render(QGraphicsView* view)
{
    QImage image(view->viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->render(&painter);
    return image;
}

}  // namespace

class TstSound3DWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void itemClamp_data();
    void itemClamp();
    void leavingTheSceneWhileMovingAndBack();
    void orbitTicks_data();
    void orbitTicks();
    void angleToCenter_data();
    void angleToCenter();
    void labelRingsGiveUpOnce();
    void labelOverItsOwnIconCounts();
    void viewPoints();
    void testSoundHandleResumed();
    void testSoundNeedsWindowAndTab_data();
    void testSoundNeedsWindowAndTab();
    void closeQuestion_data();
    void closeQuestion();
    void applyStoresOnlyItsServer_data();
    void applyStoresOnlyItsServer();
    void withoutMainWindow();
    void applyEntryPositionModes_data();
    void applyEntryPositionModes();
    void allAroundMe();
    void centerAll_data();
    void centerAll();
    void rotationScope();
    void testUserNumbering();
    void windowControls();
    void enableBoxFollowsItsClick();
    void listsAndTips();
    void opensWholeOnTheScreen();
    void placedAndShownLikeTheOtherWindows();
    void resizeKeepsFractions();
    void testModeKeepsTheSceneFitted();
    void deletingEntries();
    void knownEntries();
    void knownEntriesAndTestUsersTouchNoClientEntry();
    void clientEntryNamedAfterAGroupKeepsItsOwnItem();
    void groupMenus();
    void noRangeNoPosition();
    void changedChannelUsesOwnView();
    void wideChannelGroupID_data();
    void wideChannelGroupID();
    void screenshot();
    void draggedRightIsHeardOnTheRight();
    void itemMenuOutlivedByTheEditor();
    // Last: it takes the fixture's view away.
    void editorClosesWithItsView();

private:
    Sound3DWidget* openEditor();
    std::set<anyID> sentClients() const {
        std::set<anyID> out;
        for (const Sent& s : m_sent) out.insert(s.client);
        return out;
    }
    CustomGraphicsItem* itemNamed(Sound3DWidget* w, const QString& name) const {
        for (CustomGraphicsItem* i : w->items())
            if (i->m_name == name) return i;
        return nullptr;
    }

    QTemporaryDir m_config;
    QTemporaryDir m_sounds;
    std::unique_ptr<liveview::LiveView> m_live;
    AnsweringPrompts m_prompts;
    QList<Sent> m_sent;
    QPointer<Sound3DWidget> m_editor;
    QString m_serverUid;
    // The program's main window, as the editor asks the shell for it.
    QWidget m_mainWindow;
    ShellDouble m_shell;
};

void TstSound3DWidget::initTestCase()
{
    SettingsDatabase::destroy();
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
    m_shell.window = &m_mainWindow;
    widgetseams::setShell(&m_shell);
    liveview::Process::get();
    m_live = std::make_unique<liveview::LiveView>();
    m_live->config.otherClients.push_back({kCarol, liveview::kDefault, "Carol"});
    m_live->config.otherClients.push_back({kDave, liveview::kDefault, "Dave"});
    m_live->config.otherClients.push_back({kErin, liveview::kDefault, "Erin"});
    ServerViewSeams::current().permissions = std::make_shared<GroupsPermissions>();
    QVERIFY(m_live->connect());
    // The program's main window shows the connection in its server tabs.
    auto* tabs = new StandInServerViewManager(&m_mainWindow);
    tabs->addTab(m_live->view, QStringLiteral("Live"));
    QCOMPARE(vmxclient_openPlaybackDevice(m_live->handler(), "file", "play;pace=fast"), 0u);
    m_serverUid = Sound3DManager::serverUniqueIdentifier(m_live->handler());
    QVERIFY(!m_serverUid.isEmpty());

    // A pack whose 3D test sound is a tone of its own.
    const QString folder = m_sounds.path() + QStringLiteral("/");
    QVERIFY(audiotest::writeFile(folder + QStringLiteral("pack/settings.ini"),
                                 "[info]\nname=Pack\n[soundfiles]\nSPECIAL_3D_TEST=play(\"t3d.wav\")\n"));
    QVERIFY(audiotest::writeFile(folder + QStringLiteral("pack/t3d.wav"), audiotest::toneWav(300)));
    Notifications::Options options;
    options.soundFolder = folder;
    options.makeSpeech = [](unsigned int*) { return nullptr; };
    Notifications::createInstance(std::move(options));
    Notifications::existingInstance()->loadSoundPack(QStringLiteral("pack"));

    foundationseams::setPrompts(&m_prompts);
    const uint64 h = m_live->handler();
    Sound3DManager::setTabs([h] { return h; }, [h] { return QList<uint64>{h}; });
    Sound3DManager::setSentObserver([this](uint64, anyID c, const Vector3D& p, unsigned) { m_sent.append({c, p}); });
}

void TstSound3DWidget::cleanupTestCase()
{
    Sound3DManager::setSentObserver({});
    Sound3DManager::setTabs({}, {});
    foundationseams::setPrompts(nullptr);
    delete m_editor.data();
    Notifications::destroyInstance();
    m_live.reset();
    Sound3DManager::destroyInstance();
    clearStore();
    widgetseams::setShell(nullptr);
}

void TstSound3DWidget::init()
{
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("Application"), QStringLiteral("3DSoundEnabled"), true);
    emit db->configUpdated();
    for (const QString& key : db->getKeys(QStringLiteral("Positions3D"))) db->remove(QStringLiteral("Positions3D"), key);
    clearStore();
    m_prompts.asked = 0;
    m_prompts.answer = PromptSeam::NoButton;
    m_sent.clear();
}

void TstSound3DWidget::cleanup()
{
    if (m_editor) {
        Sound3DManager::instance()->m_quitting = true;
        m_editor->close();
        Sound3DManager::instance()->m_quitting = false;
        QTRY_VERIFY(m_editor.isNull());
    }
}

// As the channel menu opens it: the own channel with its clients.
Sound3DWidget* TstSound3DWidget::openEditor()
{
    auto* w = new Sound3DWidget(m_live->handler(), QStringLiteral("Default Channel"));
    m_editor = w;
    w->setChannelID(liveview::kDefault);
    w->resize(700, 600);
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return nullptr;
    w->addClient(0, 0, m_live->ownId(), true, QString(), QString());
    for (anyID c : {kCarol, kDave, kErin}) w->addClient(0, 0, c, false, QString(), QString());
    return w;
}

void TstSound3DWidget::itemClamp_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("placing");
    QTest::addColumn<QPointF>("expected");
    QTest::addColumn<float>("percentX");
    QTest::addColumn<float>("percentY");
    // Scene 420 x 320: the top-left corner ranges over 400 x 300.
    QTest::newRow("inside, placing") << QPointF(100, 75) << true << QPointF(100, 75) << 25.0f << 25.0f;
    QTest::newRow("past the right and bottom") << QPointF(999, 999) << true << QPointF(400, 300) << 100.0f << 100.0f;
    QTest::newRow("past the left and top") << QPointF(-50, -1) << true << QPointF(0, 0) << 0.0f << 0.0f;
    QTest::newRow("not placing keeps the percentages") << QPointF(200, 150) << false << QPointF(200, 150) << 1.0f
                                                       << 1.0f;
}

void TstSound3DWidget::itemClamp()
{
    QFETCH(QPointF, to);
    QFETCH(bool, placing);
    QFETCH(QPointF, expected);
    QFETCH(float, percentX);
    QFETCH(float, percentY);
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    w.m_pGraphicsView->scene()->setSceneRect(0, 0, 420, 320);
    auto* item = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), QStringLiteral("T"), &w, false);
    w.m_pGraphicsView->scene()->addItem(item);
    item->m_placing = placing;
    item->setPos(to);
    QCOMPARE(item->pos(), expected);
    QCOMPARE(item->m_percentX, percentX);
    QCOMPARE(item->m_percentY, percentY);
}

void TstSound3DWidget::leavingTheSceneWhileMovingAndBack()
{
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    w.m_pGraphicsView->scene()->setSceneRect(0, 0, 420, 320);
    w.m_myPosition = QPoint(0, 0);
    auto* item = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), QStringLiteral("T"), &w, false);
    w.m_pGraphicsView->scene()->addItem(item);
    item->setPos(390, 150);
    item->setBoundaries(false);
    item->moveTo(0, 100, false, CustomGraphicsItem::AroundStart);
    QVERIFY(item->isMoving());
    tick(item);
    QVERIFY2(item->pos().x() > 400, "with the borders off the item leaves the scene");
    item->stopMoving();
    QVERIFY(item->m_keepInside);
    item->setPos(999, 150);
    QCOMPARE(item->pos().x(), 400.0);
}

void TstSound3DWidget::orbitTicks_data()
{
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("centre");
    QTest::newRow("radius 0 stays on its start") << 0 << 0 << int(CustomGraphicsItem::AroundStart);
    QTest::newRow("clockwise around the scene centre") << 0 << 50 << int(CustomGraphicsItem::AroundSceneCenter);
    QTest::newRow("counterclockwise around me") << 1 << 40 << int(CustomGraphicsItem::AroundMe);
}

void TstSound3DWidget::orbitTicks()
{
    QFETCH(int, direction);
    QFETCH(int, radius);
    QFETCH(int, centre);
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    w.m_pGraphicsView->scene()->setSceneRect(0, 0, 420, 320);
    w.m_myPosition = QPoint(120, 90);
    auto* item = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), QStringLiteral("T"), &w, false);
    w.m_pGraphicsView->scene()->addItem(item);
    item->setPos(200, 100);
    QSignalSpy moved(item, &CustomGraphicsItem::signalPosUpdate);
    QSignalSpy changed(item, &CustomGraphicsItem::signalPropertyHasChanged);
    item->moveTo(direction, radius, false, centre);
    QCOMPARE(changed.count(), 1);
    const float start = item->m_angle;
    QCOMPARE(start, item->angleToCenter());
    const QPointF middle = centre == CustomGraphicsItem::AroundStart ? QPointF(200, 100)
                           : centre == CustomGraphicsItem::AroundMe  ? QPointF(120, 90)
                                                                     : QPointF(420 / 2 - 10, 320 / 2 - 10);
    moved.clear();
    for (int n = 1; n <= 3; ++n) {
        tick(item);
        const float angle = start + (direction == 0 ? 0.5f : -0.5f) * n;
        QCOMPARE(item->m_angle, angle);
        const float theta = angle * 3.1415927f / 180.0f;
        const QPointF expected = middle + QPointF(std::cos(theta) * radius, std::sin(theta) * radius);
        QVERIFY2(std::abs(item->pos().x() - expected.x()) < 1e-3 && std::abs(item->pos().y() - expected.y()) < 1e-3,
                 qPrintable(QStringLiteral("tick %1 at %2,%3").arg(n).arg(item->pos().x()).arg(item->pos().y())));
    }
    // Radius 0 does not move the item, yet every tick reports its position;
    // a moving item reports through its own change and once more.
    QCOMPARE(moved.count(), radius == 0 ? 3 : 6);
    const int timerId = item->m_timer.timerId();
    item->stopMoving();
    QVERIFY(!item->isMoving());
    QCOMPARE(changed.count(), 2);
    const int before = int(moved.count());
    // A late tick of the stopped timer moves nothing.
    QTimerEvent late(timerId);
    QCoreApplication::sendEvent(item, &late);
    QCOMPARE(int(moved.count()), before);
}

void TstSound3DWidget::angleToCenter_data()
{
    QTest::addColumn<QPointF>("item");
    QTest::addColumn<float>("angle");
    // The own position is (200, 150).
    QTest::newRow("on the own position") << QPointF(200, 150) << 1.0f;
    QTest::newRow("straight above") << QPointF(200, 50) << 0.0f;
    QTest::newRow("straight below") << QPointF(200, 250) << 0.0f;
    QTest::newRow("left: own point to the right") << QPointF(100, 150) << -90.0f;
    QTest::newRow("right: own point to the left") << QPointF(300, 150) << 90.0f;
    QTest::newRow("above left") << QPointF(100, 50) << 225.0f;
    QTest::newRow("below right") << QPointF(300, 250) << 45.0f;
}

void TstSound3DWidget::angleToCenter()
{
    QFETCH(QPointF, item);
    QFETCH(float, angle);
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    w.m_pGraphicsView->scene()->setSceneRect(0, 0, 420, 320);
    w.m_myPosition = QPoint(200, 150);
    auto* i = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), QStringLiteral("T"), &w, false);
    w.m_pGraphicsView->scene()->addItem(i);
    i->setPos(item);
    QCOMPARE(i->angleToCenter(), angle);
}

void TstSound3DWidget::labelRingsGiveUpOnce()
{
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    QGraphicsScene* scene = w.m_pGraphicsView->scene();
    scene->setSceneRect(0, 0, 420, 320);
    QVERIFY(w.isOptionChecked());
    // Wide labels that stay where they are cover every place the label
    // under test can try, out to its last ring.
    const QString wide(40, QLatin1Char('W'));
    for (int y = 0; y <= 300; y += 20) {
        for (int x = 0; x <= 400; x += 100) {
            auto* blocker = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), wide, &w, false);
            scene->addItem(blocker);
            blocker->setPos(x, y);
            blocker->m_label->setSolveCollisions(false);
            blocker->m_label->setPos(-blocker->m_label->textWidth() / 2, 0);
        }
    }
    auto* a = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), QStringLiteral("Lost"), &w, false);
    scene->addItem(a);
    a->setPos(210, 150);
    QVERIFY(a->m_label->m_autoPlace);
    QSignalSpy gaveUp(a->m_label, &CustomGraphicsTextItem::signalUnsolvedCollisions);
    QImage image(420, 320, QImage::Format_ARGB32);
    QList<int> rings;
    for (int n = 0; n < 200 && gaveUp.isEmpty(); ++n) {
        QPainter painter(&image);
        scene->render(&painter);
        rings.append(a->m_label->m_ring);
    }
    QCOMPARE(gaveUp.count(), 1);
    QVERIFY(!a->m_label->m_autoPlace);
    QCOMPARE(a->m_label->m_ring, CustomGraphicsTextItem::kMaxRing);
    // The label stepped outwards ring by ring before it gave up.
    QVERIFY(std::is_sorted(rings.begin(), rings.end()));
    QVERIFY(rings.size() > 1);
    // Further paints emit nothing more; the editor gave up on the option.
    for (int n = 0; n < 5; ++n) {
        QPainter painter(&image);
        scene->render(&painter);
    }
    QCOMPARE(gaveUp.count(), 1);
    QCOMPARE(w.collisionCheckBox->checkState(), Qt::Unchecked);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("MsgDialog")) top->close();
}

void TstSound3DWidget::labelOverItsOwnIconCounts()
{
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    QGraphicsScene* scene = w.m_pGraphicsView->scene();
    scene->setSceneRect(0, 0, 420, 320);
    auto* a = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, anyID(0), QStringLiteral("Alone"), &w, false);
    scene->addItem(a);
    a->setPos(200, 150);
    CustomGraphicsTextItem* label = a->m_label;
    label->setSolveCollisions(false);
    QImage image(420, 320, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        scene->render(&painter);
    }
    // Below its icon the label touches nothing.
    QCOMPARE(label->m_collisionCount, 0);
    QVERIFY(!label->labelsCollide());
    // Laid over its own icon, the icon is one of the items it overlaps.
    label->setPos(0, 0);
    {
        QPainter painter(&image);
        scene->render(&painter);
    }
    QCOMPARE(label->m_collisionCount, 1);
    QVERIFY(label->labelsCollide());
}

void TstSound3DWidget::viewPoints()
{
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    Sound3DGraphicsView* view = w.m_pGraphicsView;
    view->resize(440, 340);
    view->scene()->setSceneRect(0, 0, 420, 320);
    const float hw = 200, hh = 150;
    const auto expectedAt = [&](Vector3D p) {
        return view->mapFromScene(QPointF(hw * p.x / 10 + hw, hh - hh * p.z / 10)) + QPoint(10, 10);
    };
    const auto add = [&](CustomGraphicsItem* item, Vector3D pos) {
        item->m_pos = pos;
        view->scene()->addItem(item);
        return item;
    };
    const uint64 h = m_live->handler();
    add(new CustomGraphicsItem(h, 0, 0, 20, 20, true, uint64(6), QStringLiteral("g6"), &w), {5, 1, 5});
    add(new CustomGraphicsItem(h, 0, 0, 20, 20, true, uint64(9), QStringLiteral("g9"), &w), {-5, 1, 5});
    add(new CustomGraphicsItem(h, 0, 0, 20, 20, false, uint64(5), QStringLiteral("c5"), &w), {0, 1, -5});
    CustomGraphicsItem* plain =
        add(new CustomGraphicsItem(h, 0, 0, 20, 20, kCarol, QStringLiteral("Carol"), &w, false), {8, 1, -8});
    QVERIFY(view->ownPoint().isNull());
    QVERIFY(view->commanderPoint().isNull());
    // The first of the listed groups that has an item decides.
    QCOMPARE(view->serverGroupPoint({7, 9, 6}), expectedAt({-5, 1, 5}));
    QCOMPARE(view->serverGroupPoint({6}), expectedAt({5, 1, 5}));
    QVERIFY(view->serverGroupPoint({5}).isNull());
    QCOMPARE(view->channelGroupPoint(5), expectedAt({0, 1, -5}));
    QVERIFY(view->channelGroupPoint(6).isNull());
    add(new CustomGraphicsItem(h, 0, 0, 20, 20, anyID(1), QStringLiteral("Me"), &w, true), {-2, 1, 3});
    add(new CustomGraphicsItem(h, 0, 0, 20, 20, true, QStringLiteral("Commander"), &w), {2, 1, 2});
    QCOMPARE(view->ownPoint(), expectedAt({-2, 1, 3}));
    QCOMPARE(view->commanderPoint(), expectedAt({2, 1, 2}));

    // A selected plain client without groups: its line starts at the own point.
    plain->setPos(300, 250);
    plain->setSelected(true);
    const QImage image = view->viewport()->grab().toImage();
    const QPointF from = view->ownPoint();
    const QPointF to = view->mapFromScene(plain->pos() + QPointF(10, 10));
    int onLine = 0;
    for (double t : {0.3, 0.4, 0.5, 0.6}) {
        const QPoint p = (from + (to - from) * t).toPoint();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = image.pixelColor(p + QPoint(dx, dy));
                if (c.saturation() < 30 && c.value() < 200) {
                    ++onLine;
                    dx = dy = 2;
                }
            }
    }
    QCOMPARE(onLine, 4);
}

void TstSound3DWidget::testSoundHandleResumed()
{
    m_live->view->setSoundPackName(QStringLiteral("pack"));
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    carol->setSilent(false);
    // Every new client starts in the middle; Carol is moved clear of them.
    carol->setPos(30, 30);
    QGraphicsView* view = w->m_pGraphicsView;
    const QPoint at = view->mapFromScene(carol->scenePos() + QPointF(8, 8));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(carol->m_pressed);
    const uint64 handle = carol->m_waveHandle;
    QVERIFY2(handle != 0, "pressing a sounding item plays the test sound");
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(!carol->m_pressed);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(carol->m_waveHandle, handle);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    // A silent item plays nothing.
    CustomGraphicsItem* dave = itemNamed(w, QStringLiteral("Dave"));
    QVERIFY(dave && dave->m_silent);
    dave->playTestSound(true);
    QCOMPARE(dave->m_waveHandle, 0u);
    m_live->view->setSoundPackName(QString());
}

// The test sound is named by the pack of the item's connection, found in
// the main window's server tabs: without the main window, without its server
// tabs or without a tab of that connection among them, nothing plays and the
// item logs the broken invariant. An editor that found its tab elsewhere
// does not stand in for the main window's tabs.
void TstSound3DWidget::testSoundNeedsWindowAndTab_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("ownHandler");
    QTest::addColumn<QString>("expression");
    QTest::newRow("no main window") << int(NoWindow) << true << QStringLiteral("mainWindow");
    QTest::newRow("main window without server tabs") << int(WindowWithoutTabs) << true
                                                     << QStringLiteral("serverViewManager");
    QTest::newRow("server tabs without the connection's tab") << int(TabsWithoutView) << true
                                                              << QStringLiteral("serverView");
    QTest::newRow("no tab of the item's connection") << int(ProgramWindow) << false << QStringLiteral("serverView");
    QTest::newRow("all there: the pack's test sound plays") << int(ProgramWindow) << true << QString();
}

void TstSound3DWidget::testSoundNeedsWindowAndTab()
{
    QFETCH(int, window);
    QFETCH(bool, ownHandler);
    QFETCH(QString, expression);
    m_live->view->setSoundPackName(QStringLiteral("pack"));
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines.append(text); });
    ShellDouble shell;
    QWidget otherWindow;
    shell.window = &otherWindow;
    const auto restore = qScopeGuard([this] {
        widgetseams::setShell(&m_shell);
        uilog::setObserverForTesting({});
        m_live->view->setSoundPackName(QString());
    });
    // The editor is built while the program's window is there: it has
    // found the connection's tab for itself.
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    w.resize(400, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.serverView() == m_live->view);
    auto* item = new CustomGraphicsItem(ownHandler ? m_live->handler() : m_live->handler() + 1000, 0, 0, 20, 20,
                                        kCarol, QStringLiteral("Carol"), &w, false);
    w.m_pGraphicsView->scene()->addItem(item);

    if (window == TabsWithoutView) new StandInServerViewManager(&otherWindow);
    if (window == NoWindow) widgetseams::setShell(nullptr);
    if (window == WindowWithoutTabs || window == TabsWithoutView) widgetseams::setShell(&shell);

    lines.clear();
    item->playTestSound(false);
    const QString path = QStringLiteral("client/clientui/UI_qt/tools/customgraphicsitem");
    const bool asserted = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
        return l.startsWith(QStringLiteral("Assertion \"")) && l.contains(QStringLiteral(" failed at ") + path);
    });
    if (expression.isEmpty()) {
        QVERIFY2(!asserted, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(item->m_waveHandle != 0, "the pack's 3D test sound plays on the item's connection");
    } else {
        QCOMPARE(item->m_waveHandle, 0u);
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                             [&](const QString& l) { return uilog::isAssertionLineOf(l, expression, path); }),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }
    widgetseams::setShell(&m_shell);
}

void TstSound3DWidget::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("restored");
    // Closed by the view's report that its connection ended, as its
    // disconnect gives it (the fixture's connection stays for later tests).
    QTest::addColumn<bool>("connectionLost");
    // The edit is still in the store, unapplied, for the next editor.
    QTest::addColumn<bool>("kept");
    QTest::newRow("Apply stores and closes") << int(PromptSeam::Apply) << true << true << false << false << false;
    QTest::newRow("Discard restores and closes")
        << int(PromptSeam::Discard) << true << false << true << false << false;
    QTest::newRow("Cancel keeps the window modified")
        << int(PromptSeam::Cancel) << false << false << false << false << false;
    QTest::newRow("lost connection: no question, the edit kept")
        << int(PromptSeam::NoButton) << true << false << false << true << true;
}

void TstSound3DWidget::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, stored);
    QFETCH(bool, restored);
    QFETCH(bool, connectionLost);
    QFETCH(bool, kept);
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QVERIFY2(!w->isModified(), "showing the clients is no edit");
    // The stored layout puts Carol on the right.
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    Sound3DEntry* entry = Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, carol->m_uid);
    QVERIFY(entry);
    entry->m_pos = Vector3D{5, 1, 0};
    w->onApply();
    QVERIFY(!w->isModified());
    // The user drags her to the left.
    int hw = (w->sceneSize().width() - 20) / 2;
    carol->m_pressed = true;
    carol->setPos(hw / 2, carol->pos().y());
    carol->m_pressed = false;
    QVERIFY(w->isModified());
    entry = Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, carol->m_uid);
    QVERIFY(entry->m_pos.x < -4.9f);
    m_prompts.answer = answer;
    m_sent.clear();
    if (connectionLost)
        emit m_live->view->connectionLost(m_live->handler());
    else
        w->close();
    QCOMPARE(m_prompts.asked, connectionLost ? 0 : 1);
    if (!connectionLost) QCOMPARE(m_prompts.lastIcon, int(PromptSeam::Question));
    if (!closes) {
        QVERIFY(w->isVisible());
        QVERIFY(w->isModified());
        return;
    }
    QTRY_VERIFY(m_editor.isNull());
    const QString uid = m_live->clientUid(kCarol);
    QCOMPARE(Sound3DManager::hasUnapplied(m_serverUid), kept);
    if (kept) {
        // The next editor of the server holds the edit, unapplied.
        entry = Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, uid);
        QVERIFY(entry && entry->m_pos.x < -4.9f);
        Sound3DWidget* next = openEditor();
        QVERIFY(next);
        QVERIFY2(next->isModified(), "the kept edit is offered for Apply");
        CustomGraphicsItem* carolAgain = itemNamed(next, QStringLiteral("Carol"));
        QVERIFY(carolAgain);
        QVERIFY(carolAgain->m_pos.x < -4.9f);
        next->onApply();
        QVERIFY(!Sound3DManager::hasUnapplied(m_serverUid));
    }
    clearStore();
    Sound3DManager::loadPositions(m_serverUid);
    entry = Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, uid);
    QVERIFY(entry);
    QCOMPARE(entry->m_pos.x < 0, stored || kept);
    if (restored) {
        QVERIFY(entry->m_pos.x > 4.9f);
        bool carolPlaced = false;
        for (const Sent& s : std::as_const(m_sent))
            if (s.client == kCarol && std::abs(s.pos.x - 5) < 1e-3) carolPlaced = true;
        QVERIFY2(carolPlaced, "discarding places the channel's clients by the stored layout");
    }
}

// Apply, from the button or from the close question, stores the layouts of
// the editor's own server: another server's unapplied edits in the shared
// store stay unsaved.
void TstSound3DWidget::applyStoresOnlyItsServer_data()
{
    QTest::addColumn<bool>("fromQuestion");
    QTest::newRow("Apply button") << false;
    QTest::newRow("close question's Apply") << true;
}

void TstSound3DWidget::applyStoresOnlyItsServer()
{
    QFETCH(bool, fromQuestion);
    const QString other = QStringLiteral("another server");
    Sound3DManager::positions()[other][4].append(new Sound3DEntry(
        9, Sound3DEntry::Client, QStringLiteral("Frank"), QStringLiteral("frank="), Vector3D{3, 1, 3}, false));
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    w->markModified(true);
    if (fromQuestion) {
        m_prompts.answer = PromptSeam::Apply;
        w->close();
        QTRY_VERIFY(m_editor.isNull());
    } else {
        w->onApply();
    }
    SettingsDatabase* db = SettingsDatabase::instance();
    QVERIFY(db->getValue(QStringLiteral("Positions3D"), Sound3DManager::positionsKey(m_serverUid))
                .toString()
                .contains(QStringLiteral("Name=Carol")));
    QVERIFY2(!db->exists(QStringLiteral("Positions3D"), Sound3DManager::positionsKey(other)),
             "the other server's edit is not stored");
}

// Without the program's main window the editor finds no tab: the broken
// invariant is logged and nothing of the tab is used.
void TstSound3DWidget::withoutMainWindow()
{
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines.append(text); });
    widgetseams::setShell(nullptr);
    const auto restore = qScopeGuard([this] {
        widgetseams::setShell(&m_shell);
        uilog::setObserverForTesting({});
    });
    {
        Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
        QVERIFY(w.serverView() == nullptr);
        QCOMPARE(w.m_channelID, uint64(0));
    }
    const QString path = QStringLiteral("client/clientui/UI_qt/tools/sound3Dwidget");
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&](const QString& l) { return uilog::isAssertionLineOf(l, QStringLiteral("main"), path); }),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(std::none_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
        return uilog::isAssertionLineOf(l, QStringLiteral("srvView"), path);
    }));
}

void TstSound3DWidget::applyEntryPositionModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QList<uint64>>("ids");
    QTest::addColumn<QList<anyID>>("expected");
    // Carol: commander, server groups 6 and 9, placed by the commander entry.
    // Dave: server group 6 (placing), channel group 5.
    // Erin: channel group 5 (placing), server group 9 without an entry.
    QTest::newRow("0 commanders") << 0 << QString() << QList<uint64>{} << QList<anyID>{kCarol};
    QTest::newRow("1 one client") << 1 << QStringLiteral("uid-dave") << QList<uint64>{} << QList<anyID>{kDave};
    QTest::newRow("1 empty uid") << 1 << QString() << QList<uint64>{} << QList<anyID>{};
    QTest::newRow("2 placed by group 6") << 2 << QString() << QList<uint64>{6} << QList<anyID>{kDave};
    QTest::newRow("2 no ids") << 2 << QString() << QList<uint64>{} << QList<anyID>{};
    QTest::newRow("3 channel group 5 without a server-group entry") << 3 << QString() << QList<uint64>{5}
                                                                    << QList<anyID>{kErin};
    QTest::newRow("4 commander removed") << 4 << QString() << QList<uint64>{} << QList<anyID>{kCarol};
    QTest::newRow("5 server group 6 removed") << 5 << QString() << QList<uint64>{6} << QList<anyID>{kCarol, kDave};
    QTest::newRow("6 channel group 5 removed") << 6 << QString() << QList<uint64>{5} << QList<anyID>{kDave, kErin};
    QTest::newRow("7 is no mode") << 7 << QStringLiteral("uid-dave") << QList<uint64>{6} << QList<anyID>{};
}

void TstSound3DWidget::applyEntryPositionModes()
{
    QFETCH(int, mode);
    QFETCH(QString, uid);
    QFETCH(QList<uint64>, ids);
    QFETCH(QList<anyID>, expected);
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    w.setChannelID(liveview::kDefault);
    auto add = [this](uint64 id, int type, const QString& u, Vector3D pos) {
        auto* e = new Sound3DEntry(id, type, u, u, pos, type == Sound3DEntry::ChannelCommander);
        Sound3DManager::positions()[m_serverUid][liveview::kDefault].append(e);
        return e;
    };
    add(0, Sound3DEntry::ChannelCommander, QString(), {7, 1, 7});
    add(6, Sound3DEntry::ServerGroup, QStringLiteral("g6"), {6, 1, 6});
    add(5, Sound3DEntry::ChannelGroup, QStringLiteral("c5"), {5, 1, 5});
    Sound3DEntry* carol = add(kCarol, Sound3DEntry::Client, QStringLiteral("uid-carol"), {1, 1, 1});
    carol->m_isChannelCommander = true;
    carol->m_serverGroups = {6, 9};
    carol->m_source = Sound3DEntry::FromCommander;
    Sound3DEntry* dave = add(kDave, Sound3DEntry::Client, QStringLiteral("uid-dave"), {2, 1, 2});
    dave->m_isChannelCommander = false;
    dave->m_serverGroups = {6};
    dave->m_channelGroupId = 5;
    dave->m_source = Sound3DEntry::FromServerGroup;
    dave->m_sourceGroupId = 6;
    Sound3DEntry* erin = add(kErin, Sound3DEntry::Client, QStringLiteral("uid-erin"), {3, 1, 3});
    erin->m_isChannelCommander = false;
    erin->m_serverGroups = {9};
    erin->m_channelGroupId = 5;
    erin->m_source = Sound3DEntry::FromChannelGroup;
    erin->m_sourceGroupId = 5;
    m_sent.clear();
    const Vector3D moved{-4, 1, 4};
    w.applyEntryPosition(mode, moved, uid, ids);
    QList<anyID> got;
    for (const Sent& s : std::as_const(m_sent)) got.append(s.client);
    QCOMPARE(got, expected);
    for (const Sent& s : std::as_const(m_sent)) {
        if (mode <= 3) {
            QCOMPARE(s.pos, moved);
        } else {
            // Removed entries: each client goes to its placing entry, or its own.
            const Vector3D fallback = s.client == kCarol ? Vector3D{1, 1, 1}
                                      : s.client == kDave ? Vector3D{6, 1, 6}
                                                          : Vector3D{5, 1, 5};
            QCOMPARE(s.pos, fallback);
        }
    }
    // With 3D sound off the same clients get the origin.
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("3DSoundEnabled"), false);
    emit SettingsDatabase::instance()->configUpdated();
    m_sent.clear();
    w.applyEntryPosition(mode, moved, uid, ids);
    QCOMPARE(int(m_sent.size()), int(expected.size()));
    for (const Sent& s : std::as_const(m_sent)) QCOMPARE(s.pos, Vector3D{});
}

void TstSound3DWidget::allAroundMe()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QCOMPARE(w->m_pArrangeCircleRadius->value(), 50);
    QCOMPARE(w->m_pClientCircleWidth->value(), 25);
    const QPoint me = w->m_myPosition;
    CustomGraphicsItem* own = nullptr;
    QList<CustomGraphicsItem*> others;
    for (CustomGraphicsItem* i : w->items()) {
        if (i->m_isMe)
            own = i;
        else
            others.append(i);
    }
    QVERIFY(own);
    QCOMPARE(others.size(), 3);
    QVERIFY(!w->isModified());
    w->onCenterAroundMe();
    QVERIFY(w->isModified());
    QCOMPARE(own->pos().toPoint(), me);
    const double expectedAngles[] = {26, 51, 76};
    for (int n = 0; n < 2; ++n) {
        const QPointF d = others.at(n)->pos() - QPointF(me);
        QVERIFY2(std::abs(std::hypot(d.x(), d.y()) - 50) < 0.01, qPrintable(QString::number(std::hypot(d.x(), d.y()))));
        const double angle = std::atan2(d.y(), d.x()) * 180 / M_PI;
        QVERIFY2(std::abs(angle - expectedAngles[n]) < 0.01, qPrintable(QString::number(angle)));
    }
    // Each placement reached the library.
    QVERIFY(sentClients().count(others.at(0)->m_clientId) == 1);
}

void TstSound3DWidget::centerAll_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("3D on: the middle") << true;
    QTest::newRow("3D off: the origin") << false;
}

void TstSound3DWidget::centerAll()
{
    QFETCH(bool, on);
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    for (CustomGraphicsItem* i : w->items()) i->setPos(10 + i->m_clientId, 20);
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("3DSoundEnabled"), on);
    emit SettingsDatabase::instance()->configUpdated();
    m_sent.clear();
    w->onCenterUser();
    QVERIFY(w->isModified());
    const QSize size = w->sceneSize();
    const QPoint middle(int(size.width() * 0.5) - 10, int(size.height() * 0.5) - 10);
    for (CustomGraphicsItem* i : w->items()) QCOMPARE(i->pos().toPoint(), middle);
    QCOMPARE(w->m_myPosition, middle);
    const Vector3D expected = on ? Vector3D{0, 1, 0} : Vector3D{};
    bool listener = false;
    for (const Sent& sent : std::as_const(m_sent)) {
        if (sent.client == 0) listener = true;
        QVERIFY2(std::abs(sent.pos.x - expected.x) < 1e-4 && sent.pos.y == expected.y &&
                     std::abs(sent.pos.z - expected.z) < 1e-4,
                 qPrintable(QStringLiteral("client %1: %2 %3 %4").arg(sent.client).arg(sent.pos.x).arg(sent.pos.y)
                                .arg(sent.pos.z)));
    }
    QVERIFY2(listener, "the own item moves the listener");
    for (anyID c : {kCarol, kDave, kErin}) QVERIFY(sentClients().count(c) == 1);
}

// The editor is the first to need the 3D manager: a click on "Enable 3D
// sound" switches 3D sound and the box shows what the setting now holds.
void TstSound3DWidget::enableBoxFollowsItsClick()
{
    Sound3DManager::destroyInstance();
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    QVERIFY(w.enable3dCheckbox->isChecked());
    w.enable3dCheckbox->click();
    QVERIFY(!Sound3DManager::instance()->is3DSoundEnabled());
    QVERIFY(!SettingsDatabase::instance()->getValue(QStringLiteral("Application"), QStringLiteral("3DSoundEnabled"), true).toBool());
    QVERIFY(!w.enable3dCheckbox->isChecked());
    w.enable3dCheckbox->click();
    QVERIFY(Sound3DManager::instance()->is3DSoundEnabled());
    QVERIFY(w.enable3dCheckbox->isChecked());
}

void TstSound3DWidget::rotationScope()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* own = itemNamed(w, QStringLiteral("Chat Tester"));
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(own && carol);
    carol->setPos(40, 40);
    w->testmodeGroupBox->setChecked(true);
    // "Selected only" with nothing selected: nothing turns.
    QCOMPARE(w->m_pRotateAmount->currentIndex(), 0);
    QVERIFY(!w->m_pStartRotate->isEnabled());
    w->onStartRotate();
    for (CustomGraphicsItem* i : w->items()) QVERIFY(!i->isMoving());
    // "All": every item but the own one turns, and "Stop Rotation" stops
    // the own one too.
    w->m_pRotateAmount->setCurrentIndex(1);
    QVERIFY(w->m_pStartRotate->isEnabled() && w->m_pStopRotate->isEnabled() && w->m_pBoundaries->isEnabled());
    w->onStartRotate();
    QVERIFY(!own->isMoving());
    for (CustomGraphicsItem* i : w->items())
        if (i != own) QVERIFY(i->isMoving());
    own->moveTo(0, 10, false, CustomGraphicsItem::AroundSceneCenter);
    QVERIFY(own->isMoving());
    w->onStopRotate();
    for (CustomGraphicsItem* i : w->items()) QVERIFY(!i->isMoving());
}

void TstSound3DWidget::testUserNumbering()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    // The channel's first client entry belongs to a real client, with its
    // groups and commander flag.
    const QList<Sound3DEntry*> before = Sound3DManager::positions().value(m_serverUid).value(liveview::kDefault);
    QVERIFY(!before.isEmpty());
    Sound3DEntry* first = nullptr;
    for (Sound3DEntry* e : before)
        if (e->m_type == Sound3DEntry::Client) {
            first = e;
            break;
        }
    QVERIFY(first && !first->m_uid.isEmpty());
    first->m_serverGroups = {6, 9};
    first->m_channelGroupId = 5;
    first->m_isChannelCommander = true;
    first->m_pos = Vector3D{-7, 1, 7};
    w->testmodeGroupBox->setChecked(true);
    for (int n = 0; n < 3; ++n) w->onAddTestUser();
    QVERIFY(itemNamed(w, QStringLiteral("TestUser1")));
    QVERIFY(itemNamed(w, QStringLiteral("TestUser2")));
    CustomGraphicsItem* third = itemNamed(w, QStringLiteral("TestUser3"));
    QVERIFY(third);
    w->deleteItem(third);
    QVERIFY(!itemNamed(w, QStringLiteral("TestUser3")));
    QCOMPARE(w->clientsComboBox->findText(QStringLiteral("TestUser3")), -1);
    w->onAddTestUser();
    CustomGraphicsItem* fourth = itemNamed(w, QStringLiteral("TestUser4"));
    QVERIFY(fourth);
    QCOMPARE(w->m_testUserCount, 4);
    // Test users are not clients: the real client's entry is untouched, no
    // entry of theirs joins the layout, and Apply stores none.
    QCOMPARE(first->m_serverGroups, (QList<uint64>{6, 9}));
    QCOMPARE(first->m_channelGroupId, uint64(5));
    QVERIFY(first->m_isChannelCommander);
    QCOMPARE(first->m_pos, (Vector3D{-7, 1, 7}));
    for (Sound3DEntry* e : Sound3DManager::positions().value(m_serverUid).value(liveview::kDefault))
        QVERIFY2(!e->m_name.startsWith(QStringLiteral("TestUser")) && !e->m_uid.isEmpty(), qPrintable(e->m_name));
    w->onApply();
    QVERIFY(!SettingsDatabase::instance()
                 ->getValue(QStringLiteral("Positions3D"), Sound3DManager::positionsKey(m_serverUid))
                 .toString()
                 .contains(QStringLiteral("TestUser")));
    fourth->setPos(30, 40);
    const QImage image = render(w->m_pGraphicsView);
    const QPoint at = w->m_pGraphicsView->mapFromScene(fourth->pos() + QPointF(8, 8));
    bool drawn = false;
    for (int dx = -3; dx <= 3 && !drawn; ++dx)
        for (int dy = -3; dy <= 3 && !drawn; ++dy)
            drawn = image.pixelColor(at + QPoint(dx, dy)) != QColor(Qt::white);
    QVERIFY2(drawn, "the fourth test user's icon is painted where it lies");
    QStringList names;
    for (int i = 0; i < w->clientsComboBox->count(); ++i) names << w->clientsComboBox->itemText(i);
    QVERIFY(names.contains(QStringLiteral("TestUser4")));
    QVERIFY(!names.contains(QStringLiteral("TestUser3")));
}

void TstSound3DWidget::windowControls()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("[3D Sound] Default Channel"));
    w->onChangedToChannelPathName(QStringLiteral("Parent/Child"));
    QCOMPARE(w->windowTitle(), QStringLiteral("[3D Sound] Parent/Child"));
    // Test mode: hidden until its box is checked.
    QVERIFY(!w->sound3DTestWidget->isVisible());
    QTest::mouseClick(w->testmodeGroupBox, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(w->testmodeGroupBox->isChecked());
    QVERIFY(w->sound3DTestWidget->isVisible());
    // The tristate box: a click on the unchecked box ends checked.
    w->collisionCheckBox->setCheckState(Qt::Unchecked);
    w->collisionCheckBox->click();
    QCOMPARE(w->collisionCheckBox->checkState(), Qt::Checked);
    for (CustomGraphicsItem* i : w->items()) QVERIFY(i->m_label->m_autoPlace);
    // Switching 3D sound from the editor writes the setting.
    const bool before = Sound3DManager::instance()->is3DSoundEnabled();
    w->enable3dCheckbox->click();
    QCOMPARE(Sound3DManager::instance()->is3DSoundEnabled(), !before);
    QCOMPARE(w->enable3dCheckbox->isChecked(), !before);
}

// The entries as the editor lists them: the first entry is the current one
// with its item selected, only a client's name label repeats the item's
// tip, and an item that starts moving becomes the chosen and selected one.
void TstSound3DWidget::listsAndTips()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QCOMPARE(w->clientsComboBox->currentIndex(), 0);
    CustomGraphicsItem* own = itemNamed(w, w->clientsComboBox->itemText(0));
    QVERIFY(own && own->m_isMe);
    QVERIFY(own->isSelected());
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    const QString tip = QStringLiteral("Carol") + QChar(0x202A) + QStringLiteral("(%1)").arg(kCarol) + QChar(0x202C);
    QCOMPARE(carol->toolTip(), tip);
    QCOMPARE(carol->m_label->toolTip(), tip);
    CustomGraphicsItem* commander = w->addChannelCommander(0, 0, true);
    QVERIFY(commander);
    QCOMPARE(commander->toolTip(), QStringLiteral("Channel Commander"));
    QVERIFY(commander->m_label->toolTip().isEmpty());
    CustomGraphicsItem* group = w->addGroup(0, 0, true, QStringLiteral("Admins"), 6, true);
    QVERIFY(group);
    QCOMPARE(group->toolTip(), QStringLiteral("Admins") + QChar(0x202A) + QStringLiteral("(6)") + QChar(0x202C));
    QVERIFY(group->m_label->toolTip().isEmpty());
    // Dave reports that he started moving: his entry is chosen, and so he
    // is the selected item.
    CustomGraphicsItem* dave = itemNamed(w, QStringLiteral("Dave"));
    QVERIFY(dave);
    emit dave->signalPropertyHasChanged(dave, true, true);
    QCOMPARE(w->clientsComboBox->currentText(), dave->m_name);
    QVERIFY(dave->isSelected());
    QVERIFY(!own->isSelected());
    // Usable once the (here closed) test mode is open.
    QVERIFY(w->m_pStartRotate->isEnabledTo(w->testmodeGroupBox));
}

// The form's size on a screen it fits (this one is 1280 x 1024), never
// below what the layout needs, and inside the screen also where the size
// the user left would reach past its bottom.
void TstSound3DWidget::opensWholeOnTheScreen()
{
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString group = ImprovedWidget::settingsGroup();
    const QString key = ImprovedWidget::geometryKey(QStringLiteral("sound3Dwidget"));
    db->remove(group, key);
    QRect available;
    {
        Sound3DWidget w(m_live->handler(), QStringLiteral("Default Channel"));
        QCOMPARE(w.objectName(), QStringLiteral("sound3Dwidget"));
        available = w.screen()->availableGeometry();
        QVERIFY(available.height() >= 788);
        QCOMPARE(w.size(), QSize(750, 788).expandedTo(w.sizeHint()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(available.contains(w.frameGeometry()));
        QCOMPARE(w.size(), QSize(750, 788).expandedTo(w.sizeHint()));
        // Left low on the screen: the closing window stores that place.
        w.move(available.left() + 40, available.bottom() - 300);
        QTRY_COMPARE(w.pos().y(), available.bottom() - 300);
    }
    QVERIFY(db->exists(group, key));
    {
        Sound3DWidget again(m_live->handler(), QStringLiteral("Default Channel"));
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY2(available.contains(again.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(again.frameGeometry().x())
                                .arg(again.frameGeometry().y())
                                .arg(again.frameGeometry().width())
                                .arg(again.frameGeometry().height())));
        QCOMPARE(again.x(), available.left() + 40);
        QVERIFY(again.width() >= again.sizeHint().width() && again.height() >= again.sizeHint().height());
    }
    db->remove(group, key);
}

// The editor is one of the program's windows: a first opening lies over the
// main window, it goes to the tray and back with it, a second connection's
// editor opens 20 pixels right and down of the first, and "-nogeometry"
// neither reads nor writes its place.
void TstSound3DWidget::placedAndShownLikeTheOtherWindows()
{
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString group = ImprovedWidget::settingsGroup();
    const QString key = ImprovedWidget::geometryKey(QStringLiteral("sound3Dwidget"));
    db->remove(group, key);
    ShellDouble shell;
    QWidget main;
    const QRect available = main.screen()->availableGeometry();
    main.setGeometry(available.x() + 20, available.y() + 20, 950, 900);
    shell.window = &main;
    widgetseams::setShell(&shell);
    const auto restoreShell = qScopeGuard([this] { widgetseams::setShell(&m_shell); });
    const QPoint stored(available.x() + 60, available.y() + 50);
    {
        Sound3DWidget first(m_live->handler(), QStringLiteral("Default Channel"));
        QCOMPARE(first.pos(), QPoint(main.x() + main.width() / 2 - first.width() / 2,
                                     main.y() + main.height() / 2 - first.height() / 2));
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        emit MainWindowTrayRelay::instance()->toTray();
        QVERIFY(!first.isVisible());
        emit MainWindowTrayRelay::instance()->fromTray();
        QVERIFY(first.isVisible());
        first.move(stored);
        QTRY_COMPARE(first.pos(), stored);
    }
    QVERIFY(db->exists(group, key));
    {
        Sound3DWidget first(m_live->handler(), QStringLiteral("Default Channel"));
        QCOMPARE(first.pos(), stored);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        Sound3DWidget second(m_live->handler(), QStringLiteral("Other Channel"));
        QCOMPARE(second.pos(), first.pos() + QPoint(20, 20));
    }
    const QString before = db->getValue(group, key).toString();
    shell.noGeometryFlag = true;
    {
        Sound3DWidget plain(m_live->handler(), QStringLiteral("Default Channel"));
        QCOMPARE(plain.pos(), QPoint(main.x() + main.width() / 2 - plain.width() / 2,
                                     main.y() + main.height() / 2 - plain.height() / 2));
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        plain.move(stored + QPoint(100, 0));
        QTRY_COMPARE(plain.pos(), stored + QPoint(100, 0));
    }
    QCOMPARE(db->getValue(group, key).toString(), before);
    db->remove(group, key);
}

void TstSound3DWidget::resizeKeepsFractions()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    const QSize before = w->sceneSize();
    carol->m_placing = true;
    carol->setPos((before.width() - 20) / 4, (before.height() - 20) * 3 / 4);
    carol->m_placing = false;
    carol->moveTo(0, 30, false, CustomGraphicsItem::AroundStart);
    QVERIFY(carol->isMoving());
    w->resize(w->width() + 200, w->height() + 100);
    QTRY_VERIFY(w->sceneSize() != before);
    const QSize after = w->sceneSize();
    QVERIFY(!carol->isMoving());
    // Both placements truncate to whole pixels.
    QVERIFY(std::abs(carol->pos().x() - (after.width() - 20) / 4.0) <= 2.0);
    QVERIFY2(std::abs(carol->pos().y() - (after.height() - 20) * 3 / 4.0) <= 2.0,
             qPrintable(QStringLiteral("%1 in %2 (was %3)").arg(carol->pos().y()).arg(after.height()).arg(before.height())));
}

// Test mode shows wider controls beside the view, which narrows the view
// while the window keeps its size: the scene follows the view, so no scroll
// bar appears and the items keep their places on the scale.
void TstSound3DWidget::testModeKeepsTheSceneFitted()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    // Tall enough for the test mode's controls: the window keeps its size.
    w->resize(700, 850);
    QTRY_COMPARE(w->m_pGraphicsView->height(), w->sceneSize().height() + 8);
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    const QSize before = w->sceneSize();
    carol->m_placing = true;
    carol->setPos((before.width() - 20) / 4, (before.height() - 20) / 2);
    carol->m_placing = false;
    const int viewWidth = w->m_pGraphicsView->width();
    const QSize window = w->size();

    // The user's click on the group box's check box.
    QGroupBox* box = w->testmodeGroupBox;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_GroupBoxCheckBox;
    option.text = box->title();
    option.state |= QStyle::State_Off;
    const QRect check = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, check.center());
    QVERIFY(box->isChecked());
    QTRY_VERIFY(w->m_pGraphicsView->width() != viewWidth);
    QCOMPARE(w->size(), window);
    const QSize after = w->sceneSize();
    QCOMPARE(after, QSize(w->m_pGraphicsView->width() - 8, w->m_pGraphicsView->height() - 8));
    QTRY_VERIFY(!w->m_pGraphicsView->horizontalScrollBar()->isVisible());
    QVERIFY2(std::abs(carol->pos().x() - (after.width() - 20) / 4.0) <= 2.0,
             qPrintable(QStringLiteral("%1 in %2 (was %3)").arg(carol->pos().x()).arg(after.width()).arg(before.width())));
}

void TstSound3DWidget::deletingEntries()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QVERIFY(!w->isModified());
    // Delete on the own row does nothing.
    QTreeWidget* tree = w->clientsTreeWidget;
    tree->setCurrentItem(tree->topLevelItem(0));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Chat Tester"));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(itemNamed(w, QStringLiteral("Chat Tester")));
    QVERIFY(!w->isModified());
    // Delete on Carol's row removes her item, her rows and her entry.
    const QString uid = m_live->clientUid(kCarol);
    QVERIFY(Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, uid));
    tree->setCurrentItem(tree->topLevelItem(1));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Carol"));
    QTest::keyClick(tree, Qt::Key_Delete);
    QVERIFY(!itemNamed(w, QStringLiteral("Carol")));
    QCOMPARE(w->clientsComboBox->findText(QStringLiteral("Carol")), -1);
    QCOMPARE(tree->topLevelItemCount(), 3);
    QVERIFY(!Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, uid));
    QVERIFY(w->isModified());
    // A commander entry added marks the window modified and removing it
    // puts each commander back at its own place.
    w->onApply();
    CustomGraphicsItem* commander = w->addChannelCommander(0, 0, true);
    QVERIFY(commander);
    QVERIFY(w->isModified());
    QVERIFY(Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::ChannelCommander, QString()));
    w->deleteItem(commander);
    QVERIFY(!Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::ChannelCommander, QString()));
    QTRY_VERIFY(w->items().size() == 3);
}

void TstSound3DWidget::knownEntries()
{
    // A stored entry of a client who is not here, and one of Carol's.
    const QString carolUid = m_live->clientUid(kCarol);
    auto* absent = new Sound3DEntry(77, Sound3DEntry::Client, QStringLiteral("Gone"), QStringLiteral("uid-gone"),
                                    Vector3D{4, 1, 4}, false);
    auto* carolEntry =
        new Sound3DEntry(5, Sound3DEntry::Client, QStringLiteral("Carol"), carolUid, Vector3D{-3, 1, 2}, false);
    Sound3DManager::positions()[m_serverUid][liveview::kDefault] << absent << carolEntry;
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QCOMPARE(w->items().size(), 4);
    w->onShowAllKnownClients();
    QVERIFY2(!w->isModified(), "showing stored entries is no edit");
    CustomGraphicsItem* gone = itemNamed(w, QStringLiteral("Gone"));
    QVERIFY(gone);
    QVERIFY(!gone->isVisible());
    QCOMPARE(w->items().size(), 5);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < w->clientsTreeWidget->topLevelItemCount(); ++i)
        if (w->clientsTreeWidget->topLevelItem(i)->text(0) == QStringLiteral("Gone")) row = w->clientsTreeWidget->topLevelItem(i);
    QVERIFY(row);
    QCOMPARE(row->checkState(0), Qt::Unchecked);
    // Checking the row shows the item; unchecking a row keeps its entry
    // from being saved.
    row->setCheckState(0, Qt::Checked);
    w->onItemClicked(row, 0);
    QVERIFY(gone->isVisible());
    QVERIFY(absent->m_visible);
    row->setCheckState(0, Qt::Unchecked);
    w->onItemClicked(row, 0);
    QVERIFY(!gone->isVisible());
    QVERIFY(!absent->m_visible);
    // Carol's stored entry places her item and took her current id.
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    // (as near as whole pixels allow: the placement is read back)
    QVERIFY(std::abs(carol->m_pos.x + 3) < 0.1f && std::abs(carol->m_pos.z - 2) < 0.1f);
    QCOMPARE(carol->m_clientId, kCarol);
}

// "Show all known entries" and test users leave every real client's entry
// as it is: a present client's groups and commander flag stay (so moving
// its group's item still moves it), a stored group or commander entry is
// shown by its own item and never becomes a client entry, and a test user's
// row decides nothing for the client entries.
void TstSound3DWidget::knownEntriesAndTestUsersTouchNoClientEntry()
{
    auto* group = new Sound3DEntry(4, Sound3DEntry::ServerGroup, QStringLiteral("Group 4 (4)"),
                                   QStringLiteral("Group 4 (4)"), Vector3D{2, 1, 2}, false);
    const QString commanderText = QStringLiteral("Channel Commander");
    auto* commander =
        new Sound3DEntry(0, Sound3DEntry::ChannelCommander, commanderText, commanderText, Vector3D{-2, 1, 2}, false);
    Sound3DManager::positions()[m_serverUid][liveview::kDefault] << group << commander;
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* groupItem = nullptr;
    CustomGraphicsItem* commanderItem = nullptr;
    for (CustomGraphicsItem* i : w->items()) {
        if (i->m_groupId == 4 && i->m_isServerGroup) groupItem = i;
        if (i->m_isCommanderEntry) commanderItem = i;
    }
    QVERIFY(groupItem && groupItem->m_label);
    QVERIFY(commanderItem);
    const QString groupLabel = groupItem->m_label->toPlainText();
    // Carol is in server group 4 and the channel's commander.
    Sound3DEntry* carol =
        Sound3DManager::findEntry(m_serverUid, liveview::kDefault, Sound3DEntry::Client, m_live->clientUid(kCarol));
    QVERIFY(carol);
    carol->m_serverGroups = {4};
    carol->m_channelGroupId = 5;
    carol->m_isChannelCommander = true;
    Sound3DManager::instance()->resolvePositionSource(m_live->handler(), carol);
    const int itemsBefore = w->items().size();
    const int entriesBefore = Sound3DManager::positions().value(m_serverUid).value(liveview::kDefault).size();

    w->onShowAllKnownClients();
    QVERIFY(!w->isModified());
    QCOMPARE(w->items().size(), itemsBefore);
    QCOMPARE(Sound3DManager::positions().value(m_serverUid).value(liveview::kDefault).size(), entriesBefore);
    QCOMPARE(carol->m_serverGroups, QList<uint64>{4});
    QCOMPARE(carol->m_channelGroupId, uint64(5));
    QVERIFY(carol->m_isChannelCommander);
    QCOMPARE(groupItem->m_label->toPlainText(), groupLabel);
    QCOMPARE(groupItem->m_clientId, anyID(0));
    for (const Sound3DEntry* e : Sound3DManager::positions().value(m_serverUid).value(liveview::kDefault))
        if (e->m_type == Sound3DEntry::Client)
            QVERIFY2(e->m_uid != group->m_uid && e->m_uid != commanderText, qPrintable(e->m_name));
    // Moving the group's item still moves Carol (the commander entry places
    // her; without it her group does).
    w->deleteItem(commanderItem);
    m_sent.clear();
    groupItem->setPos(groupItem->pos() + QPointF(15, 10));
    w->onPosUpdate(groupItem, false);
    QVERIFY2(sentClients().count(kCarol) == 1, "the group's move reaches its member");

    // A test user's row, unchecked and checked, leaves every client entry
    // saved as it was.
    w->testmodeGroupBox->setChecked(true);
    w->onAddTestUser();
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < w->clientsTreeWidget->topLevelItemCount(); ++i)
        if (w->clientsTreeWidget->topLevelItem(i)->text(0).startsWith(QStringLiteral("TestUser")))
            row = w->clientsTreeWidget->topLevelItem(i);
    QVERIFY(row);
    row->setCheckState(0, Qt::Unchecked);
    w->onItemClicked(row, 0);
    for (const Sound3DEntry* e : Sound3DManager::positions().value(m_serverUid).value(liveview::kDefault))
        QVERIFY2(e->m_visible, qPrintable(e->m_name));
    w->onApply();
    const QString stored = SettingsDatabase::instance()
                               ->getValue(QStringLiteral("Positions3D"), Sound3DManager::positionsKey(m_serverUid))
                               .toString();
    QVERIFY2(stored.contains(m_live->clientUid(kCarol)), qPrintable(stored));
    QVERIFY(!stored.contains(QStringLiteral("TestUser")));
}

// A client entry named after a group, as such layouts were stored before:
// shown as a known entry it gets an item of its own and leaves the group's
// item, its place and its label alone.
void TstSound3DWidget::clientEntryNamedAfterAGroupKeepsItsOwnItem()
{
    const QString text = QStringLiteral("Group 4 (4)");
    auto* group = new Sound3DEntry(4, Sound3DEntry::ServerGroup, text, text, Vector3D{2, 1, 2}, false);
    auto* leftover = new Sound3DEntry(0, Sound3DEntry::Client, text, text, Vector3D{-6, 1, -6}, false);
    Sound3DManager::positions()[m_serverUid][liveview::kDefault] << group << leftover;
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* groupItem = nullptr;
    for (CustomGraphicsItem* i : w->items())
        if (i->m_groupId == 4) groupItem = i;
    QVERIFY(groupItem && groupItem->m_label);
    const QString label = groupItem->m_label->toPlainText();
    const QPointF place = groupItem->pos();
    const Vector3D position = groupItem->m_pos;
    const int itemsBefore = w->items().size();
    w->onShowAllKnownClients();
    QCOMPARE(w->items().size(), itemsBefore + 1);
    QCOMPARE(groupItem->m_label->toPlainText(), label);
    QCOMPARE(groupItem->pos(), place);
    QCOMPARE(groupItem->m_pos, position);
    CustomGraphicsItem* known = nullptr;
    for (CustomGraphicsItem* i : w->items())
        if (i != groupItem && i->m_uid == text) known = i;
    QVERIFY(known);
    QCOMPARE(known->m_groupId, uint64(0));
    QVERIFY(!known->isVisible());
}

void TstSound3DWidget::groupMenus()
{
    // A stored server-group entry is shown when the menus are filled.
    auto* stored = new Sound3DEntry(4, Sound3DEntry::ServerGroup, QStringLiteral("Group 4 (4)"),
                                    QStringLiteral("Group 4 (4)"), Vector3D{2, 1, 2}, false);
    Sound3DManager::positions()[m_serverUid][liveview::kDefault] << stored;
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QVERIFY(!w->isModified());
    CustomGraphicsItem* shown = nullptr;
    for (CustomGraphicsItem* i : w->items())
        if (i->m_groupId == 4 && i->m_isServerGroup) shown = i;
    QVERIFY(shown);
    // Ascending ids, templates left out; after 15 a further level while
    // more groups are left than were added (so the second level takes all
    // the other 25).
    QMenu* menu = w->addServerGroupButton->menu();
    QVERIFY(menu);
    QList<QAction*> top = menu->actions();
    QVERIFY(top.first()->menu());
    QCOMPARE(top.first()->menu()->title(), QStringLiteral("More..."));
    QCOMPARE(top.size(), 16);
    QCOMPARE(top.at(1)->data().toULongLong(), 1u);
    QCOMPARE(top.at(3)->text(), QStringLiteral("Admins & Co (3)"));
    QCOMPARE(top.last()->data().toULongLong(), 15u);
    QList<uint64> more;
    for (QAction* a : top.first()->menu()->actions()) more << a->data().toULongLong();
    QList<uint64> expectedMore;
    for (uint64 id = 16; id <= 40; ++id) expectedMore << id;
    QCOMPARE(more, expectedMore);
    QMenu* channelMenu = w->addChannelGroupButton->menu();
    QVERIFY(channelMenu);
    QCOMPARE(channelMenu->actions().size(), 2);
    QCOMPARE(channelMenu->actions().first()->data().toULongLong(), 5u);
    // Choosing a group adds its item and entry and marks the window modified.
    emit menu->triggered(top.at(7));
    QVERIFY(w->isModified());
    QVERIFY(Sound3DManager::findEntryById(m_serverUid, liveview::kDefault, Sound3DEntry::ServerGroup, 7));
    bool added = false;
    for (CustomGraphicsItem* i : w->items()) added = added || (i->m_groupId == 7 && i->m_isServerGroup);
    QVERIFY(added);
}

void TstSound3DWidget::noRangeNoPosition()
{
    Sound3DWidget w(m_live->handler(), QStringLiteral("x"));
    QVERIFY(w.m_pGraphicsView->minimumWidth() >= Sound3DWidget::kMinimumViewSize);
    QVERIFY(w.m_pGraphicsView->minimumHeight() >= Sound3DWidget::kMinimumViewSize);
    w.setChannelID(liveview::kDefault);
    auto* item = new CustomGraphicsItem(m_live->handler(), 0, 0, 20, 20, kCarol, QStringLiteral("Carol"), &w, false);
    w.m_pGraphicsView->scene()->addItem(item);
    for (const QSizeF size : {QSizeF(20, 300), QSizeF(300, 21), QSizeF(5, 5)}) {
        w.m_pGraphicsView->scene()->setSceneRect(QRectF(QPointF(0, 0), size));
        item->m_pos = Vector3D{3, 1, 3};
        m_sent.clear();
        w.onPosUpdate(item, true);
        QVERIFY2(m_sent.isEmpty(), qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(item->m_pos, (Vector3D{3, 1, 3}));
    }
    w.m_pGraphicsView->scene()->setSceneRect(0, 0, 420, 320);
    item->setPos(200, 150);
    w.onPosUpdate(item, true);
    QVERIFY(!m_sent.isEmpty());
    QVERIFY(std::isfinite(m_sent.last().pos.x) && std::isfinite(m_sent.last().pos.z));
}

void TstSound3DWidget::changedChannelUsesOwnView()
{
    // Another tab is current: the editor still reads its own tab's tree.
    Sound3DManager::setTabs([] { return uint64(0); }, [] { return QList<uint64>{}; });
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    w->onChangedChannel(m_live->handler(), liveview::kDefault, liveview::kParent);
    const uint64 h = m_live->handler();
    Sound3DManager::setTabs([h] { return h; }, [h] { return QList<uint64>{h}; });
    QCOMPARE(w->m_channelID, liveview::kParent);
    QVERIFY2(itemNamed(w, QStringLiteral("Friend")), "the clients of the new channel in the editor's own tab");
}

void TstSound3DWidget::screenshot()
{
    // Stored places: Carol front left, Dave on the right, Erin behind.
    const QList<QPair<anyID, Vector3D>> places = {
        {kCarol, {-6, 1, 6}}, {kDave, {8, 1, 0}}, {kErin, {0, 1, -7}}};
    for (const auto& [client, pos] : places) {
        auto* e = new Sound3DEntry(client, Sound3DEntry::Client, QString(), m_live->clientUid(client), pos, false);
        Sound3DManager::positions()[m_serverUid][liveview::kDefault].append(e);
    }
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    QApplication::processEvents();
    const QImage image = w->m_pGraphicsView->viewport()->grab().toImage();
    QVERIFY(!image.isNull());
    const QString folder = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/screenshots");
    if (QDir().mkpath(folder)) w->grab().save(folder + QStringLiteral("/sound3d.png"));

    int hw = 0;
    int hh = 0;
    const QSize scene = w->sceneSize();
    hw = (scene.width() - 20) / 2;
    hh = (scene.height() - 20) / 2;
    QVERIFY(hw > 0 && hh > 0);
    // Each item's icon is painted where its entry's position puts it.
    for (const auto& [client, pos] : places) {
        const QPointF topLeft(hw * pos.x / 10 + hw, hh - hh * pos.z / 10);
        const QPoint centre = w->m_pGraphicsView->mapFromScene(topLeft + QPointF(8, 8));
        const QColor c = image.pixelColor(centre);
        QVERIFY2(c.saturation() > 60, qPrintable(QStringLiteral("client %1 at %2,%3: %4")
                                                    .arg(client).arg(centre.x()).arg(centre.y()).arg(c.name())));
    }
    // The dotted grid and the scale around the middle lines.
    int grid = 0;
    int scale = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() < 20 && c.value() > 150 && c.value() < 230) ++grid;
            if (c.saturation() < 20 && c.value() < 150) ++scale;
        }
    }
    QVERIFY2(grid > 500, qPrintable(QString::number(grid)));
    QVERIFY2(scale > 100, qPrintable(QString::number(scale)));
}

void TstSound3DWidget::draggedRightIsHeardOnTheRight()
{
    // A second connection in the own channel talks a tone.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_live->server->port();
    info.nickname = QStringLiteral("Talker");
    std::unique_ptr<ServerView> talker(new ServerView(nullptr, nullptr, info));
    QVERIFY(QTest::qWaitFor([&] { return talker->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    const anyID talkerId = talker->getClientID();
    const uint64 h = m_live->handler();
    QVERIFY(QTest::qWaitFor([&] { return m_live->view->treeModel()->getClientItem(talkerId) != nullptr; }, 60000));
    uint64 talkerChannel = 0;
    QCOMPARE(vmxclient_getChannelOfClient(h, talkerId, &talkerChannel), 0u);
    QCOMPARE(talkerChannel, liveview::kDefault);

    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    w->addClient(0, 0, talkerId, false, QString(), QString());
    CustomGraphicsItem* item = itemNamed(w, QStringLiteral("Talker"));
    QVERIFY(item);
    // The user drags the talker's icon to the right edge.
    QGraphicsView* view = w->m_pGraphicsView;
    const QPoint from = view->mapFromScene(item->scenePos() + QPointF(8, 8));
    const QPoint to = view->mapFromScene(QPointF(w->sceneSize().width() + 50, item->scenePos().y() + 8));
    m_sent.clear();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(view->viewport(), from + (to - from) * step / 10);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(item->pos().x(), double(w->sceneSize().width() - 20));
    QVERIFY(w->isModified());
    QVERIFY(!m_sent.isEmpty());
    QCOMPARE(m_sent.last().client, talkerId);
    QVERIFY2(m_sent.last().pos.x > 9.9f, qPrintable(QString::number(m_sent.last().pos.x)));

    // What the own connection then plays of the talker's voice: the energy
    // of its left and right channel.
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    QVERIFY(liveview::writeToneWav(tone, 48000, 48000 * 3));
    const uint64 th = talker->getServerConnectionHandlerID();
    int round = 0;
    const auto heard = [&](double* left, double* right) {
        constexpr int kFrames = 48000 * 5;
        const QString out = folder.filePath(QStringLiteral("heard%1.wav").arg(++round));
        vmxclient_closePlaybackDevice(h);
        const QByteArray playback = "play;frames=" + QByteArray::number(kFrames) + ";file=" + QFile::encodeName(out);
        QCOMPARE(vmxclient_openPlaybackDevice(h, "file", playback.constData()), 0u);
        // The places went with the old device; the editor sends them again.
        w->onPosUpdate(itemNamed(w, QStringLiteral("Chat Tester")), false);
        w->onPosUpdate(item, false);
        vmxclient_closeCaptureDevice(th);
        const QByteArray capture = "cap;period=480;file=" + QFile::encodeName(tone);
        QCOMPARE(vmxclient_openCaptureDevice(th, "file", capture.constData()), 0u);
        QCOMPARE(vmxclient_setPreProcessorConfigValue(th, "vad", "false"), 0u);
        vmxclient_setClientSelfVariableAsInt(th, client_input_deactivated, 0);
        vmxclient_flushClientSelfUpdates(th, nullptr);
        vmxclient_activateCaptureDevice(th);
        const bool done = QTest::qWaitFor(
            [&] {
                QFile f(out);
                if (!f.open(QIODevice::ReadOnly)) return false;
                const QByteArray head = f.read(44);
                if (head.size() < 44) return false;
                quint32 size = 0;
                memcpy(&size, head.constData() + 40, 4);
                return size == quint32(kFrames) * 4;
            },
            60000);
        vmxclient_closeCaptureDevice(th);
        QVERIFY2(done, "the playback file was completed");
        const QVector<qint16> samples = audiotest::samplesOf(out);
        *left = 0;
        *right = 0;
        for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
            *left += double(samples[i]) * samples[i];
            *right += double(samples[i + 1]) * samples[i + 1];
        }
    };
    double left = 0;
    double right = 0;
    heard(&left, &right);
    QVERIFY2(right > 0, "the talker was heard");
    // The library pans a voice at the right edge about 3.4 : 1 in energy.
    QVERIFY2(right > 2 * left, qPrintable(QStringLiteral("left %1 right %2").arg(left).arg(right)));
    // With 3D sound off the same place is heard in the middle.
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("3DSoundEnabled"), false);
    emit SettingsDatabase::instance()->configUpdated();
    if (QTest::currentTestFailed()) return;
    heard(&left, &right);
    QVERIFY2(right > 0, "the talker was heard");
    QVERIFY2(std::abs(right - left) < 0.05 * right, qPrintable(QStringLiteral("left %1 right %2").arg(left).arg(right)));
    talker->onDisconnectRequest(false);
    (void)QTest::qWaitFor([&] { return talker->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
    vmxclient_closePlaybackDevice(h);
    QCOMPARE(vmxclient_openPlaybackDevice(h, "file", "play;pace=fast"), 0u);
}

void TstSound3DWidget::editorClosesWithItsView()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    w->markModified(true);
    QList<QPair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    // An item asked to sound after its tab is gone: an ERROR line, nothing played.
    ServerView* view = m_live->view;
    const uint64 h = m_live->handler();
    m_live->view = nullptr;
    view->onDisconnectRequest(false);
    (void)QTest::qWaitFor([view] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
    delete view;
    QCOMPARE(m_prompts.asked, 0);
    QTRY_VERIFY(m_editor.isNull());
    QVERIFY2(Sound3DManager::hasUnapplied(m_serverUid), "the unapplied edit waits for the next editor");
    // A fresh editor of the gone tab: every step that needs the tab logs and stops.
    lines.clear();
    Sound3DWidget orphan(h, QStringLiteral("x"));
    auto* item = new CustomGraphicsItem(h, 0, 0, 20, 20, kCarol, QStringLiteral("Carol"), &orphan, false);
    orphan.m_pGraphicsView->scene()->addItem(item);
    item->playTestSound(false);
    orphan.onChangedChannel(h, 1, 2);
    uilog::setObserverForTesting({});
    QCOMPARE(item->m_waveHandle, 0u);
    int errors = 0;
    for (const auto& [level, text] : std::as_const(lines)) {
        QVERIFY2(level != 0, qPrintable(text));
        if (level == 1 && text.contains(QStringLiteral("Assertion"))) ++errors;
    }
    QVERIFY2(errors >= 3, "srvView at construction, serverView for the sound, srvView for the channel change");
}

// An item's menu is open when the connection ends: the editor closes and
// takes its view, scene and items along. Nothing may run on them once the
// menu is gone, and the menu's entries no longer reach the freed item.
void TstSound3DWidget::itemMenuOutlivedByTheEditor()
{
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    CustomGraphicsItem* carol = itemNamed(w, QStringLiteral("Carol"));
    QVERIFY(carol);
    QGraphicsView* view = w->m_pGraphicsView;
    const QPoint at = view->mapFromScene(carol->sceneBoundingRect().center());
    QPointer<QMenu> shown;
    int entries = 0;
    // The timers below end with this function (the menu opens without a
    // loop of its own, so they may still be pending when it returns).
    QObject scope;
    QTimer::singleShot(0, &scope, [this, &scope, &shown, &entries] {
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (shown) entries = int(shown->actions().size());
        emit m_live->view->connectionLost(m_live->handler());
        // The user picks an entry after the editor went: it must reach
        // nothing, and the menu goes.
        QTimer::singleShot(0, &scope, [&shown] {
            if (!shown) return;
            const QList<QAction*> actions = shown->actions();
            for (QAction* action : actions) action->trigger();
            shown->close();
        });
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QTRY_VERIFY(m_editor.isNull());
    QTRY_VERIFY(shown.isNull());
    QCOMPARE(entries, 2);
}

QTEST_MAIN(TstSound3DWidget)
// The channel group id is an unsigned 32-bit value of the server: an id
// from 2^31 on is the item's group as the server sent it, whether read as
// the client is added or when its channel group changes.
void TstSound3DWidget::wideChannelGroupID_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("added") << false;
    QTest::newRow("channel group changed") << true;
}

void TstSound3DWidget::wideChannelGroupID()
{
    QFETCH(bool, changed);
    constexpr uint64 kWide = 3000000005ull;
    QVERIFY(m_live->server->scriptJoin({kWideGroup, liveview::kDefault, "Wide"},
                                       {{"client_channel_group_id", std::to_string(kWide)}}));
    // The client leaves however the row ends, for the next row to join again.
    const auto leave = qScopeGuard([this] {
        if (m_live->server->scriptLeave(kWideGroup, 8, "gone"))
            (void)QTest::qWaitFor([&] { return m_live->view->treeModel()->getClientItem(kWideGroup) == nullptr; }, 10000);
    });
    QVERIFY(QTest::qWaitFor([&] { return m_live->view->treeModel()->getClientItem(kWideGroup) != nullptr; }, 10000));
    Sound3DWidget* w = openEditor();
    QVERIFY(w);
    w->addClient(0, 0, kWideGroup, false, QString(), QString());
    CustomGraphicsItem* item = itemNamed(w, QStringLiteral("Wide"));
    QVERIFY(item);
    if (changed) {
        item->m_channelGroupID = 0;
        w->onChannelGroupChanged(m_live->handler(), kWide, liveview::kDefault, kWideGroup);
    }
    QCOMPARE(item->m_channelGroupID, kWide);
}

#include "tst_sound3dwidget.moc"
