#pragma once
// The animation of one banner image, shared by every banner that shows the
// same address, with the periodic reload of the image. Movies live in a
// process-wide registry keyed by the address's checksum.

#include <QBasicTimer>
#include <QHash>
#include <QMovie>

class BannerMovie : public QMovie {
    Q_OBJECT

public:
    BannerMovie(const QString& fileName, quint16 key);
    ~BannerMovie() override;

    // Key 0 never has a movie.
    static BannerMovie* find(quint16 key);
    // A new registered movie with a use count of 1; null for key 0.
    static BannerMovie* create(const QString& fileName, quint16 key);
    // Lowers the use count; at 0 the movie is deleted, and a temporary
    // image file goes with it.
    static void release(quint16 key);
    static int registeredCount();

    quint16 key() const { return m_key; }
    quint16 useCount() const { return m_useCount; }
    void addUse() { ++m_useCount; }
    bool isTemporary() const { return m_temporary; }
    void setTemporary(bool temporary) { m_temporary = temporary; }
    // Reload every `milliseconds`; 0 stops reloading.
    void setReloadInterval(int milliseconds);
    bool isReloading() const { return m_reloadTimer.isActive(); }
    // The period of the running reload, 0 when none runs.
    int reloadInterval() const { return m_reloadTimer.isActive() ? m_reloadMilliseconds : 0; }

signals:
    void reloadBanner();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    static QHash<quint16, BannerMovie*>& registry();

    quint16 m_key;
    quint16 m_useCount = 0;
    bool m_temporary = false;
    QBasicTimer m_reloadTimer;
    int m_reloadMilliseconds = 0;
};
