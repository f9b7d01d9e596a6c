#pragma once
// The change log in a read-only window: the installed version's file beside
// the program, or a newer build's log fetched from one of the mirrors
// (picked at random, 2 s each, the next one on any failure).

#include <QDialog>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QTextEdit;
class QTimer;

class ChangeLogViewer : public QDialog {
    Q_OBJECT

public:
    // The longest a mirror may take, and the most of its answer that is
    // read: a larger body counts as a failed mirror, since a mirror that
    // kept sending would otherwise fill the memory the answer is read into.
    static constexpr int kRequestTimeoutMs = 2000;
    static constexpr qint64 kMaxBodyBytes = 1024 * 1024;

    static void showChangeLog(QWidget* parent);
    static void showChangeLogForVersion(QWidget* parent, const QString& build);
    // The open windows (null when closed), for the callers that raise them.
    static ChangeLogViewer* localViewer() { return s_local; }
    static ChangeLogViewer* onlineViewer() { return s_online; }

    ~ChangeLogViewer() override;

    QTextEdit* textEdit() const { return m_textEdit; }
    // The address of a mirror's log: base, "/", build, "/changelog_client.txt".
    static QString changeLogAddress(const QString& mirror, const QString& build);

public slots:
    void onRequestFinished();
    void onRequestTimeout();

private:
    explicit ChangeLogViewer(QWidget* parent);
    static QString readLocalChangeLog();
    void setChangeLogText(const QString& text);
    void requestChangeLog(const QString& version);
    QString nextMirror();
    QString takeRandomMirror();
    void onReplyData();

    static ChangeLogViewer* s_local;
    static ChangeLogViewer* s_online;
    QTextEdit* m_textEdit = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QTimer* m_timer = nullptr;
    QStringList m_mirrors;
    bool m_mirrorsLoaded = false;
    QString m_version;
};
