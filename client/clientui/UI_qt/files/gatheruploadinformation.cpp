/*
 * Turns the files and folders chosen for an upload into a list of transfer records and hands it to
 * the transfer manager. A walker thread reads the disk and reports by signals; the window lives in
 * the GUI thread, so these arrive queued and in order, and the record list is touched in that
 * thread alone, without a lock. The walker first lists the folders, to know the total for the
 * progress bar, and then reports files. When it ends, a countdown or the Start button passes the
 * records on, while Cancel stops the walker and frees them.
 */
#include "gatheruploadinformation.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QTimerEvent>

#include "filebrowser.h"
#include "filebrowserlog.h"
#include "filetransferseams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/vmxapplication.h"

namespace {
const QString kGroup = QStringLiteral("FileTransfer");
const QString kAutostartKey = QStringLiteral("autostartUpload");

// One switch for the whole process. When off, startCountdown sets the countdown's state but starts
// no timer, so the ticks have to be called for.
bool& timersRun() {
    static bool run = true;
    return run;
}

// The folder a chosen path is placed relative to: its parent, without
// trailing separators (the root stays "/").
QString baseOf(const QString& chosen) {
    QString p = chosen;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    // "/home/a/docs/" gives "/home/a", and "/docs" gives "/". remoteFolderFor later cuts this part
    // off, so the chosen folder's own name stays in the remote path.
    QString parent = QFileInfo(p).absolutePath();
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/'))) parent.chop(1);
    return parent;
}

// An absolute path together with the base of the choice it was found under. Subfolders carry the
// same base as the chosen folder, so their place below it is kept on the server.
struct Walked {
    QString path;
    QString base;
};
}  // namespace

// ---- the walker

GatherInfoThread::GatherInfoThread(const QStringList& paths, QObject* parent) : QThread(parent), m_paths(paths) {}

// A refused name is logged, reported to the server tab and skipped; the walk goes on with the next
// entry.
bool GatherInfoThread::nameOk(const QString& name) {
    if (FileBrowser::isValidFileName(name)) return true;
    fblog::plain(LogLevel_INFO, QStringLiteral("Upload contains bad character, skipping upload"));
    emit informationServerMessage(tr("Upload contains bad character, skipping upload \"%1\"").arg(name));
    return false;
}

