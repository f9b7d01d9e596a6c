// The security level dialog and its worker on the real library: proposals,
// the single instance, runs that end at once, the estimate, stopping in the
// middle of a search and between two searches, and where the result goes.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <atomic>

#include "identities/identitymanager.h"
#include "identities/identitymanager_seams.h"
#include "identities/identityqualitywidget.h"
#include "identitytestsupport.h"
#include "ui_identityqualitywidget.h"

namespace {
constexpr int kWaitMs = 60000;
// Far beyond what a test run reaches: the search runs until stopped.
constexpr quint32 kUnreachable = 60;
}  // namespace

class IdentityQualityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void proposals_data();
    void proposals();
    void wrappedTextsFitTheWindow_data();
    void wrappedTextsFitTheWindow();
    void secondOpenReturnsNothing();
    void serverTabGetsNoSecondDialog();
    void atOrBelowTargetFinishesAtOnce();
    void counterOfIdentity_data();
    void counterOfIdentity();
    void estimate_data();
    void estimate();
    void infiniteShownAsText();
    void eachStepHandedBackFromTheIdentitiesDialog();
    void closingMidSearchEndsTheThread();
    void stopBetweenTwoSearchesIsKept();
    void resultStoredWhenNobodyTakesIt();
    void resultOfAnotherKeyNotStored_data();
    void resultOfAnotherKeyNotStored();
    void serverTabResultGoesToTheRecordHoldingItsKey_data();
    void serverTabResultGoesToTheRecordHoldingItsKey();
    void resultFollowsARenamedRecord();

private:
    QTemporaryDir m_dir;
    QString m_identity;  // level 8, made once
};

void IdentityQualityTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    identitytest::useFreshConfiguration(m_dir);
    QVERIFY(identitytest::initLibrary());
    m_identity = identitytest::newLevel8Identity();
    QCOMPARE(identitytest::levelOf(m_identity), 8);
    // The wait after the target is reached belongs to the real dialog; here
    // it is skipped so a finished run ends at once.
    ImproverThread::setSleepForTesting([](unsigned long) {});
}

void IdentityQualityTest::init() { identitytest::clearIdentities(); }

void IdentityQualityTest::cleanup() {
    ImproverThread::setBeforeSearchForTesting({});
    if (IdentityQualityWidget* w = IdentityQualityWidget::instance()) delete w;
    QVERIFY(IdentityQualityWidget::instance() == nullptr);
}

void IdentityQualityTest::proposals_data() {
    QTest::addColumn<quint32>("requested");
    QTest::addColumn<int>("spin");
    QTest::addColumn<bool>("warning");
    QTest::newRow("from the identities dialog") << IdentityQualityWidget::kNoLevel << 9 << false;
    QTest::newRow("server demands 10") << quint32(10) << 10 << true;
    QTest::newRow("above 128") << quint32(500) << 128 << true;
}

void IdentityQualityTest::proposals() {
    QFETCH(quint32, requested);
    QFETCH(int, spin);
    QFETCH(bool, warning);
    IdentityQualityWidget* w = IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, requested);
    QVERIFY(w != nullptr);
    QCOMPARE(w->form()->requestedQualitySpinBox->value(), spin);
    QCOMPARE(w->form()->currentQualityLabel->text(), QStringLiteral("8"));
    QCOMPARE(w->form()->identityLineEdit->text(), identitytest::uidOf(m_identity));
    QCOMPARE(w->form()->topInfoLabel->isVisible(), warning);
    QCOMPARE(w->form()->topLine->isVisible(), warning);
    QCOMPARE(w->form()->estimatedLabel->text(), QStringLiteral("Unknown"));
    // A window of its own with the system menu and nothing more asked of the
    // window manager (a close box hint would make it drop the other functions).
    QVERIFY(w->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

void IdentityQualityTest::wrappedTextsFitTheWindow_data() {
    QTest::addColumn<quint32>("requested");
    QTest::newRow("from the identities dialog") << IdentityQualityWidget::kNoLevel;
    QTest::newRow("server demands 10") << quint32(10);
}

void IdentityQualityTest::wrappedTextsFitTheWindow() {
    // The red warning and the hint below wrap over several lines: each gets
    // the height its lines need, none is cut off.
    QFETCH(quint32, requested);
    IdentityQualityWidget* w = IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, requested);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (QLabel* label : {w->form()->topInfoLabel, w->form()->infoLabel}) {
        if (!label->isVisible()) continue;
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(label->objectName())
                                .arg(label->height())
                                .arg(label->heightForWidth(label->width()))));
    }
}

