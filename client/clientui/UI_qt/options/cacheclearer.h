#pragma once
// Removal of the client's local files: library logs in "logs", cached server
// data in "cache" and chat logs in "chats" of the configuration folder.
// The dialog counts them, lets the user pick the kinds and removes them,
// sparing the folders of servers a tab is connected to; at quit everything
// goes without a question when "Application"/"ClearCacheOnClose" is on.
//
// Only regular files and folders are walked. Symbolic links are neither
// followed, counted nor removed: a link in "cache" to a folder elsewhere
// would otherwise take that folder's files with it. Files this process
// still holds open (the log file the library writes, an open chat log) are
// left in place, as they would be on a system that locks open files.

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui {
class CacheClearer;
}

class CacheClearer : public QDialog {
    Q_OBJECT

public:
    explicit CacheClearer(QWidget* parent = nullptr);
    ~CacheClearer() override;

    // The servers whose folders a confirmed removal spares: the unique
    // identifiers of the server tabs that are not disconnected. The default
    // asks the program's main window; tests set their own (empty: default).
    static void setOpenServersSource(std::function<QStringList()> source);

    // Files and bytes of the last pass (the counting or the removal).
    int fileCount() const { return m_fileCount; }
    qint64 totalSize() const { return m_totalSize; }

public slots:
    void onAccepted();

private:
    void collectFiles(const QString& path, const QStringList& patterns);
    void removeFiles(const QString& base, const QString& name, const QStringList& patterns);

    std::unique_ptr<Ui::CacheClearer> m_ui;
    int m_fileCount = 0;
    qint64 m_totalSize = 0;
    QStringList m_sparedFolderNames;
};

// The quit path, run first when the application is about to quit: when
// "ClearCacheOnClose" is on, every log, cache and chat file goes, nothing is
// spared or reported.
void clearCacheOnClose();
// Removes the matching files in and below base + name + "/" and the
// subfolders left empty, without counting or sparing.
void removeFiles(const QString& base, const QString& name, const QStringList& patterns);