void GatherInfoThread::run() {
    emit informationGatheringBegin();
    // Only a chosen folder is tested against the folder list: a folder and
    // one of its own subfolders chosen together list the folders below that
    // subfolder twice, and their files get two records each.
    QList<Walked> folders;
    QList<Walked> files;
    QSet<QString> listed;
    int folderCount = 0;
    for (const QString& chosen : m_paths) {
        if (stopped()) break;
        // With the slash left on, QFileInfo::fileName() would be empty and the name test would not
        // see the folder's name.
        QString path = chosen;
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
        const QFileInfo info(path);
        const QString base = baseOf(chosen);
        // isDir() follows links, so a chosen link to a folder is walked, unlike links met further
        // down.
        if (info.isDir()) {
            if (!nameOk(info.fileName())) continue;
            const QString absolute = info.absoluteFilePath();
            if (!listed.contains(absolute)) {
                listed.insert(absolute);
                folders.append({absolute, base});
                ++folderCount;
                // A chosen folder brings up the window at once. If only files were chosen, no
                // signal of the walker shows it, and onInformationGatheringEnd starts the upload
                // without a click.
                emit informationShowWidget();
            }
            // Hidden folders are neither listed nor entered. Links to
            // folders are not taken either: listing one would upload the
            // files of wherever it points (a loop's own folder again).
            QDirIterator it(absolute, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                            QDirIterator::Subdirectories);
            while (!stopped() && it.hasNext()) {
                // The returned path is not needed, but the call is: it moves the iterator, and
                // fileInfo() describes the entry it moved to.
                const QString sub = it.next();
                const QFileInfo subInfo = it.fileInfo();
                if (!nameOk(subInfo.fileName())) continue;
                const QString subAbsolute = subInfo.absoluteFilePath();
                listed.insert(subAbsolute);
                ++folderCount;
                emit informationDirsCountUpdate(folderCount);
                folders.append({subAbsolute, base});
                Q_UNUSED(sub);
            }
        } else {
            // Whatever is no folder counts as a file, also a path that has
            // gone since it was chosen: it gets its record, and the upload
            // reports that it cannot read it.
            files.append({info.absoluteFilePath(), base});
        }
    }
    // Sent before the first record, also after a stop, and equal to the number of entries in the
    // folder list. The window sets the progress bar's range from it.
    emit informationDirsCountComplete(folderCount);
    for (const Walked& file : files) {
        if (stopped()) break;
        const QFileInfo info(file.path);
        if (!nameOk(info.fileName())) continue;
        // A chosen pipe, device or socket is skipped although its name is
        // fine: reading a pipe can block the transfer for ever, and such a
        // file has no size to send. The notice says so, rather than blaming
        // the name.
        if (info.exists() && !info.isFile()) {
            fblog::plain(LogLevel_INFO, QStringLiteral("Upload skipped, not a regular file: ") + file.path);
            emit informationServerMessage(tr("Skipping upload \"%1\": not a regular file").arg(info.fileName()));
            continue;
        }
        // The path signal creates the record, the one after it only updates the counters.
        emit informationProcessCurrentFilePath(file.path, file.base);
        emit informationFileAdded(info.size());
    }
    for (const Walked& folder : folders) {
        if (stopped()) break;
        const QFileInfo info(folder.path);
        if (!nameOk(info.fileName())) continue;
        emit informationDirAdded();
        // The trailing slash marks a folder. The receiving slot relies on it for the size of 0 and
        // the remote path, and to tell a folder from a dot file. A folder gets its record before
        // its files, and an empty one still gets a record.
        emit informationProcessCurrentFilePath(folder.path + QLatin1Char('/'), folder.base);
        // Without QDir::System, pipes, sockets and devices are not listed, so this loop needs no
        // test for regular files like the one above.
        const QFileInfoList entries = QDir(folder.path).entryInfoList(
            QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries) {
            if (!nameOk(entry.fileName())) continue;
            const QString absolute = entry.absoluteFilePath();
            emit informationProcessCurrentFilePath(absolute, folder.base);
            emit informationFileAdded(entry.size());
        }
    }
    // Also sent after a stop, so it tells that the walker has ended, not that the list is
    // complete.
    emit informationGatheringEnd();
}

// ---- the window

void GatherUploadInformation::setTimersForTesting(bool run) { timersRun() = run; }

GatherUploadInformation::GatherUploadInformation(uint64 scHandlerID, uint64 channelID, QObject* ownerBrowser)
    : QWidget(nullptr), m_scHandlerID(scHandlerID), m_channelID(channelID) {
    setupUi(this);
    // close() is what frees the window, so onStart and onCancel both end with it and must not
    // touch members afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    hintWidget->hide();
    connect(pushButtonCancel, &QPushButton::clicked, this, &GatherUploadInformation::onCancel);
    connect(pushButtonStart, &QPushButton::clicked, this, &GatherUploadInformation::onStart);
    SettingsDatabase* db = SettingsDatabase::instance();
    autostartCheckBox->setChecked(db && db->getValue(kGroup, kAutostartKey, false).toBool());
    // Connected after the stored value is set, so loading the setting is not taken for a click.
    connect(autostartCheckBox, &QCheckBox::stateChanged, this, &GatherUploadInformation::onAutostartChanged);
    // The browser is accepted and not used further: the tab is looked up
    // through the main window's tabs.
    m_ownerBrowser = ownerBrowser;
    VMXApplication* app = VMXApplication::instance();
    MainWindow* window = app && app->mainWindow() ? qobject_cast<MainWindow*>(app->mainWindow()->widget()) : nullptr;
    if (window == nullptr) {
        // A main window made without the application's factory (tests).
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((window = qobject_cast<MainWindow*>(top)) != nullptr) break;
    }
    if (window != nullptr) m_serverViewManager = window->serverViewManager();
    // The pointer follows this one tab and turns null when the tab is destroyed. Looking it up
    // again by handler ID could find a different tab. m_hadTab separates a tab that has closed
    // from one that was never there.
    m_tabAtStart = serverView();
    m_hadTab = !m_tabAtStart.isNull();
}