void IdentityQualityTest::secondOpenReturnsNothing() {
    IdentityQualityWidget* first = IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, 10);
    QVERIFY(first != nullptr);
    QVERIFY(IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("B"), m_identity, 20) == nullptr);
    QCOMPARE(IdentityQualityWidget::instance(), first);
    QCOMPARE(first->form()->requestedQualitySpinBox->value(), 10);
}

void IdentityQualityTest::serverTabGetsNoSecondDialog() {
    QString def = QStringLiteral("A");
    IdentityManager::writeStore({{QStringLiteral("A"), m_identity, QStringLiteral("nick"), QString()}}, &def);
    StoreSvIdentities tab;
    int calls = 0;
    QVERIFY(tab.improveIdentity(QStringLiteral("A"), 10, [&](const QString&, const QString&, bool*) { ++calls; }));
    QCOMPARE(IdentityQualityWidget::instance()->form()->requestedQualitySpinBox->value(), 10);
    QVERIFY(IdentityQualityWidget::instance()->form()->topInfoLabel->isVisible());
    QVERIFY(!tab.improveIdentity(QStringLiteral("A"), 12, [&](const QString&, const QString&, bool*) { ++calls; }));
    QCOMPARE(calls, 0);
}

void IdentityQualityTest::atOrBelowTargetFinishesAtOnce() {
    QPointer<IdentityQualityWidget> w =
        IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, 8);
    QSignalSpy available(w.data(), &IdentityQualityWidget::identityAvailable);
    connect(w.data(), &IdentityQualityWidget::identityAvailable, this,
            [](const QString&, const QString&, bool* handled) { *handled = true; });
    w->form()->startButton->click();
    // Opened for a server: the result is handed back once and the dialog
    // closes itself.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWaitMs);
    QCOMPARE(available.size(), 1);
    QCOMPARE(available[0][1].toString(), m_identity);
}

void IdentityQualityTest::counterOfIdentity_data() {
    QTest::addColumn<QString>("identity");
    QTest::addColumn<qulonglong>("counter");
    QTest::newRow("plain") << QStringLiteral("1234Vabc") << qulonglong(1234);
    QTest::newRow("no V") << QStringLiteral("1234abc") << qulonglong(0);
    QTest::newRow("not a number") << QStringLiteral("12a4Vabc") << qulonglong(0);
    QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999Vabc") << qulonglong(0);
    QTest::newRow("empty") << QString() << qulonglong(0);
}

void IdentityQualityTest::counterOfIdentity() {
    QFETCH(QString, identity);
    QFETCH(qulonglong, counter);
    QCOMPARE(qulonglong(ImproverThread::getCounter(identity)), counter);
}

void IdentityQualityTest::estimate_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("level");
    QTest::addColumn<qulonglong>("expected");
    QTest::newRow("no samples") << 100.0 << 0 << 20 << qulonglong(0);
    QTest::newRow("no rate") << 0.0 << 3 << 20 << qulonglong(0);
    // 2^20 counters at 1024 per ms: 1024 ms (e^x truncated).
    QTest::newRow("2^20 at 1024/ms") << 1024.0 << 1 << 20 << qulonglong(1024);
    // x = 64 ln 2 - ln 1 = 44.36: infinite.
    QTest::newRow("exponent 44.36") << 1.0 << 1 << 64 << qulonglong(ImproverThread::kInfinite);
    QTest::newRow("just below") << 1.0 << 1 << 63 << qulonglong(9223372036854775807ull);
}

void IdentityQualityTest::estimate() {
    QFETCH(double, rate);
    QFETCH(int, samples);
    QFETCH(int, level);
    QFETCH(qulonglong, expected);
    ImproverThread t;
    t.setRateForTesting(rate, samples);
    const quint64 got = t.estimateTime(level);
    if (expected == ImproverThread::kInfinite || expected == 0)
        QCOMPARE(qulonglong(got), expected);
    else  // the double's last digits
        QVERIFY2(qAbs(double(got) - double(expected)) <= qMax(1.0, double(expected) * 1e-6),
                 qPrintable(QString::number(got)));
}

void IdentityQualityTest::infiniteShownAsText() {
    IdentityQualityWidget* w = IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, 10);
    w->onIdentityQualityUpdated(m_identity, ImproverThread::kInfinite);
    QCOMPARE(w->form()->estimatedLabel->text(), QStringLiteral("Infinite"));
    w->onIdentityQualityUpdated(m_identity, 5230);
    QCOMPARE(w->form()->estimatedLabel->text(), QStringLiteral("00:05.23"));
}

