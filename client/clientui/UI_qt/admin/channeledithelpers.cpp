#include "admin/channeledithelpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <vmxclient/vmxclient.h>

#include "admin/adminhost.h"
#include "admin/adminlog.h"
#include "bookmarks/filelinksource.h"
#include "foundation/bbcodetext.h"
#include "foundation/mimeclientitem.h"
#include "foundation/textformat.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "treeitem.h"

namespace {

// The server lookup the program uses: the server tabs of the main window.
uint64 lookUpInMainWindow(const QString& uid, const QString& host, int port)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (window == nullptr) continue;
        if (auto* tabs = qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()))
            return tabs->findServerViewByAddress(uid, host, port);
    }
    return 0;
}

ChannelDescTextEdit::ServerLookup& serverLookup()
{
    static ChannelDescTextEdit::ServerLookup lookup;
    return lookup;
}

bool isSupportedImageName(const QString& fileName)
{
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toUtf8();
    return !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix);
}

// Characters that would end or break a tag written around a server's file
// name: such a name must not decide what markup the description holds.
bool breaksTag(const QString& text)
{
    return text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QLatin1Char('\r'));
}

// The file name as the visible text of a link: brackets escaped the way the
// link's address escapes them, line breaks as blanks, so the name shows as
// it is and cannot close the link or open another tag.
QString linkText(QString name)
{
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    escapeCharacter(name, QLatin1Char('['));
    escapeCharacter(name, QLatin1Char(']'));
    return name;
}

int utf8Length(const QString& text) { return static_cast<int>(text.toUtf8().size()); }

// The longest start of the text whose UTF-8 form fits in `limit` bytes, cut
// between code points so no half of a surrogate pair is left behind.
QString cutToUtf8Length(const QString& text, int limit)
{
    int bytes = 0;
    int end = 0;
    while (end < text.size()) {
        const char32_t cp = QChar::isHighSurrogate(text.at(end).unicode()) && end + 1 < text.size() &&
                                    QChar::isLowSurrogate(text.at(end + 1).unicode())
                                ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                : text.at(end).unicode();
        const int units = cp > 0xFFFF ? 2 : 1;
        const int size = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (bytes + size > limit) break;
        bytes += size;
        end += units;
    }
    return text.left(end);
}

}  // namespace

// ---- ChannelTopicTextEdit

ChannelTopicTextEdit::ChannelTopicTextEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &ChannelTopicTextEdit::onTextChanged);
}

void ChannelTopicTextEdit::onTextChanged(const QString& text)
{
    const int n = utf8Length(text);
    m_atLimit = m_maxUtf8Length > 0 && n >= m_maxUtf8Length;
    if (m_maxUtf8Length <= 0 || n <= m_maxUtf8Length) return;
    const int cursor = cursorPosition();
    const QString cut = cutToUtf8Length(text, m_maxUtf8Length);
    setText(cut);
    setCursorPosition(qMin(cursor, static_cast<int>(cut.size())));
}

void ChannelTopicTextEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (m_atLimit && !typed.isEmpty() && typed.at(0).isPrint() && !hasSelectedText()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- ChannelDescTextEdit

ChannelDescTextEdit::ChannelDescTextEdit(QWidget* parent) : ImprovedTextEdit(parent)
{
    setWindowTitle(tr("Channel Description"));
    setMaxLength(kMaxDescriptionLength);
}

void ChannelDescTextEdit::setServerLookup(ServerLookup lookup) { serverLookup() = std::move(lookup); }

bool ChannelDescTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (source == nullptr) return false;
    return source->hasFormat(QStringLiteral("vmx/files")) || isClientMimeData(source) || source->hasText();
}

void ChannelDescTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source == nullptr) return;
    if (isClientMimeData(source)) {
        QStringList links;
        for (const ClientMimeItem& client : decodeClientMimeData(source))
            // The link text shows the name as it is, blanks included.
            links << unescapeHtml(clientLinkBBCode(0, client.name, client.uniqueIdentifier, false, true), true);
        if (!links.isEmpty()) textCursor().insertText(links.join(QLatin1Char('\n')));
        return;
    }
    if (!source->hasFormat(QStringLiteral("vmx/files"))) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    insertFileLinks(source);
}

