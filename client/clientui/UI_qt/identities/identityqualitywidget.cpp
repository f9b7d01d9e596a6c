/*
 * Raises an identity's security level on a worker thread and shows the progress in one shared
 * dialog. The start button hands identity and target to the thread, whose run() loop searches for
 * one more level at a time and emits each result. Queued signals bring the results to the GUI
 * thread, where the dialog keeps the latest in m_identity and publishIdentity() offers it to
 * listeners before turning to the identity store. The thread works on its own copy of the
 * identity, which is replaced only between runs. Closing first marks the dialog as closing, then
 * stops the thread and waits for it.
 */
#include "identityqualitywidget.h"

#include <QCloseEvent>
#include <QLayout>
#include <QTimer>

#include <cmath>

#include <vmxclient/vmxclient.h>

#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "identities/identitymanager.h"
#include "ui_identityqualitywidget.h"

IdentityQualityWidget* IdentityQualityWidget::m_instance = nullptr;

namespace {

// How often closing repeats the library's stop while the thread still runs:
// a search that started after the first stop re-armed the library's one
// flag and would otherwise run through a whole level.
constexpr int kStopRepeatMs = 50;
// The wait after the target was reached, in steps that a stop cuts short.
constexpr unsigned long kHoldStepMs = 1000;

// An empty function means no replacement, and run() then sleeps for real. The worker reads this
// without a lock, so set it only while no search thread runs.
std::function<void(unsigned long)>& sleeper() {
    static std::function<void(unsigned long)> f;
    return f;
}

std::function<void()>& beforeSearch() {
    static std::function<void()> f;
    return f;
}

}  // namespace

// ---- the worker

ImproverThread::~ImproverThread() = default;

void ImproverThread::setSleepForTesting(std::function<void(unsigned long)> sleep) { sleeper() = std::move(sleep); }
void ImproverThread::setBeforeSearchForTesting(std::function<void()> hook) { beforeSearch() = std::move(hook); }

// "123V..." gives 123. A text that starts with "V", has other characters before it, or holds a
// number beyond 64 bits also gives 0, because toULongLong then reports failure.
quint64 ImproverThread::getCounter(const QString& identity) {
    const qsizetype v = identity.indexOf(QLatin1Char('V'));
    if (v < 0) return 0;
    bool ok = false;
    const quint64 counter = identity.left(v).toULongLong(&ok, 10);
    return ok ? counter : 0;
}

// Failure is reported as level 0, which run() takes as a reason to end rather than as a level to
// improve from.
int ImproverThread::currentSecurityLevel(const QString& identity) {
    unsigned int level = 0;
    const QByteArray bytes = identity.toUtf8();
    if (vmxclient_getIdentitySecurityLevel(bytes.constData(), &level) != 0) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Failed to get identity quality"), QString());
        return 0;
    }
    return int(level);
}

// Computes 2^level / rate through logarithms: 0.693... is ln 2, so x is the natural logarithm of
// the milliseconds. Level 20 at 1000 counters per ms gives x = 13.863 - 6.908 = 6.955, about 1048
// ms. Without a sample or with a zero rate the answer is 0, meaning unknown.
quint64 ImproverThread::estimateTime(int level) const {
    if (m_samples == 0 || m_rate == 0.0) return 0;
    const double x = level * 0.69314718056 - std::log(m_rate);
    // e^44.36 is about 2^64, so from here on the result would no longer fit into quint64.
    if (x >= 44.36) return kInfinite;
    const double ms = std::pow(2.71828182846, x);
    return ms <= 0.0 ? 0 : quint64(ms);
}

