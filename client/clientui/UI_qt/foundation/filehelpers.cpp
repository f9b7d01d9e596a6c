#include "filehelpers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>

#include "clienthelpers.h"
#include "common/filetransfer/pathconfinement.h"
#include "configlocation.h"
#include "iconmanager.h"
#include "paths.h"
#include "seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/widgetseams.h"

#include <vmxclient/vmxclient.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("FileHelpers", text); }

QString readWhole(const QString& path, bool* opened) {
    // Only a regular file: opening a FIFO of that name would block until
    // some other program writes to it.
    if (!QFileInfo(path).isFile()) {
        *opened = false;
        return QString();
    }
    QFile file(path);
    *opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!*opened) return QString();
    return QString::fromUtf8(file.readAll());
}

// The style file in "styles" of the configuration folder, else of the
// program folder.
QString styleFile(const QString& fileName) {
    const QString relative = QStringLiteral("styles") + QDir::separator() + fileName;
    const QString inConfig = ConfigLocation::configPath() + relative;
    if (QFileInfo::exists(inConfig)) return inConfig;
    return ConfigLocation::applicationPath() + relative;
}

// The probe file's name inside a download folder.
const char kWriteProbe[] = "vmwrite";

// Whether a new file can be made in the folder. The probe never opens an
// existing file: a user's own "vmwrite" (or a link of that name) is left
// untouched, and a temporary name is tried instead.
bool folderTakesNewFile(const QString& folder) {
    QFile probe(folder + QLatin1Char('/') + QLatin1String(kWriteProbe));
    if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        probe.close();
        probe.remove();
        return true;
    }
    if (!QFileInfo(probe.fileName()).exists() && !QFileInfo(probe.fileName()).isSymLink()) return false;
    QTemporaryFile other(folder + QLatin1Char('/') + QLatin1String(kWriteProbe) + QStringLiteral(".XXXXXX"));
    return other.open();
}

QHash<QString, QPixmap>& textIconCache() {
    static QHash<QString, QPixmap> cache;
    return cache;
}

SettingsDatabase* settings() { return SettingsDatabase::instance(); }

}  // namespace

// Told by the system, not by the widget style: the two styles that once
// stood for Linux (Cleanlooks, Plastique) no longer exist in this Qt, so
// asking the style would load the Windows sheet on every Linux desktop and
// never the "_linux" one a style pack ships for it.
QString styleSheetPlatformWord() {
    return QSysInfo::kernelType() == QLatin1String("linux") ? QStringLiteral("linux") : QStringLiteral("win");
}

void loadStyleSheet(const QString& name) {
    qApp->setStyleSheet(QString());
    bool opened = false;
    QString sheet = readWhole(styleFile(name + QStringLiteral(".qss")), &opened);
    const QString platform = readWhole(styleFile(name + QLatin1Char('_') + styleSheetPlatformWord() + QStringLiteral(".qss")), &opened);
    if (opened) sheet += QLatin1Char('\n') + platform;
    qApp->setStyleSheet(sheet);
}

QString imageFileFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    return tr("Images") + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;") +
           tr("All files") + QStringLiteral(" (*.*)");
}

QString defaultDownloadPath() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
    return getPersonalFolderPath();
}

bool checkDirectory(QString& path, bool fix, bool downloadFolder) {
    if (QFileInfo(path).isDir()) return true;
    if (!fix) return false;
    path = downloadFolder ? defaultDownloadPath() : getPersonalFolderPath();
    return !path.isEmpty();
}

bool checkDownloadDirWritable(QString& path, bool interactive) {
    if (!QFileInfo::exists(path)) QDir().mkpath(path);
    if (folderTakesNewFile(path)) return true;
    if (!interactive) return false;
    const PromptSeam& prompts = foundationseams::prompts();
    for (;;) {
        PromptSeam::Message message;
        message.icon = PromptSeam::Information;
        message.title = tr("Information");
        // The box shows rich text: a folder name holding "<" or "&" (a
        // "<b>" in it, an "&lt;") would lose its text or turn into markup,
        // and the user would not see which folder was refused. It is shown
        // escaped.
        message.text = tr("The directory \"<strong>%1</strong>\" is not writable and cannot be used to place downloads!")
                           .arg(path.toHtmlEscaped());
        message.extraButtons = QStringList{tr("Change")};
        if (prompts.showMessage(nullptr, message) != 0) return false;
        checkDirectory(path, true, true);
        const QString answer = prompts.chooseFolder(widgetseams::shell().mainWindow(), tr("Select download folder"), path);
        QString chosen = answer;
        if (!answer.isEmpty() && checkDownloadDirWritable(chosen, false)) {
            path = chosen;
            settings()->setValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"),
                                 QDir::fromNativeSeparators(path));
            return true;
        }
    }
}

QString fileNameToBase64(const QString& text) {
    QString encoded = QString::fromLatin1(text.toUtf8().toBase64());
    encoded.replace(QLatin1Char('/'), QLatin1Char('_'));
    return encoded;
}

