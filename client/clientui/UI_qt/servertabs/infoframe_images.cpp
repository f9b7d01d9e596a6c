// Images of channel descriptions: server image links fetched through the
// file transfer into the server's "channels" cache folder and checked
// against the server's file information, web images swapped for their
// cached copies, and the cache file "cache.dat" kept from one connection
// to the next.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/bbcodetext.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/clienthelpers.h"
#include "errorcallbacklist.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "imagecachefile.h"
#include "imagelink.h"
#include "infoframe.h"
#include "infoframeservices.h"
#include "foundation/infolimits.h"
#include "serverview.h"
#include "serverviewsupport.h"

#include <vmxclient/vmxclient_filetransfer.h>

namespace {

// Interval of the timer for broken-image marks. Each mark carries its own deadline, so the
// interval only decides how late an expired mark is noticed.
constexpr int kBrokenImageTickMs = 2000;
// Item kind sent along with channelImageAvailable, which asks for the channel's page to be built
// again.
constexpr short kChannelItem = 1;

const QString kLoadingImage = QStringLiteral("200x200_loading_image.png");
const QString kBrokenImage = QStringLiteral("100x100_broken_image.png");

// As in the status table of the client page, the icon manager is called up before its static path
// is read.
QString placeholder(const QString& name) {
    IconManager::instance();
    return IconManager::iconPackPath + name;
}

// Empty when the server has no password cache; the requests are then sent with an empty password.
QString channelPassword(uint64 scHandlerID, uint64 channelID) {
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(scHandlerID);
    return cache != nullptr ? cache->password(channelID) : QString();
}

// Asks the library for the current channels, since a description may link to one that has been
// deleted. If the list cannot be read, the answer is no, and the image shows as broken instead of
// being requested.
bool channelExists(uint64 scHandlerID, uint64 channelID) {
    uint64* list = nullptr;
    if (vmxclient_getChannelList(scHandlerID, &list) != ERROR_ok || list == nullptr) {
        svlog::error(scHandlerID, "Failed to get channels list when downloading channel image");
        return false;
    }
    bool found = false;
    // The list ends with a 0 entry. It belongs to the library and must be released with
    // vmxclient_freeMemory.
    for (uint64* p = list; *p != 0; ++p)
        if (*p == channelID) found = true;
    vmxclient_freeMemory(list);
    return found;
}

// A transfer's local file, or empty when the library no longer knows it.
QString transferLocalFile(anyID transferID) {
    char* name = nullptr;
    char* folder = nullptr;
    // If the first call fails the second is not made and its pointer stays null. Each string is
    // therefore released separately below, also when only one of them was obtained.
    const bool ok = vmxclient_getTransferFileName(transferID, &name) == ERROR_ok &&
                    vmxclient_getTransferFilePath(transferID, &folder) == ERROR_ok;
    QString file;
    if (ok && name != nullptr && folder != nullptr)
        file = QDir::fromNativeSeparators(QString::fromUtf8(folder)) + QLatin1Char('/') + QString::fromUtf8(name);
    if (name != nullptr) vmxclient_freeMemory(name);
    if (folder != nullptr) vmxclient_freeMemory(folder);
    return file;
}

}  // namespace