// Looked up afresh on each call, so callers must expect null once the tab or the main window is
// gone.
ServerView* GatherUploadInformation::serverView() const {
    if (m_serverViewManager.isNull()) return nullptr;
    return qobject_cast<ServerView*>(m_serverViewManager->getServerView(m_scHandlerID));
}

GatherUploadInformation::~GatherUploadInformation() {
    stopWalker();
    m_timer.stop();
    // onStart and onCancel empty the list when they hand over or free its records, so what is left
    // here belongs to the window alone and nothing is freed twice.
    qDeleteAll(m_records);
}

void GatherUploadInformation::stopWalker() {
    if (!m_walker) return;
    if (m_walker->isRunning()) {
        m_walker->stop();
        // A running QThread must not be deleted, hence the wait, which blocks the GUI thread. It
        // cannot deadlock, as the walker's signals are queued and do not wait for a receiver. The
        // walker looks for the stop between folders, not between the files of one folder, so a
        // very large folder can delay the return.
        m_walker->wait();
    }
    delete m_walker;
    m_walker = nullptr;
}

void GatherUploadInformation::start(const QStringList& localPaths, const QString& remoteFolder) {
    // One walker at a time: a second call while one exists is ignored, and an empty choice starts
    // nothing.
    if (m_walker || localPaths.isEmpty()) return;
    // Set before the walker starts, because the slot that builds the records reads it.
    m_remoteTarget = remoteFolder;
    m_walker = new GatherInfoThread(localPaths);
    GatherInfoThread* w = m_walker;
    connect(w, &GatherInfoThread::informationGatheringBegin, this, &GatherUploadInformation::onInformationGatheringBegin);
    connect(w, &GatherInfoThread::informationGatheringEnd, this, &GatherUploadInformation::onInformationGatheringEnd);
    connect(w, &GatherInfoThread::informationProcessCurrentFilePath, this,
            &GatherUploadInformation::onInformationProcessCurrentFilePath);
    connect(w, &GatherInfoThread::informationDirsCountUpdate, this,
            &GatherUploadInformation::onInformationDirsCountUpdate);
    connect(w, &GatherInfoThread::informationDirsCountComplete, this,
            &GatherUploadInformation::onInformationDirsCountComplete);
    connect(w, &GatherInfoThread::informationDirAdded, this, &GatherUploadInformation::onInformationDirAdded);
    connect(w, &GatherInfoThread::informationFileAdded, this, &GatherUploadInformation::onInformationFileAdded);
    connect(w, &GatherInfoThread::informationShowWidget, this, &GatherUploadInformation::onShowWidget);
    connect(w, &GatherInfoThread::informationServerMessage, this,
            &GatherUploadInformation::onInformationServerMessage);
    w->start(QThread::IdlePriority);
}