void ChannelDescTextEdit::insertFileLinks(const QMimeData* source)
{
    const FileLinkSource& files = FileLinkSource::current();
    QTextCursor cursor = textCursor();
    for (const QString& raw : files.fileLinksFromMimeData(source)) {
        FileLinkSource::FileLink link;
        if (!files.parseFileLink(raw, link)) {
            adminlog::warning(QStringLiteral("Failed to extract mime file data"));
            continue;
        }
        const quint16 port = link.port != 0 ? link.port : 9987;
        const bool image = !link.isDirectory && isSupportedImageName(link.fileName);
        if (image && !breaksTag(link.fileName) && !breaksTag(link.path)) {
            const ServerLookup& lookup = serverLookup();
            const uint64 server = lookup ? lookup(link.serverUniqueIdentifier, link.host, port)
                                         : lookUpInMainWindow(link.serverUniqueIdentifier, link.host, port);
            if (server != m_scHandlerID || server == 0) {
                AdminHost::current().beep();
                adminlog::info(QStringLiteral("Cannot link images from another server"));
                continue;
            }
            cursor.insertText(QStringLiteral("[IMG]vmximage://%1?channel=%2&path=%3[/IMG]\n")
                                  .arg(link.fileName, QString::number(link.channelId), link.path));
            continue;
        }
        QString address = raw;
        address.replace(QLatin1Char(']'), QStringLiteral("\\]"));
        // A line break would end the link in the middle of its address.
        address.replace(QLatin1Char('\n'), QStringLiteral("%0A"));
        address.replace(QLatin1Char('\r'), QStringLiteral("%0D"));
        cursor.insertText(QStringLiteral("[URL=vmxfile://") + address + QStringLiteral("]") + linkText(link.fileName) +
                          QStringLiteral("[/URL]\n"));
    }
    setTextCursor(cursor);
}

// ---- ChannelOrderComboBox

void ChannelOrderComboBox::setChannelItems(uint64 scHandlerID, uint64 channelID, TreeItem* parentItem)
{
    clear();
    if (parentItem == nullptr) return;
    if (parentItem->getType() != Server && parentItem->getType() != Channel)
        // The dialog hands over the server item or a channel of its own
        // tree, so another item is a broken program: the line ends it.
        adminlog::critical(QStringLiteral("Invalid parentChannels in setChannelItems()"));
    const bool isNew = channelID == 0 || channelID == parentItem->getID();
    uint64 order = 0;
    if (!isNew && vmxclient_getChannelVariableAsUInt64(scHandlerID, channelID, channel_order, &order) != ERROR_ok) {
        adminlog::error(QStringLiteral("Error setting channel items in channel sort combobox"));
        setEnabled(false);
        return;
    }
    const QFontMetrics metrics(font());
    auto elided = [&metrics](const QString& text) {
        // Closed after eliding, so a cut cannot drop the closing marks.
        return closeDirectionOverrides(metrics.elidedText(markTextDirection(text), Qt::ElideRight, kEntryWidthPixels));
    };
    QList<uint64> ids;
    ids.reserve(parentItem->getChildCount() + 1);
    addItem(elided(parentItem->getName()), 0);
    ids << 0;
    for (const TreeItem* child : parentItem->children()) {
        if (child == nullptr || child->getType() != Channel || child->getID() == channelID) continue;
        addItem(elided(child->getName()), QVariant::fromValue<qulonglong>(child->getID()));
        ids << child->getID();
    }
    const int added = static_cast<int>(ids.size());
    if (added != count()) adminlog::assertion(QStringLiteral("n == count()"));
    if (isNew) {
        setCurrentIndex(count() - 1);
        return;
    }
    const int at = ids.indexOf(order);
    setCurrentIndex(at > 0 ? at : 0);
}

uint64 ChannelOrderComboBox::getSelectedChannelID() const
{
    return currentIndex() <= 0 ? 0 : currentData(Qt::UserRole).toULongLong();
}

bool ChannelOrderComboBox::isLastSelected() const { return currentIndex() == count() - 1; }
