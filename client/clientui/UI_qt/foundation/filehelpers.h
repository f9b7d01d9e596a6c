#pragma once
// File-system and window chores many windows share: style sheets, the image
// filter of file dialogs, the download folder and its write check,
// per-server cache folders, stored window sizes, plain notices, drawn text
// icons, padding of small icon files, bold/italic menu entries and labels
// that follow their buddy's visibility.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

// Clears the application's style sheet and applies "styles/<name>.qss" and
// "styles/<name>_linux.qss" (configuration folder first, then the program's).
void loadStyleSheet(const QString& name);
// The platform word of the per-platform style sheet.
QString styleSheetPlatformWord();
// "Images (*.bmp *.png ...);;All files (*.*)".
QString imageFileFilter();
// The user's download folder when it exists, else the documents folder.
QString defaultDownloadPath();
// True when the folder exists; with fix a missing one is replaced by the
// default (download) folder.
bool checkDirectory(QString& path, bool fix, bool downloadFolder);
// The folder (created if missing) takes a new file. Interactive: asks the
// user for another folder until one works or the user gives up; a chosen
// folder is stored as "FileTransfer"/"DownloadDir".
bool checkDownloadDirWritable(QString& path, bool interactive);
// Base64 of the UTF-8 bytes, "/" as "_": a single safe file name.
QString fileNameToBase64(const QString& text);
// "<config>cache/<encoded server id>/<subFolder>", created; "" on failure.
QString cacheFilePath(const QString& serverUniqueIdentifier, const QString& subFolder);
QString serverCachePath(quint64 handlerId, const QString& subFolder);
// "Global"/<name> = "<a> <b>".
void saveGlobalSize(const QString& name, int a, int b);
bool restoreGlobalSize(const QString& name, int& a, int& b);
// kind 1 information, 2 warning; others show nothing.
void showMessageBox(QWidget* parent, const QString& text, int kind);
void showOldHotkeysMessage(bool& shown, QWidget* parent, const QString& profile, const QStringList& hotkeyData);
// A drawn icon of that size with the text in it (or a running number),
// cached by name and size.
QIcon textIcon(const QSize& size, const QString& cacheName, const QString& text);
// An image file smaller than 16x16 is redrawn centred on a 16x16 canvas
// (a GIF is then written as PNG under its own name).
void padSmallIcon(const QString& imageFile);
void setActionFontStyle(QAction* action, bool bold, bool italic);
void syncLabelBuddyVisibility(QWidget* widget);