// HTML collapses runs of spaces, so they are turned into non-breaking ones. Image tags in a line
// that does not begin with a space are copied unchanged, because a replaced space would alter the
// link inside.
void InfoFrame::preserveDescriptionSpacing(QString& description) {
    // Inverted greediness makes ".*" stop at the nearest closing tag. Otherwise two images in one
    // line would be taken as one, together with the text between them.
    static const QRegularExpression segment(QStringLiteral("\\[IMG\\](.*)\\[/IMG\\]"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::InvertedGreedinessOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    QStringList lines = description.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // An indented line has every space replaced: " a b" becomes "&nbsp;a&nbsp;b".
        if (line.startsWith(QLatin1Char(' '))) {
            line.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
            continue;
        }
        QString out;
        qsizetype pos = 0;
        // Other lines change only pairs of spaces, so single ones still allow a line break. Three
        // spaces become two non-breaking ones and a plain one.
        const auto spaced = [](QString text) { return text.replace(QLatin1String("  "), QLatin1String("&nbsp;&nbsp;")); };
        for (auto it = segment.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            out += spaced(line.mid(pos, m.capturedStart(0) - pos));
            out += m.captured(0);
            pos = m.capturedEnd(0);
        }
        // The rest after the last image, or the whole line if it has none.
        out += spaced(line.mid(pos));
        line = out;
    }
    description = lines.join(QLatin1Char('\n'));
}

QString InfoFrame::channelsCacheRoot() const {
    // A server without identifier would share its cache with every other
    // such server: no cache then.
    if (getServerVariableAsQString(m_scHandlerID, virtualserver_unique_identifier).isEmpty()) return {};
    const QString root = serverCachePath(m_scHandlerID, QStringLiteral("channels"));
    if (root.isEmpty()) return {};
    // The result uses forward slashes and has none at the end, so callers can append "/cache.dat"
    // and the like directly.
    QString r = QDir::fromNativeSeparators(root);
    while (r.endsWith(QLatin1Char('/'))) r.chop(1);
    return r;
}

// A shown size of 0 leaves the attribute out, and the picture keeps its natural measure there. The
// three values are filled in by one arg() call, so a "%2" inside the source is not taken for a
// placeholder.
QString InfoFrame::imageTag(const QString& source, const ImageLink& link) const {
    const QString width = link.shownWidth() != 0 ? QStringLiteral("width=\"%1\"").arg(link.shownWidth()) : QString();
    const QString height =
        link.shownHeight() != 0 ? QStringLiteral("height=\"%1\"").arg(link.shownHeight()) : QString();
    return QStringLiteral("<img src=\"%1\"%2%3>").arg(escapeHtml(source), width, height);
}

// Marks run on a clock that never goes back. Kept as a time of day, a mark
// set in the last ten seconds before midnight lay "earlier than now" at once
// and ran out at the next tick, and a clock set back kept marks for as long.
void InfoFrame::markBroken(const QString& localFile, bool startTimer) {
    // Inserting over an existing mark renews its deadline.
    m_brokenImages.insert(localFile, InfoFrameServices::current().monotonicMs() + infolimits::kImageRetryMs);
    if (startTimer) m_brokenImageTimer.start(kBrokenImageTickMs, this);
}

bool InfoFrame::parseImageLink(const QString& linkText, ImageLink* link) const {
    if (ImageLink::parse(linkText, link)) return true;
    svlog::warning(m_scHandlerID, "Regexp failed to match trying to extract mime data");
    return false;
}

// Replaces each server image link by an image tag or removes it. A missing file is requested and a
// loading picture shown; an existing one is checked against the server from time to time. Both
// answers end in channelImageAvailable, after which a new pass finds the settled state.
void InfoFrame::resolveChannelImages(QString& description) {
    QStringList links;
    for (auto it = ImageLink::findPattern().globalMatch(description); it.hasNext();) {
        const QString text = it.next().captured(0);
        // Each distinct link is handled once, since the replacement at the end covers all its
        // occurrences. A second pass over the same text would find the download already running.
        if (!links.contains(text)) links.append(text);
    }
    if (links.isEmpty()) return;
    const QString root = channelsCacheRoot();
    for (const QString& linkText : links) {
        ImageLink link;
        if (!parseImageLink(linkText, &link)) {
            description.remove(linkText);
            continue;
        }
        // A link that names a path outside the channel's folder, or a
        // server without cache folder, shows and fetches nothing.
        if (!link.isConfined() || root.isEmpty()) {
            description.remove(linkText);
            continue;
        }
        const QString folder = link.localFolder(root);
        // The folder must exist before the request, because the transfer is told to write into it.
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
            svlog::warning(m_scHandlerID, "Failed to create image cache path");
            description.remove(linkText);
            continue;
        }
        // The path with forward slashes is the key for running downloads and broken marks.
        // transferLocalFile produces the same form, so a finished transfer finds its entries
        // again.
        const QString localFile = QDir::fromNativeSeparators(link.localFile(root));
        const QString serverPath = link.serverPath();
        // While the file is still being written it is neither shown nor requested again; the link
        // is left out of this page.
        if (m_runningImageDownloads.contains(localFile)) {
            description.remove(linkText);
            continue;
        }
        const QFileInfo info(localFile);
        bool exists = info.exists();
        if (exists && (info.size() == 0 || info.size() > infolimits::kMaxImageBytes || !info.isFile())) {
            // Empty or oversized copies are never shown; a non-file is left
            // alone and shown broken.
            if (info.isFile()) QFile::remove(localFile);
            // QFileInfo keeps the values it read above, so size and kind can still be tested
            // although the file has just been deleted.
            if (info.size() > infolimits::kMaxImageBytes || !info.isFile()) markBroken(localFile, true);
            // An empty copy (a download cut off before its first byte) is
            // gone now and fetched again at once. Counted as still there, it
            // was checked against the server instead: the image vanished
            // from the page, the answer found no file to compare ("Could not
            // find local file when checking image"), rebuilt nothing, and
            // for ten seconds the page pointed at the missing file.
            if (info.isFile() && info.size() == 0) exists = false;
        }
        QString source;
        // Tested before existence, so a failed image is not requested again as long as its mark
        // stands. Showing the page renews the mark.
        if (m_brokenImages.contains(localFile)) {
            markBroken(localFile, true);
            source = placeholder(kBrokenImage);
        } else if (!exists) {
            if (!channelExists(m_scHandlerID, link.channelID)) {
                source = placeholder(kBrokenImage);
            } else {
                anyID transferID = 0;
                // The byte arrays are named variables because the library gets bare pointers to
                // their contents, which must stay valid during the call.
                const QByteArray password = channelPassword(m_scHandlerID, link.channelID).toUtf8();
                const QByteArray file = serverPath.toUtf8();
                const QByteArray destination = folder.toUtf8();
                if (vmxclient_requestFile(m_scHandlerID, link.channelID, password.constData(), file.constData(), 1, 0,
                                          destination.constData(), &transferID, nullptr) == ERROR_ok) {
                    // Both entries are needed: finishImageTransfer accepts only transfers listed
                    // here, and the running entry stops a second request for the same file.
                    m_imageTransfers.insert(transferID, m_itemID);
                    m_runningImageDownloads.insert(localFile, serverPath);
                    // A running timer is not restarted; otherwise each new request would push back
                    // the size check of the earlier ones.
                    if (!m_transferWatchTimer.isActive()) m_transferWatchTimer.start(infolimits::kTransferCheckMs, this);
                    source = placeholder(kLoadingImage);
                } else {
                    svlog::error(m_scHandlerID, "Error requesting image file for channel description");
                    source = placeholder(kBrokenImage);
                }
            }
        } else {
            const FileKey key{link.channelID, serverPath};
            const qint64 now = InfoFrameServices::current().monotonicMs();
            const auto last = m_lastFileInfoRequest.constFind(key);
            // With a check under way, or one made shortly before, the local copy is shown at once.
            // Without this, every answer would rebuild the page, and the rebuilt page would ask
            // the server again without end.
            if (m_pendingFileInfo.contains(key) ||
                (last != m_lastFileInfoRequest.constEnd() && now - last.value() < infolimits::kImageRetryMs)) {
                source = localFile;
            } else if (m_serverView != nullptr && m_serverView->errorCallbackList() != nullptr) {
                // The return code ties an error answer to this file. Key and path are captured by
                // value, as the answer comes after this function has returned.
                const QString returnCode = m_serverView->errorCallbackList()->add(
                    [this, key, localFile](const ECBData& data) { onImageFileInfoError(data, key, localFile); },
                    false, this);
                const QByteArray password = channelPassword(m_scHandlerID, link.channelID).toUtf8();
                const QByteArray file = serverPath.toUtf8();
                const QByteArray code = returnCode.toUtf8();
                vmxclient_requestFileInfo(m_scHandlerID, link.channelID, password.constData(), file.constData(),
                                          code.constData());
                m_pendingFileInfo.insert(key, localFile);
                m_lastFileInfoRequest.insert(key, now);
                // Counts the open checks, so that the page is rebuilt after the last answer and
                // not after each one.
                ++m_pendingFileInfoCount;
                description.remove(linkText);
                continue;
            } else {
                // Without a server view no check can be sent, and the copy is shown as it is.
                source = localFile;
            }
        }
        description.replace(linkText, imageTag(source, link));
    }
}

