// The 3D sound editor end to end in the real main window: two identities in
// two tabs on one loopback server. Alice opens the editor from her channel's
// menu entry, drags Bob to the right and applies: the layout is stored,
// and the editor opened again shows him there; a later drag closed with
// Discard leaves the stored place. Bob then talks a steady tone: Alice's
// playback (the file backend) holds him clearly louder on the right while
// 3D sound is on, and equally loud on both sides once it is off.
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "audio/customgraphicsitem.h"
#include "audio/notificationids.h"
#include "audio/notifications.h"
#include "audio/sound3Dwidget.h"
#include "audio/sound3dmanager.h"
#include "foundation/seams.h"
#include "foundation/uilog.h"
#include "audiomainwindowfixture.h"
#include "audiotestsupport.h"
#include "tree/treeview.h"

using namespace audiomainwindow;

namespace {

// The real editor behind the channel menu's entry; everything else as the
// session's notification stand-in.
class EditorNotifications : public TextNotifications {
public:
    bool isSound3DActive() const override { return Sound3DManager::instance()->is3DSoundEnabled(); }
    SvSound3DWidget* makeSound3DWidget(uint64 scHandlerID, const QString& channelPath) override {
        return new Sound3DWidget(scHandlerID, channelPath);
    }
    void updateCurrentServer3D() override { Sound3DManager::instance()->updateCurrentServer(); }
};

class AnsweringPrompts : public PromptSeam {
public:
    mutable int asked = 0;
    int answer = NoButton;
    int askButtons(QWidget*, const Message&, int, int, bool) const override {
        ++asked;
        return answer;
    }
};

Sound3DWidget* openEditor()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<Sound3DWidget*>(w)) return editor;
    return nullptr;
}

CustomGraphicsItem* itemOf(Sound3DWidget* w, const QString& name)
{
    for (CustomGraphicsItem* i : w->items())
        if (i->m_name == name) return i;
    return nullptr;
}

}  // namespace

class TestSound3DMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void editorFromChannelMenuAppliesAndDiscards();
    void testSoundFromTheTab();
    void appliedPlaceIsHeardOnTheRight();
    // Last: Alice's tab disconnects.
    void editorClosesWhenTheTabDisconnects();
    void cleanupTestCase();

private:
    Sound3DWidget* openFromMenu();
    void dragRight(Sound3DWidget* w, CustomGraphicsItem* item, int x);

    TwoTabs m_tabs;
    Session& m_session = m_tabs.session;
    std::shared_ptr<EditorNotifications> m_notifications = std::make_shared<EditorNotifications>();
    AnsweringPrompts m_prompts;
    QPointer<ServerView>& m_alice = m_tabs.alice;
    QPointer<ServerView>& m_bob = m_tabs.bob;
};

void TestSound3DMainWindow::initTestCase()
{
    m_tabs.start([this] {
        ServerViewSeams::current().notifications = m_notifications;
        foundationseams::setPrompts(&m_prompts);
    });
    if (QTest::currentTestFailed()) return;
    Sound3DManager::instance()->set3DSoundEnabled(true);
}

// As the channel's menu entry runs it on Alice's own channel.
Sound3DWidget* TestSound3DMainWindow::openFromMenu()
{
    TreeItem* channel = m_alice->treeModel()->getChannelItem(m_alice->getCurrentChannelID());
    if (!channel) return nullptr;
    m_alice->treeView()->setCurrentIndex(m_alice->treeModel()->indexOf(channel));
    m_alice->onSetup3DSound();
    Sound3DWidget* w = openEditor();
    if (w && !QTest::qWaitForWindowExposed(w)) return nullptr;
    return w;
}

void TestSound3DMainWindow::dragRight(Sound3DWidget* w, CustomGraphicsItem* item, int x)
{
    QGraphicsView* view = w->m_pGraphicsView;
    const QPoint from = view->mapFromScene(item->scenePos() + QPointF(8, 8));
    const QPoint to = view->mapFromScene(QPointF(x + 8, item->scenePos().y() + 8));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(view->viewport(), from + (to - from) * step / 8);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
}

