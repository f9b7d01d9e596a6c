#include "infoframe.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimerEvent>
#include <QToolTip>

#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/remoteimagefetcher.h"
#include "foundation/uilog.h"
#include "infoframeservices.h"
#include "foundation/inforesourcepolicy.h"
#include "pluginsupport.h"
#include "serverview.h"
#include "serverviewsupport.h"
#include "treeitem.h"
#include "treemodel.h"

QPair<int, int> lastInfoImageSize{0, 0};
QPair<int, int> lastInfoAvatarSize{0, 0};

namespace {
const QString kRefreshActive = QStringLiteral("UpdateServerInfo");
const QString kRefreshInactive = QStringLiteral("_UpdateServerInfo_");
// The plug-in item types of the three pages.
constexpr int kServerItem = 0, kChannelItem = 1, kClientItem = 2;
// Room beside the widest label for a short value, in average characters,
// so a narrowed pane breaks values, never a label.
constexpr int kValueRoomChars = 14;

// The widest label of the built-in pages, as they draw it (bold).
int widestLabelWidth(const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (const QString& label : {InfoFrame::tr("Reason for Talk Power:"), InfoFrame::tr("Voice Data Encryption:"),
                                 InfoFrame::tr("Required Talk Power:"), InfoFrame::tr("Current Channels:")})
        widest = qMax(widest, metrics.horizontalAdvance(label));
    return widest;
}
}  // namespace

InfoFrame::InfoFrame(uint64 scHandlerID, ServerView* view, QWidget* parent)
    : TextBrowser(parent, scHandlerID), m_scHandlerID(scHandlerID) {
    setObjectName(QStringLiteral("InfoFrame"));
    setFocusPolicy(Qt::ClickFocus);
    // Labels stay whole however far the splitter is pulled: the label, the
    // padding after it, room for a value, the frame and a scroll bar.
    setMinimumWidth(widestLabelWidth(font()) + fontMetrics().averageCharWidth() * kValueRoomChars +
                    2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin()) +
                    style()->pixelMetric(QStyle::PM_ScrollBarExtent) + fontMetrics().height());
    setAnimateImages(svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("AnimateImages"), true));
    setAnimateAvatars(svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("AnimateAvatars"), true));
    attachView(view);
    loadStyle(svsettings::stringValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"), QString()));
}

InfoFrame::~InfoFrame() {
    m_refreshTimer.stop();
    m_countdownTimer.stop();
    m_brokenImageTimer.stop();
    m_transferWatchTimer.stop();
}

void InfoFrame::attachView(ServerView* view) {
    if (view == nullptr || m_serverView != nullptr) return;
    m_serverView = view;
    connect(view, &ServerView::connected, this, &InfoFrame::onServerViewConnected);
    connect(view, &ServerView::connectionLost, this, [this](uint64) {
        onServerViewDisconnected();
        // The tree is empty now: no page of a client or channel that is
        // gone, and no server page of a connection that is over.
        clearPage();
    });
    // A channel image that arrived after the page was built: the view shows
    // the page again while the frame still shows that channel.
    connect(this, &InfoFrame::channelImageAvailable, view, &ServerView::onImageAvailable);
    // client:// and channelid:// links of the pages open the view's menu
    // for that client or channel, as in the chat.
    connect(this, qOverload<uint64, QWidget*, bool, const QString&, const QString&>(&TextBrowser::fireContextMenu),
            view, &ServerView::onTextBrowserContextMenuRequest);
    // A web image of a description arrives after the page was built: the
    // page that shows it is built again, now with the cached copy.
    if (RemoteImageFetcher::m_instance != nullptr)
        connect(RemoteImageFetcher::m_instance, &RemoteImageFetcher::imageAvailable, view,
                &ServerView::onImageAvailable);
    if (view->treeModel() != nullptr)
        connect(view->treeModel(), &TreeModel::treeItemDeleted, this, &InfoFrame::onTreeItemDeleted);
}

int InfoFrame::connectStatus() const {
    return m_serverView != nullptr ? m_serverView->getConnectStatus() : STATUS_DISCONNECTED;
}

void InfoFrame::loadStyle(const QString& styleName) {
    const QString folder = ConfigLocation::applicationPath() + QStringLiteral("styles/");
    QString style = styleName;
    if (style != QLatin1String("default") && !QFileInfo::exists(folder + style + QStringLiteral("_chat.qss")))
        style = QStringLiteral("default");
    QFile file(folder + style + QStringLiteral("_chat.qss"));
    // The name reaches a path; a style is one plain file name.
    const bool plainName = !style.contains(QLatin1Char('/')) && !style.contains(QLatin1Char('\\')) &&
                           style != QLatin1String("..");
    if (plainName && file.exists() && file.open(QIODevice::ReadOnly)) {
        document()->setDefaultStyleSheet(QString::fromLatin1(file.readAll()));
        return;
    }
    svlog::warning(m_scHandlerID, QStringLiteral("infoframe style ") + style + QStringLiteral("_chat.qss not found"));
}