// With base "/home/a" and target "/up", the folder "/home/a/docs/" becomes "/up/docs/" and the
// file "/home/a/docs/x.txt" goes to "/up/docs". A file chosen directly in the base has nothing
// left after the cut and goes to "/up/".
QString GatherUploadInformation::remoteFolderFor(const QString& path, const QString& base, const QString& target) {
    const QString folderPart = path.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).absolutePath();
    QString t = target;
    if (t != QLatin1String("/") && t.endsWith(QLatin1Char('/'))) t.chop(1);
    // Only the leading base folder goes: the same text further on is part
    // of the path below it.
    QString relative = folderPart;
    // The base must end at a separator: "/home/a" is not cut from "/home/ab/x", where the next
    // character is "b". The root already ends in its separator and would fail that test, so it is
    // handled by itself.
    if (base == QLatin1String("/"))
        relative = folderPart.mid(1);
    else if (folderPart.startsWith(base) &&
             (folderPart.size() == base.size() || folderPart.at(base.size()) == QLatin1Char('/')))
        relative = folderPart.mid(base.size());
    // The cut part may begin with a slash of its own, so "/up" and "/docs" first join to
    // "/up//docs"; the loop then reduces runs of slashes to one.
    QString remote = t + QLatin1Char('/') + relative;
    while (remote.contains(QLatin1String("//"))) remote.replace(QLatin1String("//"), QLatin1String("/"));
    return remote;
}

void GatherUploadInformation::onInformationProcessCurrentFilePath(const QString& path, const QString& base) {
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Files whose name starts with a dot get no record. A folder's path ends in a slash, so its
    // last part is empty and it passes.
    if (last.startsWith(QLatin1Char('.'))) return;
    currentDirLabel->setText(fontMetrics().elidedText(path, Qt::ElideRight, currentDirLabel->width()));
    auto* record = new TransferItem;
    record->source = path;
    record->targetFolder = remoteFolderFor(path, base, m_remoteTarget);
    record->size = path.endsWith(QLatin1Char('/')) ? 0 : QFileInfo(path).size();
    record->upload = true;
    m_records.append(record);
    // The channel's file browser is opened on the record's target folder if the tab has none yet;
    // later records find it there and leave it alone.
    ServerView* view = serverView();
    if (view && !view->browserOf(m_channelID)) view->fileBrowser(m_channelID, record->targetFolder);
}

void GatherUploadInformation::onInformationGatheringBegin() {
    m_state = Gathering;
    currentDirLabel->setText(tr("Gathering files..."));
    m_dirsDone = m_files = m_dirsToGo = 0;
    m_totalSize = 0;
    // A range of 0 to 0 shows Qt's busy bar, as the number of folders is not known yet.
    toGoProgressBar->setRange(0, 0);
    pushButtonStart->setEnabled(false);
}

void GatherUploadInformation::onInformationDirsCountUpdate(int count) {
    m_dirsToGo = static_cast<quint32>(count);
    dirsToGoLabel->setText(tr("Directories to go: %1").arg(count));
    if (!isVisible() && count >= 2) show();
}

void GatherUploadInformation::onInformationDirsCountComplete(int count) {
    m_dirsToGo = static_cast<quint32>(count);
    // With files only the count is 0, and a range of 0 to 0 would keep the busy bar running; a
    // maximum of 1 gives a plain bar that the end of gathering fills.
    toGoProgressBar->setRange(0, count == 0 ? 1 : count);
    toGoProgressBar->setValue(0);
    dirsToGoLabel->setText(tr("Directories to go: %1").arg(count));
}

void GatherUploadInformation::onInformationDirAdded() {
    ++m_dirsDone;
    dirsCountLabel->setText(tr("Directories: %1").arg(m_dirsDone));
    toGoProgressBar->setValue(static_cast<int>(m_dirsDone));
    // The counter is unsigned, and without the test a step below zero would wrap round to
    // 4294967295.
    if (m_dirsToGo > 0) --m_dirsToGo;
    dirsToGoLabel->setText(tr("Directories to go: %1").arg(m_dirsToGo));
    hintCheck();
}

void GatherUploadInformation::onInformationFileAdded(qint64 size) {
    ++m_files;
    filesCountLabel->setText(tr("Files: %1").arg(m_files));
    m_totalSize += size;
    dataCountLabel->setText(tr("Data: %1").arg(formatByteSize(static_cast<quint64>(m_totalSize), true)));
    hintCheck();
}

