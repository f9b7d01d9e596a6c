// A real server view with the real identity store behind its seam, logging
// in to a loopback server that demands security level 10: the server
// refuses, the security level dialog opens with 10 and its warning, runs,
// the tab stores the improved identity (same unique identifier) and
// connects again with it.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "foundation/uilog.h"
#include "identities/identitymanager.h"
#include "identities/identitymanager_seams.h"
#include "identities/identityqualitywidget.h"
#include "identitytestsupport.h"
#include "liveviewfixture.h"
#include "ui_identityqualitywidget.h"

namespace {
constexpr int kWaitMs = 60000;

int attempts(liveview::LiveView& live) {
    int n = 0;
    for (const SvChat::Line& l : live.seams.chat->linesOf(live.view->getServerConnectionHandlerID()))
        if (l.text.startsWith(QLatin1String("Trying to connect to server"))) ++n;
    return n;
}
}  // namespace

class IdentityLiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demandedLevelImprovedAndConnected();
    void improvedIdentityStillConnects();

private:
    QTemporaryDir m_dir;
};

void IdentityLiveTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    identitytest::useFreshConfiguration(m_dir);
    (void)liveview::Process::get();  // the library and the bridge
    QVERIFY(!liveview::Process::get().identity.isEmpty());
    // The wait after the target is reached belongs to the real dialog.
    ImproverThread::setSleepForTesting([](unsigned long) {});
}

void IdentityLiveTest::demandedLevelImprovedAndConnected() {
    QStringList logged;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { logged << text; });
    liveview::LiveView live;
    ServerViewSeams::current().identities = std::make_shared<StoreSvIdentities>();
    const QString identity = identitytest::newLevel8Identity();
    QVERIFY(!identity.isEmpty());
    const QString uid = identitytest::uidOf(identity);
    QString def = QStringLiteral("Main");
    IdentityManager::writeStore({{QStringLiteral("Main"), identity, QStringLiteral("Chat Tester"), QString()}}, &def);

    live.config.loginRules.minSecurityLevel = 10;
    live.server = std::make_unique<liveview::LoopbackServer>(live.config);
    live.server->start();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = live.server->port();
    info.nickname = QStringLiteral("Chat Tester");
    info.identity = QStringLiteral("Main");
    live.view = new ServerView(nullptr, nullptr, info);

    QTRY_VERIFY_WITH_TIMEOUT(IdentityQualityWidget::instance() != nullptr, kWaitMs);
    QPointer<IdentityQualityWidget> dialog = IdentityQualityWidget::instance();
    QCOMPARE(dialog->form()->requestedQualitySpinBox->value(), 10);
    QVERIFY(dialog->form()->topInfoLabel->isVisible());
    QVERIFY(dialog->form()->topInfoLabel->text().contains(QLatin1String("red")));
    // The user starts the search once the refused attempt is over.
    QTRY_COMPARE_WITH_TIMEOUT(live.view->getConnectStatus(), int(STATUS_DISCONNECTED), kWaitMs);
    dialog->form()->startButton->click();

    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), kWaitMs);  // closes itself at the end
    const QString stored = IdentityManager::getIdentity(QStringLiteral("Main"));
    QVERIFY(identitytest::levelOf(stored) >= 10);
    QCOMPARE(identitytest::uidOf(stored), uid);
    // The tab took the improved identity, tries again with it and gets in:
    // the server (a new session from the same address) accepts the same
    // unique identifier at the level it demands.
    QTRY_VERIFY_WITH_TIMEOUT(attempts(live) >= 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(live.view->getConnectStatus(), int(STATUS_CONNECTION_ESTABLISHED), kWaitMs);
    QCOMPARE(live.server->sessionCount(), size_t(2));
    QVERIFY(live.server->clientId(1) != 0);
    QCOMPARE(QString::fromStdString(live.server->uniqueIdOf(1)), uid);
    for (const SvChat::Line& l : live.seams.chat->linesOf(live.view->getServerConnectionHandlerID()))
        QVERIFY2(!l.text.startsWith(QLatin1String("Failed to connect")), qPrintable(l.text));
    uilog::setObserverForTesting({});
    // Neither identity's key part reached a log line or the tab.
    QStringList shown = logged;
    for (const SvChat::Line& l : live.seams.chat->linesOf(live.view->getServerConnectionHandlerID())) shown << l.text;
    const QString all = shown.join(QLatin1Char('\n'));
    for (const QString& secret : {identity, stored})
        QVERIFY(!all.contains(secret.mid(secret.indexOf(QLatin1Char('V')) + 1).left(24)));
}

// An identity improved by the library logs in with the store behind the tab.
void IdentityLiveTest::improvedIdentityStillConnects() {
    liveview::LiveView live;
    ServerViewSeams::current().identities = std::make_shared<StoreSvIdentities>();
    const QString identity = identitytest::newLevel8Identity();
    char* improved = nullptr;
    QCOMPARE(vmxclient_improveIdentitySecurityLevel(identity.toUtf8().constData(), 10, &improved), 0u);
    const QString better = QString::fromUtf8(improved);
    vmxclient_freeMemory(improved);
    QString def = QStringLiteral("Main");
    IdentityManager::writeStore({{QStringLiteral("Main"), better, QStringLiteral("Chat Tester"), QString()}}, &def);
    ConnectInfo info;
    info.identity = QStringLiteral("Main");
    QVERIFY(live.connect(info));
}

QTEST_MAIN(IdentityLiveTest)
#include "tst_identitylive.moc"