void InfoFrame::checkImageFileInfo(uint64 channelID, const QString& serverPath, uint64 size, uint64 timestamp) {
    if (m_pendingFileInfoCount > 0) --m_pendingFileInfoCount;
    const FileKey key{channelID, serverPath};
    const auto it = m_pendingFileInfo.find(key);
    if (it == m_pendingFileInfo.end()) {
        svlog::warning(m_scHandlerID, "Couldn't find fileinfo in image hash");
        return;
    }
    // Copied before the erase, which makes the iterator invalid.
    const QString localFile = it.value();
    m_pendingFileInfo.erase(it);
    const QFileInfo info(localFile);
    if (!info.exists()) {
        svlog::warning(m_scHandlerID, "Could not find local file when checking image");
        return;
    }
    // A copy of another size is outdated or incomplete. It is deleted, and the next pass over the
    // description finds it missing and downloads it again.
    if (static_cast<uint64>(info.size()) != size) QFile::remove(localFile);
    const auto cached = m_imageCache.constFind(localFile);
    // The time is compared only if one was recorded earlier. With 1000 recorded and 1200 announced
    // the file is deleted; for a file without a record, the time is just stored for the next
    // check.
    if (cached != m_imageCache.constEnd() && cached.value() != static_cast<qint64>(timestamp)) QFile::remove(localFile);
    m_imageCache.insert(localFile, static_cast<qint64>(timestamp));
    if (m_pendingFileInfoCount == 0) emit channelImageAvailable(m_scHandlerID, m_itemID, kChannelItem);
}

