#pragma once
// The security level dialog: shows an identity's level and raises it on a
// worker thread one level per step, with the elapsed time and an estimate
// of the whole run. Opened from the identities dialog it hands back every
// step and stays; opened for a server that demands a level it hands back
// the result once and closes.

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

class QTimer;

namespace Ui {
class IdentityQualityWidget;
}

class ImproverThread : public QThread {
    Q_OBJECT

public:
    // All bits set: an estimate too large to tell.
    static constexpr quint64 kInfinite = ~quint64(0);

    ImproverThread() = default;
    ~ImproverThread() override;

    // Only while the thread is not running.
    void setIdentity(const QString& identity) { m_identity = identity; }
    QString identity() const { return m_identity; }
    void setTargetLevel(int level) { m_targetLevel = level; }
    void setStop(bool stop) { m_stop = stop; }
    bool stopRequested() const { return m_stop; }

    // The text before the first "V" as a number; 0 when there is none.
    static quint64 getCounter(const QString& identity);
    static int currentSecurityLevel(const QString& identity);
    // Expected milliseconds for `level` at the measured rate.
    quint64 estimateTime(int level) const;

    // Tests: a measured rate (counters per ms) and its sample count; the
    // wait after the target is reached (default: QThread::msleep).
    void setRateForTesting(double rate, int samples) {
        m_rate = rate;
        m_samples = samples;
    }
    static void setSleepForTesting(std::function<void(unsigned long ms)> sleep);
    // Tests: called right before each library search (on the thread).
    static void setBeforeSearchForTesting(std::function<void()> hook);

signals:
    void identityQualityUpdated(const QString& identity, qulonglong estimate);

protected:
    void run() override;

private:
    QString m_identity;
    int m_targetLevel = 0;
    double m_rate = 0.0;
    int m_samples = 0;
    std::atomic<bool> m_stop{false};
    quint64 m_elapsed = 0;
    quint64 m_estimate = 0;
    quint64 m_holdTarget = 0;
    quint64 m_held = 0;
};

class IdentityQualityWidget : public QDialog {
    Q_OBJECT

public:
    static constexpr quint32 kNoLevel = 0xFFFFFFFFu;

    // Makes the one dialog when there is none, then shows and raises it;
    // returns it only when this call made it.
    static IdentityQualityWidget* showIdentityQualityWidget(const QString& name, const QString& identity,
                                                            quint32 requestedLevel = kNoLevel);
    static IdentityQualityWidget* instance() { return m_instance; }

    IdentityQualityWidget(const QString& name, const QString& identity, quint32 requestedLevel);
    ~IdentityQualityWidget() override;

    int currentLevel() const { return m_currentLevel; }
    QString identity() const { return m_identity; }
    ImproverThread* thread() const { return m_pThread; }
    Ui::IdentityQualityWidget* form() const { return m_ui; }

signals:
    void identityAvailable(const QString& name, const QString& identity, bool* handled);

public slots:
    void on_startButton_clicked();
    void onCalculationFinished();
    void onProgressBarTimeout();
    void onIdentityQualityUpdated(const QString& identity, qulonglong estimate);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void updateCurrentLevel();
    // Grows the window to the height its wrapped texts need at its width.
    void fitHeight();
    void publishIdentity();
    void stopThread();

    Ui::IdentityQualityWidget* m_ui;
    QString m_name;
    QString m_identity;
    int m_currentLevel = 0;
    ImproverThread* m_pThread = nullptr;
    QTimer* m_pTimer = nullptr;
    QElapsedTimer m_started;
    bool m_publishEachStep = true;
    // Set once the window closes: a step already on its way is dropped.
    bool m_closing = false;

    static IdentityQualityWidget* m_instance;
};
