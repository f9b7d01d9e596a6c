/*
 * Filters drags when they enter the field and turns a drop into an image link that is emitted,
 * leaving the text alone. Entry checks the number of links, the server and the file suffix in that
 * order. Nothing is kept between the two events, so the drop parses the mime data again.
 */
#include "improvedlineeditdrop.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

#include "filelinksource.h"
#include "foundation/uilog.h"

namespace {
const QString kFilesMime = QStringLiteral("vmx/files");

bool isSupportedImage(const QString& fileName) {
    // Counts from the last dot and ignores case: "a.old.PNG" gives "png".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QByteArray suffix = fileName.mid(dot + 1).toLower().toUtf8();
    return QImageReader::supportedImageFormats().contains(suffix);
}
}  // namespace

ImprovedLineEditDrop::ImprovedLineEditDrop(QWidget* parent) : QLineEdit(parent) {}

void ImprovedLineEditDrop::dragEnterEvent(QDragEnterEvent* event) {
    // Refused up front, so every early return below leaves the drag refused.
    event->ignore();
    const QMimeData* data = event->mimeData();
    if (data == nullptr || !data->hasFormat(kFilesMime)) return;
    const FileLinkSource& source = FileLinkSource::current();
    const QStringList links = source.fileLinksFromMimeData(data);
    if (links.size() != 1) return;
    FileLinkSource::FileLink link;
    if (!source.parseFileLink(links.first(), link)) {
        uilog::warning(QStringLiteral("Failed to extract mime file data"));
        return;
    }
    // An image of another open tab's server made a link whose channel id
    // names a channel of that server, not of the one being edited: the
    // banner then pointed at a file the edited server does not have.
    const bool ownServer = m_scHandlerID == 0 ? source.hasTabOfServer(link) : source.serverTabOf(link) == m_scHandlerID;
    // An id of 0 needs hasTabOfServer: serverTabOf also answers 0 when there is no tab, and 0 == 0
    // would pass.
    if (!ownServer) {
        QApplication::beep();
        uilog::warning(QStringLiteral("Cannot link images from another server"));
        return;
    }
    if (!isSupportedImage(link.fileName)) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ImprovedLineEditDrop::dropEvent(QDropEvent* event) {
    const FileLinkSource& source = FileLinkSource::current();
    const QStringList links = source.fileLinksFromMimeData(event->mimeData());
    FileLinkSource::FileLink link;
    // The empty test comes first because first() needs a non-empty list.
    if (links.isEmpty() || !source.parseFileLink(links.first(), link)) {
        uilog::warning(QStringLiteral("Failed to extract mime file data"));
        event->ignore();
        return;
    }
    // One arg call with three strings substitutes in a single pass, so "%2" inside a file name
    // stays literal.
    emit imageDropped(QStringLiteral("vmximage://%1?channel=%2&path=%3")
                          .arg(link.fileName, QString::number(link.channelId), link.path));
}