void IdentityQualityTest::eachStepHandedBackFromTheIdentitiesDialog() {
    QPointer<IdentityQualityWidget> w =
        IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity);
    QList<QString> steps;
    connect(w.data(), &IdentityQualityWidget::identityAvailable, this,
            [&](const QString& name, const QString& identity, bool* handled) {
                QCOMPARE(name, QStringLiteral("A"));
                steps.append(identity);
                *handled = true;
            });
    w->form()->requestedQualitySpinBox->setValue(10);
    w->form()->startButton->click();
    QVERIFY(!w->form()->startButton->isEnabled());
    QCOMPARE(w->form()->progressBar->maximum(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->startButton->isEnabled(), kWaitMs);
    QVERIFY(!w.isNull());  // stays open
    // One step per level until 10 (a step may pass more than one level).
    QVERIFY(!steps.isEmpty() && steps.size() <= 2);
    QVERIFY(identitytest::levelOf(steps.first()) >= 9);
    QVERIFY(identitytest::levelOf(steps.last()) >= 10);
    QCOMPARE(identitytest::uidOf(steps.last()), identitytest::uidOf(m_identity));
    QCOMPARE(w->currentLevel(), identitytest::levelOf(steps.last()));
    QCOMPARE(w->form()->progressBar->maximum(), 100);
    QCOMPARE(w->form()->infoLabel->text(), QStringLiteral("<p>Finished improving security level.</p>"));
}

void IdentityQualityTest::closingMidSearchEndsTheThread() {
    QPointer<IdentityQualityWidget> w =
        IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, kUnreachable);
    QSignalSpy available(w.data(), &IdentityQualityWidget::identityAvailable);
    std::atomic<int> searches{0};
    ImproverThread::setBeforeSearchForTesting([&] { ++searches; });
    w->form()->startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(searches.load() >= 3, kWaitMs);  // deep in the run
    QPointer<ImproverThread> thread = w->thread();
    QVERIFY(thread->isRunning());
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWaitMs);
    QCOMPARE(available.size(), 0);  // nothing handed back from that run
}

void IdentityQualityTest::stopBetweenTwoSearchesIsKept() {
    // The close lands after one search returned and before the next one
    // starts: the library's stop flag is armed again by that next search,
    // so only the thread's own flag can end it.
    QPointer<IdentityQualityWidget> w =
        IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, kUnreachable);
    std::atomic<int> searches{0};
    std::atomic<bool> stopSeen{false};
    ImproverThread* thread = nullptr;
    ImproverThread::setBeforeSearchForTesting([&] {
        if (++searches < 2) return;
        // Hold the thread between two searches until the stop arrived.
        while (!thread->stopRequested()) QThread::yieldCurrentThread();
        stopSeen = true;
    });
    w->form()->startButton->click();
    thread = w->thread();
    QTRY_VERIFY_WITH_TIMEOUT(searches.load() >= 2, kWaitMs);
    w->close();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWaitMs);
    QVERIFY(stopSeen.load());
    QCOMPARE(searches.load(), 2);
}

void IdentityQualityTest::resultStoredWhenNobodyTakesIt() {
    QString def = QStringLiteral("A");
    IdentityManager::writeStore({{QStringLiteral("A"), m_identity, QStringLiteral("nick"), QString()}}, &def);
    QVERIFY(IdentityManager::instance() == nullptr);
    QPointer<IdentityQualityWidget> w =
        IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("A"), m_identity, 9);
    w->form()->startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWaitMs);
    const QString stored = IdentityManager::getIdentity(QStringLiteral("A"));
    QVERIFY(identitytest::levelOf(stored) >= 9);
    QCOMPARE(identitytest::uidOf(stored), identitytest::uidOf(m_identity));
}

void IdentityQualityTest::resultOfAnotherKeyNotStored_data() {
    QTest::addColumn<QString>("name");
    // An identity added in the identities dialog and improved there, and
    // the dialog then closed with Discard: no record bears its name, and
    // the name lookup's fallback would put it over the default identity.
    QTest::newRow("unsaved identity") << QStringLiteral("New identity");
    // The record of that name was replaced by another key meanwhile.
    QTest::newRow("record holds another key") << QStringLiteral("A");
}