void InfoFrame::onLinkClicked(const QUrl& url) {
    if (url.toString() == kRefreshActive) {
        // Fresh server data, at most every 5 s (the view decides).
        if (m_serverView != nullptr) m_serverView->onRequestServerUpdate();
        return;
    }
    TextBrowser::onLinkClicked(url);
}

void InfoFrame::onAnchorHighlighted(const QString& link) {
    if (link == kRefreshActive || link == kRefreshInactive) {
        QToolTip::showText(QCursor::pos(), tr("Refresh available every 5 seconds"));
        return;
    }
    if (link.isEmpty()) QToolTip::hideText();
    TextBrowser::onAnchorHighlighted(link);
}

void InfoFrame::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_refreshTimer.timerId())
        onRefreshTimer();
    else if (event->timerId() == m_countdownTimer.timerId())
        onCountdownTimer();
    else if (event->timerId() == m_brokenImageTimer.timerId())
        onBrokenImageTimer();
    else if (event->timerId() == m_transferWatchTimer.timerId())
        watchImageTransfers();
    else
        TextBrowser::timerEvent(event);
}

void InfoFrame::onRefreshTimer() {
    if (m_itemType == kServerItem && connectStatus() != STATUS_DISCONNECTED) showServerInfo(m_scHandlerID, 0);
    m_refreshTimer.stop();
}

void InfoFrame::onCountdownTimer() {
    m_countdownTimer.stop();
    if (m_itemType != kChannelItem || m_countdownChannelID != m_itemID || connectStatus() == STATUS_DISCONNECTED ||
        m_serverView == nullptr || m_serverView->treeModel() == nullptr)
        return;
    showChannelInfo(m_scHandlerID, m_serverView->treeModel()->getChannelItem(m_itemID));
}

void InfoFrame::onBrokenImageTimer() {
    expireBrokenImageMarks();
    if (m_brokenImages.isEmpty()) m_brokenImageTimer.stop();
}

void InfoFrame::setChannelDescriptionPreview(TreeItem* item, const QString& description) {
    if (m_serverView != nullptr) m_serverView->setPreviewWidgetVisible(!description.isEmpty());
    if (!description.isEmpty()) {
        m_previewItem = item;
        m_previewActive = true;
        m_previewDescription = description;
        m_itemType = kChannelItem;
        m_itemID = item != nullptr ? item->getID() : 0;
        showChannelInfo(m_scHandlerID, m_previewItem);
        return;
    }
    m_previewDescription.clear();
    m_previewActive = false;
    m_previewItem = nullptr;
    if (item != nullptr) {
        m_itemType = static_cast<int>(item->getType());
        m_itemID = item->getID();
    }
}

void InfoFrame::onTreeItemDeleted(TreeItem* item) {
    if (item == nullptr) return;
    if (item->getType() == ItemType::Client) m_avatarMarkers.remove(static_cast<anyID>(item->getID()));
    // The preview keeps a pointer to its channel; it must not outlive it.
    if (item == m_previewItem) m_previewItem = nullptr;
}

void InfoFrame::onIconAvailable(const QString& serverUID, quint32, uint64 itemID, int itemType, const QString&) {
    if (itemID != m_itemID || !(itemType == kClientItem || itemType < 0)) return;
    // Only a shown client page is drawn again. The item id of an arrival is
    // the id of whatever asked for the icon (the tree passes client ids, the
    // group editors group ids), and the server and channel pages keep a
    // handler or channel id in the same field: taken alone, an icon of
    // client 4 replaced the page of channel 4 by that client's page.
    if (m_itemType != kClientItem) return;
    if (m_serverView == nullptr || serverUID != m_serverView->getServerUniqueIdentifier()) return;
    if (m_serverView->treeModel() == nullptr) return;
    showClientInfo(m_scHandlerID, m_serverView->treeModel()->getClientItem(static_cast<anyID>(m_itemID)));
}

void InfoFrame::restoreScrollPosition() {
    if (m_savedScrollValue >= 1) verticalScrollBar()->setValue(m_savedScrollValue);
    m_savedScrollValue = -1;
}

void InfoFrame::setPageHtml(const QString& html) {
    m_lastHtml = html;
    setHtml(html);
    keepLabelsWhole();
}

void InfoFrame::keepLabelsWhole() {
    // The pages are tables of a label and a value: a narrow pane breaks the
    // value, never the label, so the label column keeps its full width.
    for (QTextFrame* frame : document()->rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr || table->columns() < 2) continue;
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell cell = table->cellAt(row, 0);
            QTextCursor cursor = cell.firstCursorPosition();
            cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextBlockFormat format;
            format.setNonBreakableLines(true);
            cursor.mergeBlockFormat(format);
        }
    }
}