void TestSound3DMainWindow::editorFromChannelMenuAppliesAndDiscards()
{
    QPointer<Sound3DWidget> w = openFromMenu();
    QVERIFY(w);
    QVERIFY(w->windowTitle().startsWith(QStringLiteral("[3D Sound] ")));
    QVERIFY(itemOf(w, QStringLiteral("Alice")));
    CustomGraphicsItem* bob = itemOf(w, QStringLiteral("Bob"));
    QVERIFY(bob);
    // Opening again raises the same window.
    QCOMPARE(openFromMenu(), w.data());

    const int rightEdge = w->sceneSize().width() - 20;
    dragRight(w, bob, rightEdge);
    QCOMPARE(int(bob->pos().x()), rightEdge);
    QVERIFY(w->isModified());
    QVERIFY(bob->m_pos.x > 9.9f);
    w->buttonBox->button(QDialogButtonBox::Apply)->click();
    QVERIFY(!w->isModified());
    const QString key = Sound3DManager::positionsKey(w->m_serverUniqueID);
    const QString row = SettingsDatabase::instance()->getValue(QStringLiteral("Positions3D"), key).toString();
    QVERIFY2(row.contains(QStringLiteral("Name=Bob\n")) && row.contains(QStringLiteral("PosX=10\n")), qPrintable(row));
    w->close();
    QCOMPARE(m_prompts.asked, 0);
    QTRY_VERIFY(w.isNull());

    // Opened again, Bob is where he was put.
    w = openFromMenu();
    QVERIFY(w);
    bob = itemOf(w, QStringLiteral("Bob"));
    QVERIFY(bob);
    QCOMPARE(int(bob->pos().x()), rightEdge);

    // A drag to the middle closed with Discard leaves the stored place.
    dragRight(w, bob, rightEdge / 2);
    QVERIFY(w->isModified());
    m_prompts.answer = PromptSeam::Discard;
    w->close();
    QCOMPARE(m_prompts.asked, 1);
    QTRY_VERIFY(w.isNull());
    const Sound3DEntry* entry = Sound3DManager::findEntry(Sound3DManager::serverUniqueIdentifier(m_alice->getServerConnectionHandlerID()),
                                                          m_alice->getCurrentChannelID(), Sound3DEntry::Client,
                                                          m_alice->treeModel()->getClientItem(m_bob->getClientID())->getUniqueIdentifier());
    QVERIFY(entry);
    QCOMPARE(entry->m_pos.x, 10.0f);
    w = openFromMenu();
    QVERIFY(w);
    QCOMPARE(int(itemOf(w, QStringLiteral("Bob"))->pos().x()), rightEdge);
    m_prompts.answer = PromptSeam::NoButton;
    w->close();
    QTRY_VERIFY(w.isNull());
}

// The test sound of an item is named by the pack of its connection's tab,
// found in the main window's server tabs: Bob's item in Alice's editor plays
// the 3D test sound of Alice's pack on her connection.
void TestSound3DMainWindow::testSoundFromTheTab()
{
    // The session's announcements are the text stand-in: the program's
    // service is made here, on the program's own sound folder, and goes
    // again so that nothing else of the session sounds.
    QVERIFY(Notifications::existingInstance() == nullptr);
    Notifications* notifications = Notifications::instance();
    // Alice's tab is given the program's built-in pack and a playback
    // device (the file backend, output discarded).
    const uint64 a = m_alice->getServerConnectionHandlerID();
    const QString before = m_alice->getSoundPackName();
    const auto drop = qScopeGuard([this, a, before] {
        vmxclient_closePlaybackDevice(a);
        m_alice->setSoundPackName(before);
        Notifications::destroyInstance();
    });
    vmxclient_closePlaybackDevice(a);
    QCOMPARE(vmxclient_openPlaybackDevice(a, "file", "play;pace=fast"), 0u);
    const QString pack = QStringLiteral("default");
    m_alice->setSoundPackName(pack);
    notifications->loadSoundPack(pack);
    QVERIFY(!notifications->getWaveFile(pack, NotificationId(notify::SPECIAL_3D_TEST)).isEmpty());
    QPointer<Sound3DWidget> w = openFromMenu();
    QVERIFY(w);
    CustomGraphicsItem* bob = itemOf(w, QStringLiteral("Bob"));
    QVERIFY(bob);
    QStringList lines;
    uilog::setObserverForTesting([&lines](int, const QString& text, const QString&) { lines.append(text); });
    bob->playTestSound(false);
    uilog::setObserverForTesting({});
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(bob->m_waveHandle != 0, "the pack's 3D test sound plays");
    bob->playTestSound(true);
    w->close();
    QTRY_VERIFY(w.isNull());
}