void IdentityQualityTest::resultOfAnotherKeyNotStored() {
    QFETCH(QString, name);
    QString def = QStringLiteral("A");
    IdentityManager::writeStore({{QStringLiteral("A"), m_identity, QStringLiteral("nick"), QString()}}, &def);
    const QString other = identitytest::newLevel8Identity();
    QVERIFY(identitytest::uidOf(other) != identitytest::uidOf(m_identity));
    QPointer<IdentityQualityWidget> w = IdentityQualityWidget::showIdentityQualityWidget(name, other);
    w->form()->requestedQualitySpinBox->setValue(9);
    w->form()->startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->startButton->isEnabled(), kWaitMs);
    QVERIFY(identitytest::levelOf(w->identity()) >= 9);
    // The user's key stays as it was.
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("A")), m_identity);
    QCOMPARE(IdentityManager::getIdentityList(), QStringList{QStringLiteral("A")});
}

void IdentityQualityTest::serverTabResultGoesToTheRecordHoldingItsKey_data() {
    // A server refused the tab's identity; while its level is raised the
    // user changes the store so that the tab's identity name finds another
    // record. The result must not be thrown away (hours of work) nor put
    // over that other record's key: it goes into the record holding its key.
    QTest::addColumn<QString>("tabName");         // the tab's identity name
    QTest::addColumn<QString>("secondNameAfter");  // B's name after the change
    QTest::addColumn<QString>("defaultAfter");
    QTest::addColumn<QString>("holder");     // record expected to hold the result
    QTest::addColumn<QString>("untouched");  // record whose key stays
    // B renamed to C: the tab still knows B, which the lookup takes for
    // the default identity A.
    QTest::newRow("identity renamed") << QStringLiteral("B") << QStringLiteral("C") << QStringLiteral("A")
                                      << QStringLiteral("C") << QStringLiteral("A");
    // The tab uses the default identity A; the default becomes B.
    QTest::newRow("default changed") << QString() << QStringLiteral("B") << QStringLiteral("B")
                                     << QStringLiteral("A") << QStringLiteral("B");
}

void IdentityQualityTest::serverTabResultGoesToTheRecordHoldingItsKey() {
    QFETCH(QString, tabName);
    QFETCH(QString, secondNameAfter);
    QFETCH(QString, defaultAfter);
    QFETCH(QString, holder);
    QFETCH(QString, untouched);
    const QString other = identitytest::newLevel8Identity();
    QString def = QStringLiteral("A");
    IdentityManager::writeStore({{QStringLiteral("A"), m_identity, QStringLiteral("nick"), QString()},
                                 {QStringLiteral("B"), other, QStringLiteral("nick"), QString()}},
                                &def);
    const QString improving = IdentityManager::getIdentity(tabName);
    StoreSvIdentities tab;
    int calls = 0;
    QVERIFY(tab.improveIdentity(tabName, 9, [&](const QString& name, const QString& identity, bool* handled) {
        // What the server tab does with it.
        ++calls;
        tab.setIdentity(name, identity);
        *handled = true;
    }));
    QPointer<IdentityQualityWidget> w = IdentityQualityWidget::instance();
    def = defaultAfter;
    IdentityManager::writeStore({{QStringLiteral("A"), m_identity, QStringLiteral("nick"), QString()},
                                 {secondNameAfter, other, QStringLiteral("nick"), QString()}},
                                &def);
    const QString untouchedKey = IdentityManager::getIdentity(untouched);
    w->form()->startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), kWaitMs);
    // The tab neither stores it under the name nor connects with it.
    QCOMPARE(calls, 0);
    const QString stored = IdentityManager::getIdentity(holder);
    QVERIFY(identitytest::levelOf(stored) >= 9);
    QCOMPARE(identitytest::uidOf(stored), identitytest::uidOf(improving));
    QCOMPARE(IdentityManager::getIdentity(untouched), untouchedKey);
}

void IdentityQualityTest::resultFollowsARenamedRecord() {
    // Opened from the identities dialog for B, which the user then renamed
    // to C there and saved: the steps after that go to C, the record
    // holding B's key.
    const QString other = identitytest::newLevel8Identity();
    QString def = QStringLiteral("A");
    IdentityManager::writeStore({{QStringLiteral("A"), m_identity, QStringLiteral("nick"), QString()},
                                 {QStringLiteral("C"), other, QStringLiteral("nick"), QString()}},
                                &def);
    QPointer<IdentityQualityWidget> w = IdentityQualityWidget::showIdentityQualityWidget(QStringLiteral("B"), other);
    w->form()->requestedQualitySpinBox->setValue(9);
    w->form()->startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->startButton->isEnabled(), kWaitMs);
    const QString stored = IdentityManager::getIdentity(QStringLiteral("C"));
    QVERIFY(identitytest::levelOf(stored) >= 9);
    QCOMPARE(stored, w->identity());
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("A")), m_identity);
}

QTEST_MAIN(IdentityQualityTest)
#include "tst_identityquality.moc"