// Runs on the worker thread. An identity that is empty, unreadable or already at the target ends
// the run without any identityQualityUpdated, so the dialog then sees only finished().
void ImproverThread::run() {
    if (m_identity.isEmpty()) return;
    int level = currentSecurityLevel(m_identity);
    if (level == 0 || level >= m_targetLevel) return;
    // m_rate needs no reset: with m_samples at 0 the old rate has weight 0 in the first average.
    m_samples = 0;
    m_elapsed = 0;
    m_estimate = 0;
    m_holdTarget = 0;
    m_held = 0;
    // The stop flag is cleared by the dialog before the thread starts, so a
    // stop that arrives before this point is kept.
    if (m_stop) return;
    for (;;) {
        const quint64 counterBefore = getCounter(m_identity);
        QElapsedTimer watch;
        watch.start();
        if (beforeSearch()) beforeSearch()();
        // The library's stop flag is armed again by every search; a stop
        // that came in since the last step is honoured here instead.
        if (m_stop) break;
        const QByteArray bytes = m_identity.toUtf8();
        char* improved = nullptr;
        // Asking for just one level more yields a usable result after every step. From level 8 to
        // target 10 it asks for 9, then 10; the level is read back from the result, so a search
        // that lands higher skips steps.
        const unsigned int error =
            vmxclient_improveIdentitySecurityLevel(bytes.constData(), unsigned(level + 1), &improved);
        // m_identity still holds the last good step here, and that step has already been emitted.
        if (error != 0 || improved == nullptr) {
            uilog::write(LogLevel_ERROR, QStringLiteral("Failed to improve identity"), QString());
            return;
        }
        m_identity = QString::fromUtf8(improved);
        vmxclient_freeMemory(improved);
        level = currentSecurityLevel(m_identity);
        if (level == 0) return;
        if (level >= m_targetLevel) {
            // The wait is 60 percent of what the last estimate left over: estimate 10000 and
            // elapsed 5000 give 3000 ms, three steps. If the first search already reaches the
            // target, m_estimate is still 0 and there is no wait.
            if (m_holdTarget == 0 && m_estimate > m_elapsed)
                m_holdTarget = quint64(float(0.6) * float(m_estimate - m_elapsed));
            while (!m_stop && m_held < m_holdTarget) {
                if (sleeper())
                    sleeper()(kHoldStepMs);
                else
                    QThread::msleep(kHoldStepMs);
                m_held += kHoldStepMs;
            }
            // Ends the loop below, after the final identity has been emitted.
            m_stop = true;
            m_estimate = 0;
        } else if (!m_stop) {
            const qint64 t = watch.elapsed();
            const quint64 counterAfter = getCounter(m_identity);
            if (t > 0) {
                // The counters are unsigned, so a smaller value afterwards must count as 0 instead
                // of wrapping to a huge number. From 5000 to 65000 in 30 ms is 2000 per ms.
                const double tried = counterAfter >= counterBefore ? double(counterAfter - counterBefore) : 0.0;
                // Running mean over the steps: a first rate of 100 and a second of 200 give (200 +
                // 1 * 100) / 2 = 150. Steps under a millisecond are left out, as they would divide
                // by zero.
                m_rate = (tried / double(t) + m_samples * m_rate) / (m_samples + 1);
                ++m_samples;
            }
            m_estimate = estimateTime(m_targetLevel);
            m_elapsed += quint64(t);
        } else {
            m_estimate = 0;
        }
        emit identityQualityUpdated(m_identity, m_estimate);
        if (m_stop) break;
    }
}

// ---- the dialog

IdentityQualityWidget* IdentityQualityWidget::showIdentityQualityWidget(const QString& name, const QString& identity,
                                                                        quint32 requestedLevel) {
    // The constructor sets m_instance, so it is valid below in either case. With a dialog already
    // open the arguments are ignored and the result is null, which tells the caller not to connect
    // to it.
    IdentityQualityWidget* made = nullptr;
    if (m_instance == nullptr) made = new IdentityQualityWidget(name, identity, requestedLevel);
    m_instance->show();
    m_instance->raise();
    m_instance->activateWindow();
    return made;
}

IdentityQualityWidget::IdentityQualityWidget(const QString& name, const QString& identity, quint32 requestedLevel)
    : QDialog(nullptr, Qt::WindowSystemMenuHint),
      m_ui(new Ui::IdentityQualityWidget),
      m_name(name),
      m_identity(identity) {
    m_instance = this;
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->setupUi(this);
    setWindowIcon(IconManager::instance()->getIcon(QStringLiteral("16x16_identity_manager.png")));

    const QByteArray bytes = m_identity.toUtf8();
    char* uid = nullptr;
    if (vmxclient_identityStringToUniqueIdentifier(bytes.constData(), &uid) != 0 || uid == nullptr) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Error converting identity to uid"), QString());
        m_ui->identityLineEdit->setText(tr("Failed"));
    } else {
        m_ui->identityLineEdit->setText(QString::fromUtf8(uid));
        vmxclient_freeMemory(uid);
    }
    // Must come before the spin box is filled, since the default target is m_currentLevel + 1.
    updateCurrentLevel();
    if (requestedLevel != kNoLevel) {
        // Capped while still unsigned, so a huge request cannot turn negative in the cast: 200
        // becomes 128.
        m_ui->requestedQualitySpinBox->setValue(int(qMin<quint32>(requestedLevel, 128)));
        m_publishEachStep = false;
        m_ui->topInfoLabel->show();
        m_ui->topLine->show();
    } else {
        m_ui->requestedQualitySpinBox->setValue(m_currentLevel + 1);
        m_publishEachStep = true;
        m_ui->topInfoLabel->hide();
        m_ui->topLine->hide();
    }
    fitHeight();
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(100);
    connect(m_pTimer, &QTimer::timeout, this, &IdentityQualityWidget::onProgressBarTimeout);
}

IdentityQualityWidget::~IdentityQualityWidget() {
    // The thread must have ended before it is deleted; destroying a running QThread aborts the
    // program. It has no parent, so the dialog has to delete it.
    stopThread();
    delete m_pTimer;
    delete m_pThread;
    delete m_ui;
    if (m_instance == this) m_instance = nullptr;
}