void GatherUploadInformation::hintCheck() {
    // The hint appears with the 1001st folder or file and stays. isHidden() asks for the widget's
    // own state; isVisible() would also be false while the window itself is not shown.
    if (hintWidget->isHidden() && m_dirsDone + m_files > 1000) hintWidget->show();
}

void GatherUploadInformation::onShowWidget() {
    if (!isVisible()) show();
}

void GatherUploadInformation::onInformationServerMessage(const QString& text) {
    ServerView* view = serverView();
    // The name in the notice is a local file's and may hold markup.
    if (view) view->printMessageIfThisServer(text.toHtmlEscaped(), m_scHandlerID, 18);
}

void GatherUploadInformation::onInformationGatheringEnd() {
    m_state = Ready;
    currentDirLabel->setText(tr("Ready"));
    dirsCountLabel->setText(tr("Directories: %1").arg(m_dirsDone));
    // Fills the bar also where no folder step moved it, as with files only.
    toGoProgressBar->setValue(toGoProgressBar->maximum());
    pushButtonStart->setEnabled(true);
    // A visible window counts down only if autostart is ticked and otherwise waits for the Start
    // button. A hidden one has no button to press, so its counter begins at 5 and the first tick,
    // after 100 ms, starts the upload.
    if (isVisible()) {
        if (!autostartCheckBox->isChecked()) return;
        startCountdown(0, 1000);
    } else {
        startCountdown(5, 100);
    }
}

void GatherUploadInformation::startCountdown(int counter, int intervalMs) {
    m_countdown = counter;
    m_countdownRunning = true;
    if (timersRun()) m_timer.start(intervalMs, this);
}

void GatherUploadInformation::timerEvent(QTimerEvent* event) {
    // Other timers of the widget go to the base class.
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    countdownTick();
}

// From 0 at one tick a second the button shows "Start (4)" down to "Start (0)", and the fifth tick
// starts the upload.
void GatherUploadInformation::countdownTick() {
    ++m_countdown;
    pushButtonStart->setText(tr("Start (%1)").arg(5 - m_countdown));
    if (m_countdown >= 5) {
        m_timer.stop();
        m_countdownRunning = false;
        onStart();
    }
}

void GatherUploadInformation::onAutostartChanged(int state) {
    // During gathering a tick must not start the countdown, as the list is still incomplete.
    // onInformationGatheringEnd reads the check box itself, so the choice still counts.
    if (m_state != Ready) return;
    if (state == Qt::Checked) {
        startCountdown(0, 1000);
    } else {
        // Unticking stops a running countdown and takes the number off the button; the upload then
        // waits for a click.
        m_timer.stop();
        m_countdownRunning = false;
        pushButtonStart->setText(tr("Start"));
    }
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(kGroup, kAutostartKey, autostartCheckBox->isChecked());
}

void GatherUploadInformation::onStart() {
    // The button and the last countdown tick can both lead here, and the records may be handed
    // over only once.
    if (m_started) return;
    m_started = true;
    emit startSignal(this);
    // The records move to a local list, so the destructor cannot free what the manager has taken.
    QList<TransferItem*> records = m_records;
    m_records.clear();
    // The tab closed while the files were gathered or counted down: the
    // upload is dropped without a word, as the tab's other windows drop
    // what they were doing (handed on, it met a connection that no longer
    // exists, or another tab's).
    if (m_hadTab && m_tabAtStart.isNull()) {
        qDeleteAll(records);
        records.clear();
    }
    if (!records.isEmpty())
        TransferManagerSeam::current().addTransferThread(m_scHandlerID, m_channelID, records, QString());
    qDeleteAll(records);  // whatever the manager did not take
    close();
}

void GatherUploadInformation::onCancel() {
    // The walker is stopped before the list is freed, so it adds no new signals behind it. A
    // record from a signal already queued is freed by the destructor.
    stopWalker();
    qDeleteAll(m_records);
    m_records.clear();
    emit cancelSignal(this);
    close();
}
