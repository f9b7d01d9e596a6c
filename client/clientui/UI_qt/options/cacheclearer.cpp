#include "options/cacheclearer.h"
#include "ui_cacheclearer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <dirent.h>
#include <unistd.h>

#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewbase.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/vmxapplication.h"
#include "widgets/dialogprompts.h"

namespace {

const QString kLogs = QStringLiteral("logs");
const QString kCache = QStringLiteral("cache");
const QString kChats = QStringLiteral("chats");
const QStringList kLogPatterns{QStringLiteral("*.log")};
// The cache holds files of every kind.
const QStringList kCachePatterns;
const QStringList kChatPatterns{QStringLiteral("*.txt"), QStringLiteral("*.html")};

// Plain files and folders only: links, hidden entries and special files
// (FIFOs, sockets, devices) are never listed.
constexpr QDir::Filters kFileFilter = QDir::Files | QDir::NoSymLinks;
constexpr QDir::Filters kFolderFilter = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;

std::function<QStringList()>& openServersSource() {
    static std::function<QStringList()> source;
    return source;
}

// The unique identifiers of the main window's server tabs that are not
// disconnected.
QStringList openServersOfMainWindow() {
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app ? app->mainWindow() : nullptr;
    auto* window = host ? qobject_cast<MainWindow*>(host->widget()) : nullptr;
    ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
    QStringList uids;
    if (!tabs) return uids;
    for (ServerViewBase* view : tabs->serverViews())
        if (view && view->getConnectStatus() != ServerViewBase::Disconnected) uids << view->getServerUniqueIdentifier();
    return uids;
}

// The paths of the files this process has open. Removing such a file would
// succeed here but not where open files are locked, and the library's log
// of this run or an open chat log is not the user's old data anyway.
QSet<QString> filesHeldOpen() {
    QSet<QString> paths;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return paths;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        // Sockets and pipes name no path.
        if (length <= 0 || length >= ssize_t(sizeof target) || target[0] != '/') continue;
        paths.insert(QFile::decodeName(QByteArray(target, int(length))));
    }
    ::closedir(folder);
    return paths;
}

// One removal pass over folders of the configuration directory.
class FileRemoval {
public:
    // spared: folder names left alone at any depth; null spares nothing.
    explicit FileRemoval(const QStringList* spared) : m_spared(spared), m_open(filesHeldOpen()) {}

    // base + name + "/"; the top folder is resolved once so the paths built
    // below it are the ones the open-file table names.
    void removeTop(const QString& base, const QString& name, const QStringList& patterns) {
        if (isSpared(name)) return;
        const QString folder = QFileInfo(base + name).canonicalFilePath();
        if (folder.isEmpty()) return;
        removeIn(folder + QLatin1Char('/'), patterns);
    }

    int files = 0;
    qint64 bytes = 0;

private:
    bool isSpared(const QString& name) const { return m_spared && m_spared->contains(name); }

    void removeIn(const QString& path, const QStringList& patterns) {
        QDir dir(path);
        const QFileInfoList found = dir.entryInfoList(patterns, kFileFilter, QDir::NoSort);
        for (const QFileInfo& file : found) {
            const QString filePath = path + file.fileName();
            if (m_open.contains(filePath)) continue;
            const qint64 size = file.size();
            if (QFile::remove(filePath)) {
                ++files;
                bytes += size;
            }
        }
        const QStringList folders = dir.entryList(kFolderFilter, QDir::NoSort);
        for (const QString& sub : folders) {
            // A spared folder keeps what it holds; an empty one goes like
            // any other, and its server makes it again when it writes.
            if (!isSpared(sub)) removeIn(path + sub + QLatin1Char('/'), patterns);
            // Fails, as it should, while something is left inside.
            dir.rmdir(sub);
        }
    }

    const QStringList* m_spared;
    QSet<QString> m_open;
};

}  // namespace

CacheClearer::CacheClearer(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CacheClearer>()) {
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CacheClearer::onAccepted);

    const QString config = ConfigLocation::configPath();
    const struct {
        const QString& folder;
        const QStringList& patterns;
        QLabel* count;
        QLabel* size;
    } kinds[] = {{kLogs, kLogPatterns, m_ui->collectLogsNumLabel, m_ui->collectLogsSizeLabel},
                 {kCache, kCachePatterns, m_ui->collectCacheNumLabel, m_ui->collectCacheSizeLabel},
                 {kChats, kChatPatterns, m_ui->collectChatsNumLabel, m_ui->collectChatsSizeLabel}};
    for (const auto& kind : kinds) {
        m_fileCount = 0;
        m_totalSize = 0;
        collectFiles(config + kind.folder + QLatin1Char('/'), kind.patterns);
        kind.count->setText(tr("%n file(s)", nullptr, m_fileCount));
        kind.size->setText(formatByteSize(quint64(m_totalSize), true));
    }
}

CacheClearer::~CacheClearer() = default;

void CacheClearer::setOpenServersSource(std::function<QStringList()> source) {
    openServersSource() = std::move(source);
}

void CacheClearer::collectFiles(const QString& path, const QStringList& patterns) {
    QDir dir(path);
    const QFileInfoList found = dir.entryInfoList(patterns, kFileFilter, QDir::NoSort);
    for (const QFileInfo& file : found) {
        m_totalSize += file.size();
        ++m_fileCount;
    }
    const QStringList folders = dir.entryList(kFolderFilter, QDir::NoSort);
    for (const QString& sub : folders) collectFiles(path + sub + QLatin1Char('/'), patterns);
}

void CacheClearer::removeFiles(const QString& base, const QString& name, const QStringList& patterns) {
    FileRemoval removal(&m_sparedFolderNames);
    removal.removeTop(base, name, patterns);
    m_fileCount += removal.files;
    m_totalSize += removal.bytes;
}

void CacheClearer::onAccepted() {
    // Judged now: a server that connected or left while the dialog was open
    // counts as it is at this moment.
    m_sparedFolderNames.clear();
    const QStringList servers = openServersSource() ? openServersSource()() : openServersOfMainWindow();
    for (const QString& uid : servers)
        if (!uid.isEmpty()) m_sparedFolderNames << fileNameToBase64(uid);

    m_fileCount = 0;
    m_totalSize = 0;
    const QString config = ConfigLocation::configPath();
    if (m_ui->logsCheckBox->isChecked()) removeFiles(config, kLogs, kLogPatterns);
    if (m_ui->cacheCheckBox->isChecked()) removeFiles(config, kCache, kCachePatterns);
    if (m_ui->chatsCheckBox->isChecked()) removeFiles(config, kChats, kChatPatterns);

    const QString message = m_fileCount != 0
                                ? tr("Deleted %n file(s) with a total size of %1.", nullptr, m_fileCount)
                                      .arg(formatByteSize(quint64(m_totalSize), true))
                                : tr("No files deleted");
    QPointer<CacheClearer> self(this);
    DialogPrompts::current().information(this, tr("Information"), message);
    // The dialog may have gone with its parent while the box was up.
    if (self) accept();
}

void removeFiles(const QString& base, const QString& name, const QStringList& patterns) {
    FileRemoval removal(nullptr);
    removal.removeTop(base, name, patterns);
}

void clearCacheOnClose() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (!settings ||
        !settings->getValue(QStringLiteral("Application"), QStringLiteral("ClearCacheOnClose"), false).toBool())
        return;
    const QString config = ConfigLocation::configPath();
    removeFiles(config, kLogs, kLogPatterns);
    removeFiles(config, kCache, kCachePatterns);
    removeFiles(config, kChats, {QStringLiteral("*.html"), QStringLiteral("*.txt")});
}
