#pragma once
// The "Icons" window of a server connection: the server's icons (list
// "Remote", the files under "/icons" as the icon cache holds them) beside
// the active icon pack's images (list "Local"). Icons are uploaded under
// the CRC-32 of their bytes, deleted, reloaded, and picked by a double
// click for the dialog that opened the window. One window per connection.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

#include "ui_iconviewer.h"

class QListWidgetItem;
class QTemporaryDir;
class ServerView;
struct ECBData;

// The window's questions: the file dialog and the warning boxes. Tests
// answer from a table.
class IconViewerPrompts {
public:
    virtual ~IconViewerPrompts() = default;
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& start,
                                         const QString& filter) const;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) const;
    virtual void beep() const;

    static const IconViewerPrompts& current();
    // Null puts the real dialogs back; the caller keeps ownership.
    static void setCurrent(const IconViewerPrompts* prompts);
};

class IconViewer : public QDialog, private Ui::IconViewer {
    Q_OBJECT

public:
    enum Roles { IconPathRole = 32, IconKeyRole = 33, IconIdRole = 34 };

    static void showIconViewer(ServerView* serverView, QWidget* parent, quint32 currentIconID, QObject* receiver,
                               const char* doubleClickedSlot, const char* cancelledSlot);
    // The same for a caller with functions: `chosen` gets the double-clicked
    // icon (the viewer then closes), `cancelled` runs when it closes
    // without one. A later caller's functions replace these.
    static void pickIcon(ServerView* serverView, QWidget* parent, quint32 currentIconID,
                         std::function<void(quint32)> chosen, std::function<void()> cancelled);
    // The connection's window, null when none is open.
    static IconViewer* viewerOf(uint64 scHandlerID);

    IconViewer(ServerView* serverView, QWidget* parent, quint32 currentIconID);
    ~IconViewer() override;

    QListWidget* remoteList() const { return remoteIconsListWidget; }
    QListWidget* localList() const { return localIconsListWidget; }
    int pendingUploadCount() const { return static_cast<int>(m_pendingUploads.size()); }
    int queuedUploadCount() const { return static_cast<int>(m_uploadQueue.size()); }

signals:
    void iconDoubleClicked(quint32 iconID);
    void cancelled();

public slots:
    void onFileListEntry(uint64 scHandlerID, uint64 channelID, const QString& path, const QString& name);
    void onFileListFinished(uint64 scHandlerID, uint64 channelID, const QString& path);
    void onTransferCompleted(anyID transferID);
    void onTransferFailed(anyID transferID);
    void onIconAvailable(const QString& serverUniqueIdentifier, quint32 iconID, uint64 ownerID, int ownerType,
                         const QString& localPath);
    void on_reloadButton_clicked();
    void on_iconUploadButton_clicked();
    void on_iconDeleteButton_clicked();
    void on_remoteIconsListWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_localIconsListWidget_itemDoubleClicked(QListWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Finds or makes the connection's viewer; a receiver's viewer that
    // existed moves to the receiver's window.
    static IconViewer* open(ServerView* serverView, QWidget* parent, quint32 currentIconID, bool forReceiver,
                            bool* existed);
    static void present(IconViewer* viewer, bool existed, quint32 currentIconID);
    void loadLocalIcons();
    void addLocalIcon(const QString& path);
    void requestRemoteIcons();
    void onFileListAnswer(const ECBData& answer, uint64 scHandlerID);
    void processFileList();
    void addRemoteIcon(const QString& path);
    QListWidgetItem* findRemoteItem(const QString& key) const;
    void onDeleteAnswer(const ECBData& answer, uint64 scHandlerID, const QString& key);
    void processUploadQueue();
    void uploadEnded();

    uint64 m_serverConnectionHandlerID = 0;
    QPointer<ServerView> m_serverView;
    quint32 m_currentIconId = 0;
    QStringList m_listedNames;
    QStringList m_uploadQueue;
    bool m_iconChosen = false;
    // Each upload's copy lies in a private folder of its own, removed when
    // the upload ends: the shared temporary folder is every user's.
    QHash<anyID, std::shared_ptr<QTemporaryDir>> m_pendingUploads;
    QHash<anyID, QString> m_pendingUploadFiles;
    // Holds the function caller's connections; replaced by the next caller.
    QPointer<QObject> m_pickReceiver;

    static QHash<uint64, IconViewer*> m_viewers;
};