void InfoFrame::clearPage() {
    m_refreshTimer.stop();
    m_countdownTimer.stop();
    m_itemType = 0;
    m_itemID = 0;
    setPageHtml(QString());
}

QString InfoFrame::getItemIconPath(int itemType, uint64 itemID) const {
    uint64 iconID = 0;
    if (itemType == kServerItem) {
        if (vmxclient_getServerVariableAsUInt64(m_scHandlerID, virtualserver_icon_id, &iconID) != 0) iconID = 0;
    } else if (itemType == kChannelItem) {
        if (vmxclient_getChannelVariableAsUInt64(m_scHandlerID, itemID, channel_icon_id, &iconID) != 0) iconID = 0;
    } else if (itemType == kClientItem) {
        if (vmxclient_getClientVariableAsUInt64(m_scHandlerID, static_cast<anyID>(itemID), client_icon_id, &iconID) != 0)
            iconID = 0;
    }
    if (iconID == 0) return {};
    return InfoFrameServices::current().remoteIconPath(m_scHandlerID, iconID, 0, itemType);
}

QString InfoFrame::getIconPathForId(quint64 iconID) const {
    if (iconID != 0) return InfoFrameServices::current().remoteIconPath(m_scHandlerID, iconID, m_itemID, m_itemType);
    const QString folder = serverCachePath(m_scHandlerID, QStringLiteral("icons"));
    if (folder.isEmpty()) return {};
    const QString dummy = QDir::fromNativeSeparators(folder) + QStringLiteral("/dummy.png");
    if (!QFileInfo::exists(dummy)) {
        QImage image(16, 8, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        image.save(dummy, "PNG");
    }
    return dummy;
}

QString InfoFrame::getCodecName(int codec) {
    switch (codec) {
    case 0: return tr("Speex Narrowband");
    case 1: return tr("Speex Wideband");
    case 2: return tr("Speex Ultra-Wideband");
    case 3: return tr("CELT Mono");
    case 4: return tr("Opus Voice");
    case 5: return tr("Opus Music");
    default: return tr("Unknown Codec");
    }
}

QString InfoFrame::getLicenseName(uint64 scHandlerID) {
    int type = -1;
    if (vmxclient_getServerLicenseType(scHandlerID, &type, nullptr) != 0) return tr("Unknown");
    switch (type) {
    case 0: return tr("No license");
    case 1: return tr("Licensed hosting provider");
    case 2: return tr("Offline license");
    case 3: return tr("Non-profit license");
    default: return tr("Unknown");
    }
}

QString InfoFrame::getTemplatePath(const QString& fileName) const {
    QString style = svsettings::stringValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"),
                                            QStringLiteral("default"));
    if (style.isEmpty()) style = QStringLiteral("default");
    // Style and file name become parts of a path: one plain name each.
    for (const QString& part : {style, fileName})
        if (part.contains(QLatin1Char('/')) || part.contains(QLatin1Char('\\')) || part == QLatin1String("..") ||
            part == QLatin1String("."))
            return {};
    return ConfigLocation::applicationPath() + QStringLiteral("styles") + QLatin1Char('/') + style +
           QLatin1Char('/') + fileName;
}

bool InfoFrame::openTemplate(const QString& path, QFile& file) const {
    // Only a regular file is opened: a FIFO at the path would block the
    // interface. Anything else there (a folder) is a template that cannot
    // be read.
    file.setFileName(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Failed to open channel info template for reading"),
                     QStringLiteral("ClientUI"), m_scHandlerID);
        return false;
    }
    return true;
}

// The rows come from the plug-in host, which builds them for every page
// alike (the title escaped as plain text, the data from BBCode, the
// plug-in's memory released).
// The rows are the plug-in host's: its rule holds for the title too (escaped,
// then its BBCode turned into HTML, as the data is), where the frame's own
// description of the rows leaves the title escaped only.
QString InfoFrame::buildPluginInfoRows(int itemType, uint64 itemID) const {
    if (g_pluginSupport == nullptr) return QString();
    return g_pluginSupport->infoRows(m_scHandlerID, itemType, itemID);
}

QVariant InfoFrame::loadResource(int type, const QUrl& name) {
    // A null answer would let the document read the file itself, and a null
    // image is drawn as Qt's broken-file placeholder: a refused or missing
    // source is answered with one transparent pixel, so it shows nothing.
    if (type != QTextDocument::ImageResource) return QVariant::fromValue(QImage());
    QImage image = InfoResourcePolicy::standard().load(name);
    if (image.isNull()) {
        image = QImage(1, 1, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return QVariant::fromValue(image);
}