// Energy of the left and the right channel of what Alice's connection plays
// in two seconds, from a fresh file device.
static void heardByAlice(uint64 a, const QString& out, double* left, double* right)
{
    const int frames = 48000 * 2;
    vmxclient_closePlaybackDevice(a);
    const QByteArray id = "play;rate=48000;frames=" + QByteArray::number(frames) + ";file=" + QFile::encodeName(out);
    QCOMPARE(vmxclient_openPlaybackDevice(a, "file", id.constData()), 0u);
    // The library forgets placements with the device: every connected tab
    // is placed again as switching 3D sound on does.
    const bool on = Sound3DManager::instance()->is3DSoundEnabled();
    Sound3DManager::instance()->set3DSoundEnabled(!on);
    Sound3DManager::instance()->set3DSoundEnabled(on);
    const bool done = audiotest::waitForStereoWav(out, frames, kWaitMs);
    vmxclient_closePlaybackDevice(a);
    QVERIFY2(done, "the playback file was completed");
    const QVector<qint16> samples = audiotest::samplesOf(out);
    *left = 0;
    *right = 0;
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        *left += double(samples[i]) * samples[i];
        *right += double(samples[i + 1]) * samples[i + 1];
    }
}

void TestSound3DMainWindow::appliedPlaceIsHeardOnTheRight()
{
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const uint64 a = m_alice->getServerConnectionHandlerID();
    const uint64 b = m_bob->getServerConnectionHandlerID();
    const anyID bobId = m_bob->getClientID();
    const Sound3DEntry* entry = Sound3DManager::findEntry(Sound3DManager::serverUniqueIdentifier(a),
                                                          m_alice->getCurrentChannelID(), Sound3DEntry::Client,
                                                          m_alice->treeModel()->getClientItem(bobId)->getUniqueIdentifier());
    QVERIFY(entry);
    QCOMPARE(entry->m_pos.x, 10.0f);

    const QString tone = files.filePath(QStringLiteral("bob.wav"));
    QVERIFY(audiotest::writeFile(tone, audiotest::toneWav(30000, 330.0)));
    m_bob->setInputMuted(false);
    m_bob->setInputDeactivated(false);
    const QByteArray device = "cap;period=480;file=" + QFile::encodeName(tone);
    QCOMPARE(vmxclient_openCaptureDevice(b, "file", device.constData()), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "vad", "false"), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "agc", "false"), 0u);
    QCOMPARE(vmxclient_setPreProcessorConfigValue(b, "denoise", "false"), 0u);
    vmxclient_activateCaptureDevice(b);
    struct Quiet {
        uint64 h;
        ~Quiet() { vmxclient_closeCaptureDevice(h); }
    } quiet{b};
    // Bob sends (Alice hears talking only with a playback device open).
    QTRY_VERIFY_WITH_TIMEOUT(m_bob->treeModel()->getClientItem(bobId)->isTalking(), kWaitMs);

    double left = 0;
    double right = 0;
    QVERIFY(Sound3DManager::instance()->is3DSoundEnabled());
    heardByAlice(a, files.filePath(QStringLiteral("on.wav")), &left, &right);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(right > 2 * left && left > 0, qPrintable(QStringLiteral("left %1 right %2").arg(left).arg(right)));

    Sound3DManager::instance()->set3DSoundEnabled(false);
    heardByAlice(a, files.filePath(QStringLiteral("off.wav")), &left, &right);
    Sound3DManager::instance()->set3DSoundEnabled(true);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(right > 0 && std::abs(right - left) < 0.05 * right,
             qPrintable(QStringLiteral("left %1 right %2").arg(left).arg(right)));
}

// The window of a tab that lost its connection would go on showing and
// placing clients who are gone: it closes, without a question about an
// edit not applied (dropped, as Discard does).
void TestSound3DMainWindow::editorClosesWhenTheTabDisconnects()
{
    QPointer<Sound3DWidget> w = openFromMenu();
    QVERIFY(w);
    CustomGraphicsItem* bob = itemOf(w, QStringLiteral("Bob"));
    QVERIFY(bob);
    dragRight(w, bob, 0);
    QVERIFY(w->isModified());
    m_prompts.asked = 0;
    m_alice->onDisconnectRequest(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_alice->getConnectStatus() == STATUS_DISCONNECTED, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWaitMs);
    QCOMPARE(m_prompts.asked, 0);
    QVERIFY(m_alice->sound3DWidget() == nullptr);
}

void TestSound3DMainWindow::cleanupTestCase()
{
    foundationseams::setPrompts(nullptr);
    m_session.quit();
}

int main(int argc, char** argv)
{
    VMXApplication app(argc, argv);
    TestSound3DMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sound3dmainwindow.moc"