void IdentityQualityWidget::fitHeight() {
    // The red warning and the hint wrap over several lines; at the form's
    // width they need more height than its initial size gives, and a label
    // held to less is cut off mid-line.
    QLayout* l = layout();
    // Only ever grows the window. activate() brings the layout up to date with a text just set, so
    // the height is measured for the new text.
    if (l == nullptr || !l->hasHeightForWidth()) return;
    l->activate();
    const int needed = l->totalHeightForWidth(width());
    if (needed > height()) resize(width(), needed);
}

void IdentityQualityWidget::updateCurrentLevel() {
    unsigned int level = 0;
    const QByteArray bytes = m_identity.toUtf8();
    if (vmxclient_getIdentitySecurityLevel(bytes.constData(), &level) != 0) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Failed to get identity quality"), QString());
        return;
    }
    m_currentLevel = int(level);
    m_ui->currentQualityLabel->setText(QString::number(level));
}

// Connected by its name in setupUi(). The thread object is made on the first start and reused, so
// its signals are connected just once.
void IdentityQualityWidget::on_startButton_clicked() {
    m_ui->infoLabel->setText(tr("<p>Improving security level. This can take a long time.</p>"));
    fitHeight();
    m_pTimer->start();
    // An empty range makes the bar a busy indicator; onCalculationFinished() restores 0 to 100.
    m_ui->progressBar->setRange(0, 0);
    m_ui->estimatedLabel->setText(tr("Unknown"));
    m_ui->startButton->setEnabled(false);
    m_ui->requestedQualitySpinBox->setEnabled(false);
    if (m_pThread == nullptr) {
        m_pThread = new ImproverThread;
        connect(m_pThread, &QThread::finished, this, &IdentityQualityWidget::onCalculationFinished,
                Qt::QueuedConnection);
        connect(m_pThread, &ImproverThread::identityQualityUpdated, this,
                &IdentityQualityWidget::onIdentityQualityUpdated, Qt::QueuedConnection);
    }
    if (!m_pThread->isRunning()) {
        m_pThread->setIdentity(m_identity);
        m_pThread->setTargetLevel(m_ui->requestedQualitySpinBox->value());
        // Has to precede start(): the previous run left the flag set, and clearing it later could
        // erase a new stop.
        m_pThread->setStop(false);
        m_started.start();
        m_pThread->start(QThread::InheritPriority);
    }
}

void IdentityQualityWidget::onProgressBarTimeout() {
    const quint64 seconds = m_started.isValid() ? quint64(m_started.elapsed() / 1000) : 0;
    m_ui->elapsedLabel->setText(formatTimeSpan(seconds));
}

void IdentityQualityWidget::onIdentityQualityUpdated(const QString& identity, qulonglong estimate) {
    if (m_closing) return;
    m_ui->estimatedLabel->setText(estimate == ImproverThread::kInfinite ? tr("Infinite")
                                                                         : formatMilliseconds(estimate));
    m_identity = identity;
    if (m_publishEachStep) publishIdentity();
    updateCurrentLevel();
}

// Updates and finished() are queued to the same receiver in order, so m_identity already holds the
// last step here.
void IdentityQualityWidget::onCalculationFinished() {
    if (m_closing) return;
    m_pTimer->stop();
    m_ui->infoLabel->setText(tr("<p>Finished improving security level.</p>"));
    fitHeight();
    m_ui->progressBar->setRange(0, 100);
    m_ui->startButton->setEnabled(true);
    m_ui->requestedQualitySpinBox->setEnabled(true);
    m_ui->closeButton->setFocus();
    updateCurrentLevel();
    if (!m_publishEachStep) {
        publishIdentity();
        close();
    }
}

// The flag is a local variable, so listeners must be connected directly and set it before they
// return.
void IdentityQualityWidget::publishIdentity() {
    bool handled = false;
    emit identityAvailable(m_name, m_identity, &handled);
    if (handled) return;
    // Nobody took it: it goes into the record holding its key. The name
    // alone would not do: one that no record bears (an identity added in
    // the identities dialog and discarded there, or renamed since) falls
    // back to the default identity and would put this key over the user's
    // own.
    if (!IdentityManager::storeImprovedIdentity(m_name, m_identity))
        uilog::warning(QStringLiteral("The improved identity belongs to no stored identity and was not saved"));
}

void IdentityQualityWidget::stopThread() {
    if (m_pThread == nullptr || !m_pThread->isRunning()) return;
    // Calls already queued survive the disconnect; m_closing catches those.
    disconnect(m_pThread, nullptr, this, nullptr);
    // Set before the library is stopped, so that the worker finds it when the interrupted search
    // returns and starts no other.
    m_pThread->setStop(true);
    vmxclient_stopIdentityImprovement();
    while (!m_pThread->wait(kStopRepeatMs)) vmxclient_stopIdentityImprovement();
}

void IdentityQualityWidget::closeEvent(QCloseEvent* event) {
    // The window may live on until its deferred deletion, so queued steps can still arrive and
    // must find this set.
    m_closing = true;
    stopThread();
    QDialog::closeEvent(event);
}