void InfoFrame::onImageFileInfoError(const ECBData& data, const FileKey& key, const QString& localFile) {
    m_pendingFileInfo.remove(key);
    // The request time is dropped with the pending entry, so the failed check does not hold back a
    // later one.
    m_lastFileInfoRequest.remove(key);
    if (m_pendingFileInfoCount > 0) --m_pendingFileInfoCount;
    const QString file = QDir::fromNativeSeparators(localFile);
    // The mark is set before the signal, so the rebuilt page shows the broken picture rather than
    // requesting the deleted file at once.
    markBroken(file, true);
    QFile::remove(file);
    // A deleted file or channel is an ordinary outcome for an old link, so its message text is
    // emptied. Other errors keep theirs.
    if (data.error == ERROR_file_not_found || data.error == ERROR_invalid_channelid) data.errorMessage.clear();
    emit channelImageAvailable(m_scHandlerID, key.first, kChannelItem);
}

bool InfoFrame::followTransfers(QObject* source) {
    if (source == nullptr) return false;
    // Connected by signal name, so the source can be any QObject with these signals. The slot for
    // failures takes the id only and leaves the bool reference untouched. One successful
    // connection is enough for the result to be true.
    const bool completed = connect(source, SIGNAL(transferCompleted(anyID)), this, SLOT(onTransferCompleted(anyID)));
    const bool failed = connect(source, SIGNAL(transferFailed(anyID, bool&)), this, SLOT(onTransferFailed(anyID)));
    return completed || failed;
}

void InfoFrame::watchImageTransfers() {
    if (m_imageTransfers.isEmpty()) {
        m_transferWatchTimer.stop();
        return;
    }
    // The size the server announced and the bytes already written: either
    // past the limit halts the download, and its end shows it broken.
    for (const anyID transferID : m_imageTransfers.keys()) {
        // A transfer is halted once; it stays in m_imageTransfers until its end is reported.
        if (m_haltedImageTransfers.contains(transferID)) continue;
        uint64 size = 0, done = 0;
        // A value that cannot be read counts as 0, so a failed query alone never halts a download.
        if (vmxclient_getTransferFileSize(transferID, &size) != ERROR_ok) size = 0;
        if (vmxclient_getTransferFileSizeDone(transferID, &done) != ERROR_ok) done = 0;
        const auto limit = static_cast<uint64>(infolimits::kMaxImageBytes);
        // Both values are tested because the announced size may be wrong: a transfer announced as
        // small is still stopped once the written bytes pass the limit.
        if (size <= limit && done <= limit) continue;
        // Noted before the halt, so that finishImageTransfer treats the transfer as failed even if
        // its end is reported during the call.
        m_haltedImageTransfers.insert(transferID);
        // 3 is success too: the transfer had not started on the server and is stopped here.
        const unsigned int halted = vmxclient_haltTransfer(m_scHandlerID, transferID, 1, nullptr);
        if (halted != ERROR_ok && halted != ERROR_ok_0003)
            svlog::error(m_scHandlerID, "Failed to halt an oversized channel image download");
    }
}

void InfoFrame::onTransferCompleted(anyID transferID) { finishImageTransfer(transferID, false); }

void InfoFrame::onTransferFailed(anyID transferID) { finishImageTransfer(transferID, true); }