QString cacheFilePath(const QString& serverUniqueIdentifier, const QString& subFolder) {
    const QString server = fileNameToBase64(serverUniqueIdentifier);
    // A server that names no identifier shares the folder of all such servers.
    if (!server.isEmpty() && checkConfinedName(server.toStdString()) != 0) return QString();
    if (checkConfinedFolderPart(subFolder.toStdString()) != 0) return QString();
    const QString path = ConfigLocation::configPath() + QStringLiteral("cache/") + server + QLatin1Char('/') + subFolder;
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) return QString();
    return path;
}

QString serverCachePath(quint64 handlerId, const QString& subFolder) {
    char* text = nullptr;
    if (vmxclient_getServerVariableAsString(handlerId, kServerVariableUniqueIdentifier, &text) != ERROR_ok) {
        if (text) vmxclient_freeMemory(text);
        return QString();
    }
    const QString uid = QString::fromLatin1(text);
    vmxclient_freeMemory(text);
    return cacheFilePath(uid, subFolder);
}

void saveGlobalSize(const QString& name, int a, int b) {
    if (name.isEmpty()) return;
    settings()->setValue(QStringLiteral("Global"), name, QStringLiteral("%1 %2").arg(a).arg(b));
}

bool restoreGlobalSize(const QString& name, int& a, int& b) {
    if (name.isEmpty()) return false;
    const QString value = settings()->getValue(QStringLiteral("Global"), name, QString()).toString();
    if (value.isEmpty()) return false;
    const QStringList parts = value.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    if (parts.size() != 2) return false;
    bool okA = false, okB = false;
    a = parts.at(0).toInt(&okA);
    b = parts.at(1).toInt(&okB);
    return okA && okB;
}

void showMessageBox(QWidget* parent, const QString& text, int kind) {
    if (kind != 1 && kind != 2) return;
    PromptSeam::Message message;
    message.icon = kind == 1 ? PromptSeam::Information : PromptSeam::Warning;
    message.title = kind == 1 ? tr("Information") : tr("Warning");
    message.text = text;
    foundationseams::prompts().showMessage(parent, message);
}

void showOldHotkeysMessage(bool& shown, QWidget* parent, const QString& profile, const QStringList& hotkeyData) {
    if (!widgetseams::hotkeys().containsOldJoystickHotkeys(profile, hotkeyData)) {
        shown = false;
        return;
    }
    shown = true;
    PromptSeam::Message message;
    message.icon = PromptSeam::Information;
    message.title = tr("Old hotkeys detected");
    message.windowIcon = IconManager::getIcon(QStringLiteral("32x32_hotkeys.png"));
    message.text = tr("<B>The Joystick/Gamepad hotkey system has been renewed.</B>");
    message.informativeText = tr("The hotkeys can now be uniquely set for each device.\n"
                                 "Please edit those hotkeys and use your desired device to reassign the buttons.");
    foundationseams::prompts().showMessage(parent, message);
}

QIcon textIcon(const QSize& size, const QString& cacheName, const QString& text) {
    QHash<QString, QPixmap>& cache = textIconCache();
    const QString key = cacheName + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) return QIcon(found.value());
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QFont font = QApplication::font();
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::blue);
        const QString shown = text.isEmpty() ? QString::number(cache.size() + 1) : text;
        painter.drawText(pixmap.rect(), Qt::AlignHCenter | Qt::AlignVCenter, shown);
        painter.drawRoundedRect(QRectF(pixmap.rect().adjusted(1, 1, -2, -2)), 3.0, 3.0, Qt::AbsoluteSize);
    }
    cache.insert(key, pixmap);
    return QIcon(pixmap);
}

// Drawn as an image, not a pixmap: the remote icon cache pads its files on
// a worker thread, and a pixmap may only be used on the interface's thread.
void padSmallIcon(const QString& imageFile) {
    const QImage original(imageFile);
    if (original.isNull()) return;
    if (original.width() >= 16 && original.height() >= 16) return;
    QImage padded(16, 16, QImage::Format_ARGB32_Premultiplied);
    padded.fill(Qt::transparent);
    {
        QPainter painter(&padded);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawImage((16 - original.width()) / 2, (16 - original.height()) / 2, original);
    }
    QByteArray format = QImageReader::imageFormat(imageFile);
    if (format.isEmpty() || format == "gif") format = "png";
    padded.save(imageFile, format.constData());
}

void setActionFontStyle(QAction* action, bool bold, bool italic) {
    if (!action) return;
    QFont font = action->font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    action->setFont(font);
}

void syncLabelBuddyVisibility(QWidget* widget) {
    if (!widget) return;
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        if (!buddy) continue;
        const bool visible = buddy->parentWidget() ? buddy->isVisibleTo(buddy->parentWidget()) : !buddy->isHidden();
        label->setVisible(visible);
    }
}