// Common end of both outcomes: discards unusable files, removes the entries and asks for a new
// page when nothing is left running.
void InfoFrame::finishImageTransfer(anyID transferID, bool failed) {
    // Transfers that were not started for a description image are ignored.
    if (!m_imageTransfers.contains(transferID)) return;
    const QString localFile = transferLocalFile(transferID);
    if (localFile.isEmpty()) {
        svlog::error(m_scHandlerID, failed ? "Failed to get transfer file name/path after channel image download failed"
                                           : "Failed to get transfer file name/path after channel image download completed");
        m_imageTransfers.remove(transferID);
        return;
    }
    // A file past the size limit is never kept; it shows broken like a
    // failed one. The page renews the mark and starts its timer.
    if (!failed && QFileInfo(localFile).size() > infolimits::kMaxImageBytes) {
        QFile::remove(localFile);
        failed = true;
    }
    // remove() tells whether the transfer had been halted. Its partial file is deleted and it
    // counts as failed, even if it was reported as completed.
    if (m_haltedImageTransfers.remove(transferID)) {
        QFile::remove(localFile);
        failed = true;
    }
    if (failed) markBroken(localFile, false);
    // Has to come before the signal: with the entry still there, the rebuilt page would leave the
    // image out again.
    m_runningImageDownloads.remove(localFile);
    const uint64 channelID = m_imageTransfers.take(transferID);
    if (m_imageTransfers.isEmpty()) m_transferWatchTimer.stop();
    // Only the last open transfer triggers the rebuild, so three images lead to one new page. The
    // map must already be without this transfer, which take() ensures.
    if (m_imageTransfers.isEmpty()) emit channelImageAvailable(m_scHandlerID, channelID, kChannelItem);
}

void InfoFrame::expireBrokenImageMarks() {
    const qint64 now = InfoFrameServices::current().monotonicMs();
    for (auto it = m_brokenImages.begin(); it != m_brokenImages.end();) {
        // erase() returns the next element, so the iterator advances in one branch only. A mark
        // whose deadline is exactly now stays until the next tick.
        if (it.value() < now)
            it = m_brokenImages.erase(it);
        else
            ++it;
    }
}

// Rewrites web images to their local copies and returns the local names. Tags without a local copy
// stay in the text unchanged.
QStringList InfoFrame::collectDescriptionImages(QString& description) {
    QStringList found;
    if (!description.contains(QLatin1String("[IMG]"), Qt::CaseInsensitive)) return found;
    static const QRegularExpression image(QStringLiteral("\\[IMG\\](.*)\\[/IMG\\]"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::InvertedGreedinessOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    qsizetype pos = 0;
    // Matches again after each step, because the replacement changes the text and shifts all later
    // positions.
    for (QRegularExpressionMatch m = image.match(description, pos); m.hasMatch(); m = image.match(description, pos)) {
        const QUrl url(m.captured(1));
        const QString scheme = url.scheme().toLower();
        QString local;
        // Only web images reach the fetcher; a file:, data: or server link
        // is never fetched nor loaded from here.
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            local = InfoFrameServices::current().requestWebImage(url, m_scHandlerID, m_itemID);
        if (local.isEmpty()) {
            pos = m.capturedEnd(0);
            continue;
        }
        const QString replacement = QStringLiteral("[img]") + local + QStringLiteral("[/img]");
        description.replace(m.capturedStart(0), m.capturedLength(0), replacement);
        found.append(local);
        // Goes on behind the inserted tag, so it is not matched a second time: a tag at 10
        // replaced by 40 characters continues at 50.
        pos = m.capturedStart(0) + replacement.size();
    }
    return found;
}

void InfoFrame::onServerViewConnected(uint64 scHandlerID) {
    // The signal may concern another server; only the frame's own one loads a cache.
    if (scHandlerID != m_scHandlerID) return;
    const QString root = channelsCacheRoot();
    if (root.isEmpty()) return;
    const QString path = root + QStringLiteral("/cache.dat");
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        ImageCacheFile::Entries entries;
        ImageCacheFile::parse(file.readAll(), &entries);
        // Replaces the times in memory. If the file cannot be opened, as on a first connection,
        // they stay as they are.
        m_imageCache = entries;
    }
    // Set even when there was no file to read, so that the disconnect creates one.
    m_imageCacheFilePath = path;
}

void InfoFrame::onServerViewDisconnected() {
    // An empty path means no cache was set up, and nothing is written. The times must be saved
    // before they are cleared below, and clearing the path keeps a second call from overwriting
    // the file with an empty list.
    if (!m_imageCacheFilePath.isEmpty()) {
        ImageCacheFile::write(m_imageCacheFilePath, m_imageCache);
        m_imageCacheFilePath.clear();
    }
    // Transfer ids have no meaning after the connection ends. With the map empty, late reports
    // about old transfers are ignored by finishImageTransfer.
    m_imageTransfers.clear();
    m_haltedImageTransfers.clear();
    m_transferWatchTimer.stop();
    m_pendingFileInfo.clear();
    m_lastFileInfoRequest.clear();
    m_imageCache.clear();
    m_avatarMarkers.clear();
    m_brokenImages.clear();
    m_runningImageDownloads.clear();
}
