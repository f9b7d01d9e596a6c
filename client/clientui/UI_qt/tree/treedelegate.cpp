/*
 * Paints the rows of the channel tree, with elided text, spacer lines and a strip of status icons
 * at the right edge, and runs the inline rename editor. For an ordinary row, paint collects an
 * icon list by row type; drawIcons loads the pixmaps and records where they were drawn, the tool
 * tips in m_iconToolTips and the positions of reacting icons in the item itself. helpEvent answers
 * from that record, so icon tips exist only for rows that have been painted. The record is keyed
 * by item pointer, hence a deleted item must be reported through onTreeItemDeleted, and a lost
 * connection clears it all.
 */
#include "treedelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QToolTip>

#include <algorithm>

#include "foundation/bbcodetext.h"
#include "foundation/countries.h"
#include "foundation/iconmanager.h"
#include "namevalidator.h"
#include "foundation/settings/settingsdatabase.h"
#include "treeitem.h"
#include "treelog.h"
#include "treeseams.h"
#include "treeview.h"

namespace {
constexpr char kSource[] = "client/clientui/UI_qt/treedelegate";
// Each status icon takes 16 pixels and 4 of gap; 28 pixels stay free beside
// the text for the expand arrow and the row's own icon.
constexpr int kIconStep = 20;
constexpr int kIconSize = 16;
constexpr int kTextReserve = 28;
// Inline editor limits per row type.
constexpr int kChannelNameMin = 1;
constexpr int kChannelNameMax = 40;
constexpr int kNicknameMin = 3;
constexpr int kNicknameMax = 30;
constexpr unsigned int kInvalidChannel = 0x300;
constexpr unsigned int kNotConnected = 0x702;
constexpr int kCodecCeltMono = 3;
constexpr int kCodecOpusMusic = 5;

// Accepts lower case only, "de" but not "DE", so the caller converts first. Dots, slashes and
// accented letters fail, which keeps the code from changing the path it is built into.
bool isTwoLetterCode(const QString& code) {
    if (code.size() != 2) return false;
    for (QChar c : code)
        if (c < QLatin1Char('a') || c > QLatin1Char('z')) return false;
    return true;
}
}  // namespace

// These switches are shared by all delegates. Each constructor reads them again, so the settings
// found by the newest delegate apply to the existing ones too; without a settings database they
// keep their values.
bool TreeDelegate::s_enableCountryFlags = false;
bool TreeDelegate::s_commanderIconAsLamp = true;
bool TreeDelegate::s_enableOverwolfIcons = true;

// A null server view is accepted: the handler id is then 0, and later uses of the view test the
// pointer first.
TreeDelegate::TreeDelegate(ServerViewSeam* serverView, QObject* parent)
    : QStyledItemDelegate(parent), m_serverView(serverView), m_scHandlerID(serverView ? serverView->m_scHandlerID : 0) {
    // onCloseEditor has two overloads, so the connection must name the one that matches the
    // signal's parameters.
    connect(this, &QAbstractItemDelegate::closeEditor, this,
            qOverload<QWidget*, QAbstractItemDelegate::EndEditHint>(&TreeDelegate::onCloseEditor));
    if (serverView) connect(serverView, &ServerViewSeam::connectionLost, this, &TreeDelegate::onServerViewDisconnected);
    if (SettingsDatabase* s = SettingsDatabase::instance()) {
        const QString g = QStringLiteral("Application");
        s_enableCountryFlags = s->getValue(g, QStringLiteral("EnableCountryFlags"), false).toBool();
        s_commanderIconAsLamp = s->getValue(g, QStringLiteral("CommanderIconAsLamp"), true).toBool();
        s_enableOverwolfIcons = s->getValue(g, QStringLiteral("EnableOverwolfIcons"), true).toBool();
    }
}

// In a TreeView a row may use the whole visible width, so the icons line up at the viewport's edge
// whatever the column width is. Other widgets get just the option's own rectangle.
QRect TreeDelegate::area(const QStyleOptionViewItem& option) const {
    if (auto* view = qobject_cast<const TreeView*>(option.widget)) return view->viewport()->rect();
    return option.rect;
}

void TreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Every return below has to restore the painter, because the view goes on using it for the
    // next rows.
    painter->save();
    auto* item = index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : nullptr;
    if (!item) {
        treelog::assertion(kSource, QStringLiteral("item"));
        painter->restore();
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style must not shorten the text on its own: it does not know how much room the icons
    // take. The elision is worked out below.
    opt.textElideMode = Qt::ElideNone;
    opt.state &= ~QStyle::State_HasFocus;
    const QRect rowArea = area(option);
    // Spacers leave before any icons are collected, so a spacer channel shows none, whatever its
    // flags are.
    if (item->isSpacer()) {
        drawSpacer(painter, opt, item, rowArea);
        painter->restore();
        return;
    }
    QList<TreeIconInfo> icons;
    if (item->getType() == Server) icons = getServerIcons(item);
    else if (item->getType() == Channel) icons = getChannelIcons(item);
    else if (item->getType() == Client) icons = getClientIcons(item);
    const int n = static_cast<int>(icons.size());

    QStyleOptionViewItem row = opt;
    row.textElideMode = Qt::ElideRight;
    // Right-to-left names mirror the row's text and its own icon; the status icons stay at the
    // right edge.
    if (opt.text.isRightToLeft()) {
        row.direction = Qt::RightToLeft;
        row.displayAlignment = Qt::AlignRight;
        row.decorationPosition = QStyleOptionViewItem::Right;
    }
    row.features |= QStyleOptionViewItem::HasDecoration;
    // With a viewport 300 pixels wide, a row starting at 40 and three icons, 300 - 40 - 60 - 28
    // leaves 172 pixels for the text.
    const int available = rowArea.width() - opt.rect.left() - kIconStep * n - kTextReserve;
    const QFontMetrics metrics(row.font);
    const QString full = row.text;
    row.text = metrics.elidedText(full, Qt::ElideRight, available);
    // drawIcons receives this widened rectangle and counts back from its right edge, so it has to
    // be set before that call.
    row.rect.setRight(rowArea.right());
    // Sent only when the text was cut, with the width at which it would fit: in the example above
    // a 200 pixel name gives 40 + 200 + 60 + 28 = 328. It is emitted during painting, so a
    // receiver should not repaint synchronously.
    if (row.text != full) emit maxColumnWidth(opt.rect.left() + metrics.horizontalAdvance(full) + kIconStep * n + kTextReserve);
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, opt.widget);
    if (n > 0) drawIcons(painter, row.rect, icons, item);
    painter->restore();
}

void TreeDelegate::drawSpacer(QPainter* painter, const QStyleOptionViewItem& option, TreeItem* item,
                              const QRect& rowArea) const {
    QStyleOptionViewItem opt = option;
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    const QString text = item->getSpacerText();
    static const QHash<QString, Qt::PenStyle> lines = {
        {QStringLiteral("---"), Qt::DashLine},    {QStringLiteral("..."), Qt::DotLine},
        {QStringLiteral("-.-"), Qt::DashDotLine}, {QStringLiteral("___"), Qt::SolidLine},
        {QStringLiteral("-.."), Qt::DashDotDotLine}, {QString(), Qt::NoPen}};
    // Only an exact match becomes a line: "---" is drawn dashed, while "----" is not in the table
    // and is handled as text.
    if (lines.contains(text)) {
        QPen pen = painter->pen();
        pen.setStyle(lines.value(text));
        painter->setPen(pen);
        // The panel comes first, so that the selection background lies under the line. The changed
        // pen is undone by the restore in paint.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        // The line runs through the middle of the row: a row from 40 with height 20 gets it at y
        // 50, two pixels short of either end.
        const int y = opt.rect.top() + opt.rect.height() / 2;
        if (pen.style() != Qt::NoPen) painter->drawLine(opt.rect.left() + 2, y, opt.rect.right() - 2, y);
        return;
    }
    // Without the decoration the style keeps no room for a row icon, so the text may start at the
    // left edge.
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.icon = QIcon();
    opt.textElideMode = Qt::ElideNone;
    // Widened before the alignment is chosen: centred, right-aligned and repeated text all refer
    // to the visible width.
    opt.rect.setRight(rowArea.right());
    // Only a centred spacer is centred vertically as well; the others keep
    // to the top of the row.
    switch (item->getSpacerAlignment()) {
    case 0: opt.displayAlignment = Qt::AlignLeft; break;
    case 1: opt.displayAlignment = Qt::AlignCenter; break;
    case 2: opt.displayAlignment = Qt::AlignRight; break;
    case 3:
        opt.displayAlignment = Qt::AlignLeft;
        opt.text = repeatedSpacerText(text, QFontMetrics(opt.font), opt.rect.left(), opt.rect.right());
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    default: break;
    }
    opt.text = text.isEmpty() ? opt.text : text;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

// Repeats the text as often as it fits between left and right without running over. With left 0,
// right 100 and a 10 pixel text, k is 89 / 10 = 8, giving nine copies or 90 pixels. When not even
// two copies fit, k is 0 or negative and the text is returned once.
QString TreeDelegate::repeatedSpacerText(const QString& text, const QFontMetrics& metrics, int left, int right) {
    QString unit = text;
    int w = metrics.horizontalAdvance(unit);
    // Text that measures no width gets a second try in Latin-1, which cannot carry characters
    // outside that set and so may measure differently.
    if (w <= 0) {
        unit = QString::fromLatin1(unit.toLatin1());
        w = metrics.horizontalAdvance(unit);
    }
    // Still no width: return now, as the division below would be by zero.
    if (w <= 0) return unit;
    const int k = (right - left - w - 1) / w;
    return k > 0 ? unit.repeated(k + 1) : unit;
}

QList<TreeIconInfo> TreeDelegate::getServerIcons(TreeItem* item) const {
    QList<TreeIconInfo> icons;
    if (!item || item->getType() != Server) {
        treelog::assertion(kSource, QStringLiteral("item && item->getType() == Server"));
        return icons;
    }
    int iconId = 0;
    // A failed query and an icon id of 0 both mean a server without an icon, and neither is
    // logged.
    if (treeseams::library().serverInt(m_scHandlerID, virtualserver_icon_id, &iconId) != 0 || iconId == 0) return icons;
    // The library delivers the id as a signed int although it is used unsigned: an id with the top
    // bit set arrives negative, and the cast restores it.
    const QString path = treeseams::remoteIcons().getIconPath(m_scHandlerID, static_cast<quint32>(iconId), 0, 0, 0);
    if (!path.isEmpty()) icons.append({path, tr("Server Icon")});
    return icons;
}

// A failed query counts as 0, so the channel is shown as not moderated and no client in it as
// lacking talk power. The two codes tested here are not logged; other errors are.
int TreeDelegate::getChannelNeededTalkPower(uint64 channelId) const {
    int value = 0;
    const unsigned int e = treeseams::library().channelInt(m_scHandlerID, channelId, channel_needed_talk_power, &value);
    if (e == 0) return value;
    if (e != kNotConnected && e != kInvalidChannel)
        treelog::ui(m_scHandlerID, treelog::kError, QStringLiteral("Error querying channel talkpower: %1").arg(e));
    return 0;
}

// The order of the appends is the order on screen, from left to right. The text width in paint
// depends on the number of entries.
QList<TreeIconInfo> TreeDelegate::getChannelIcons(TreeItem* item) const {
    QList<TreeIconInfo> icons;
    if (!item || item->getType() != Channel) {
        treelog::assertion(kSource, QStringLiteral("item && item->getType() == Channel"));
        return icons;
    }
    const TreeLibrary& lib = treeseams::library();
    const uint64 id = item->getID();
    if (item->isOnWhisperList()) icons.append({QStringLiteral("16x16_on_whisperlist.png"), tr("On whisperlist")});
    if (item->isDefault()) icons.append({QStringLiteral("16x16_default.png"), tr("Default channel")});
    if (item->isPassword()) icons.append({QStringLiteral("16x16_register.png"), tr("Password-protected")});
    int value = 0;
    unsigned int e = lib.channelInt(m_scHandlerID, id, channel_forced_silence, &value);
    // Without a connection the whole list is given up, including the icons already added from the
    // item's own flags.
    if (e == kNotConnected) return {};
    if (e == 0 && value) icons.append({QStringLiteral("16x16_input_muted.png"), tr("Forced silence")});
    else if (e != 0 && e != kInvalidChannel)
        treelog::ui(m_scHandlerID, treelog::kError, QStringLiteral("Error querying channel forced silence flag: %1").arg(e));
    e = lib.channelInt(m_scHandlerID, id, channel_codec, &value);
    // The value counts only when the query succeeded; after a failure it may still hold the answer
    // to the previous query.
    if (e == 0 && (value == kCodecCeltMono || value == kCodecOpusMusic))
        icons.append({QStringLiteral("16x16_music.png"), tr("Music codec")});
    else if (e != 0 && e != kInvalidChannel)
        treelog::ui(m_scHandlerID, treelog::kError, QStringLiteral("Error querying channel codec: %1").arg(e));
    if (getChannelNeededTalkPower(id) != 0) icons.append({QStringLiteral("16x16_moderated.png"), tr("Moderated")});
    if (lib.channelInt(m_scHandlerID, id, channel_icon_id, &value) == 0 && value != 0) {
        const QString path = treeseams::remoteIcons().getIconPath(m_scHandlerID, static_cast<quint32>(value), id, 1, 0);
        if (!path.isEmpty()) icons.append({path, tr("Channel Icon")});
    }
    return icons;
}

// Kind 1 is a server group, anything else a channel group; the kind selects both the lookup type
// and the tool tip. A group whose icon has no path adds nothing.
void TreeDelegate::addGroupIcon(anyID clientId, QList<TreeIconInfo>& list, const TreeGroup& group, uint64 groupId,
                                int kind) const {
    const QString path = treeseams::remoteIcons().getIconPath(m_scHandlerID, group.iconId, clientId,
                                                              kind == 1 ? -1 : -2, groupId);
    if (path.isEmpty()) return;
    list.append({path, (kind == 1 ? tr("%1 [Server Group]") : tr("%1 [Channel Group]")).arg(group.name)});
}

QList<TreeIconInfo> TreeDelegate::getClientIcons(TreeItem* item) const {
    QList<TreeIconInfo> icons;
    // The parent is required because the talk power check below asks the channel the client is in.
    if (!item || item->getType() != Client || !item->getParent()) {
        treelog::assertion(kSource, QStringLiteral("item && item->getType() == Client && item->getParent()"));
        return icons;
    }
    const TreeLibrary& lib = treeseams::library();
    const anyID id = static_cast<anyID>(item->getID());
    anyID own = 0;
    // Without the own id the row cannot be told from another client's, and the tips for granting
    // and cancelling depend on that; so no icons are returned.
    if (const unsigned int e = lib.ownClientId(m_scHandlerID, &own)) {
        treelog::ui(m_scHandlerID, treelog::kWarning, QStringLiteral("Failed to get own client id: %1").arg(e));
        return icons;
    }
    const bool isOwn = id == own;
    const bool mayGrant = m_serverView && m_serverView->hasTalkerPermission();
    if (item->isOnWhisperList()) icons.append({QStringLiteral("16x16_on_whisperlist.png"), tr("On whisperlist")});
    if (item->isPrioritySpeaker()) icons.append({QStringLiteral("16x16_capture.png"), tr("Priority speaker")});
    if (item->isChannelCommander() && !s_commanderIconAsLamp)
        icons.append({QStringLiteral("16x16_channel_commander.png"), tr("Channel commander")});
    int value = 0;
    if (lib.clientInt(m_scHandlerID, id, client_is_talker, &value) == 0) {
        if (value) {
            QString tip = tr("Talk Power granted");
            if (!isOwn && mayGrant) tip += tr("\n(Double click to revoke)");
            icons.append({QStringLiteral("16x16_is_talker.png"), tip});
        } else if (item->getTalkPower() < getChannelNeededTalkPower(item->getParent()->getID())) {
            icons.append({QStringLiteral("16x16_input_muted.png"), tr("Insufficient Talk power")});
        }
    }
    const TreeGroupLookup* groups = m_serverView ? m_serverView->permissionsManager() : nullptr;
    // Every connection has a permissions manager; without one the row has
    // no group icons.
    if (!groups) treelog::assertion(kSource, QStringLiteral("permissionsManager"));
    if (groups) {
        uint64 channelGroup = 0;
        // A failure here, or in the server group query below, discards the icons gathered so far,
        // and the row is painted without any.
        if (lib.clientUInt64(m_scHandlerID, id, client_channel_group_id, &channelGroup) != 0) return {};
        // Groups the lookup does not know, and groups with icon id 0, are passed over.
        if (auto g = groups->channelGroup(channelGroup); g && g->iconId != 0) addGroupIcon(id, icons, *g, channelGroup, 2);
        QString list;
        if (lib.clientString(m_scHandlerID, id, client_servergroups, &list) != 0) return {};
        QList<TreeGroup> serverGroups;
        // The groups arrive as comma-separated text. Empty parts are skipped by the split and
        // non-numbers by the check: "6,,x,9" looks up 6 and 9.
        for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const uint64 gid = part.toULongLong(&ok);
            if (!ok) continue;
            if (auto g = groups->serverGroup(gid); g && g->iconId != 0) serverGroups.append(*g);
        }
        // Stable, so that groups the comparison treats as equal keep the order of the list and the
        // icons do not swap places between paints.
        std::stable_sort(serverGroups.begin(), serverGroups.end(), treeGroupSortsBefore);
        for (const TreeGroup& g : serverGroups) addGroupIcon(id, icons, g, g.id, 1);
    }
    if (lib.clientInt(m_scHandlerID, id, client_icon_id, &value) == 0 && value != 0) {
        const QString path = treeseams::remoteIcons().getIconPath(m_scHandlerID, static_cast<quint32>(value), id, 2, 0);
        if (!path.isEmpty()) icons.append({path, tr("Client Icon")});
    }
    // The request is 64 bits wide: read as an int, one of a multiple of 2^32
    // showed no icon.
    if (uint64 request = 0; lib.clientUInt64(m_scHandlerID, id, client_talk_request, &request) == 0 && request != 0) {
        QString tip = tr("Talk Power requested");
        if (isOwn) tip += tr("\n(Double click to cancel request)");
        else if (mayGrant) tip += tr("\n(Double click to grant request)");
        // drawIcons makes the same comparison with m_clientID and gives the cancel icon a kind
        // only on such a row. The two must agree, or the icon is drawn without a recorded
        // position.
        const bool ownRow = m_serverView && m_serverView->m_clientID == id;
        icons.append({ownRow ? QStringLiteral("16x16_request_talk_power_cancel.png")
                             : QStringLiteral("16x16_request_talk_power.png"),
                      tip});
    }
    // The overlay cannot run here, but another client's mark is his own
    // data and is shown as it is.
    if (s_enableOverwolfIcons && treeseams::overlay().clientHasOverlay(m_scHandlerID, id))
        icons.append({QStringLiteral("16x16_overwolf.png"), tr("Using Overwolf")});
    if (s_enableCountryFlags) {
        QString code;
        if (lib.clientString(m_scHandlerID, id, client_country, &code) == 0) {
            code = code.toLower();
            // The code comes from the server and becomes part of a file path:
            // only two letters name a flag.
            if (isTwoLetterCode(code))
                icons.append({QStringLiteral("countries/") + code + QStringLiteral(".png"), countryToolTip(code)});
        }
    }
    return icons;
}

void TreeDelegate::drawIcons(QPainter* painter, const QRect& rect, const QList<TreeIconInfo>& icons, TreeItem* item) const {
    if (!painter || !item) return;
    IconManager::instance();
    QList<QPair<QPixmap, const TreeIconInfo*>> drawn;
    for (const TreeIconInfo& icon : icons) {
        QPixmap pixmap;
        // The icon's file name is the cache key. A pixmap that failed to load is not stored, so a
        // missing file is tried again at the next paint and shows up once it exists.
        if (!QPixmapCache::find(icon.fileName, &pixmap)) {
            // The folder part decides the source: "16x16_default.png" has the path ".",
            // "countries/de.png" has "countries", and a remote icon brings its full path.
            const QFileInfo info(icon.fileName);
            // A bare name is one of the status icons of the default pack.
            if (info.path() == QLatin1String(".")) pixmap = QPixmap(IconManager::defaultIconFolder() + icon.fileName);
            else if (info.path() == QLatin1String("countries")) pixmap = QPixmap(IconManager::countriesPath + info.fileName());
            else pixmap = QPixmap(icon.fileName);
            if (!pixmap.isNull()) QPixmapCache::insert(icon.fileName, pixmap);
        }
        // Unreadable and oversized images are left out rather than scaled. The positions are
        // worked out from what remains, so no hole appears in the strip.
        if (pixmap.isNull() || pixmap.width() > kIconSize || pixmap.height() > kIconSize) continue;
        // The stored pointer refers to an element of the caller's list, which outlives this
        // function and is not changed here.
        drawn.append({pixmap, &icon});
    }
    const int m = static_cast<int>(drawn.size());
    // With the right edge at 299 and three icons the strip starts at 299 - 60 + 1 = 240; the icons
    // stand at 240, 260 and 280, with 4 free pixels after the last.
    const int x0 = rect.right() - kIconStep * m + 1;
    // Copied before clearing, because the hover state of the last paint is stored with the
    // positions and is needed below.
    const QHash<int, TreeIconPosition> previous = item->getIconPositions();
    item->clearIconPositions();
    const bool ownRow = m_serverView && m_serverView->m_clientID == item->getID() && item->getType() == Client;
    QList<QPair<QPoint, QString>> tips;
    for (int i = 0; i < m; ++i) {
        const QPixmap& pixmap = drawn.at(i).first;
        const QString& file = drawn.at(i).second->fileName;
        const int x = x0 + kIconStep * i;
        const int y = rect.top() + (rect.height() - pixmap.height()) / 2;
        int kind = IconNone;
        // On the user's own row only the cancel icon reacts, while on other rows the request and
        // talker icons do. This matches the double-click hints that getClientIcons writes into the
        // tips.
        if (ownRow) {
            if (file == QLatin1String("16x16_request_talk_power_cancel.png")) kind = IconRequestTalkPower;
        } else if (file == QLatin1String("16x16_request_talk_power.png")) {
            kind = IconRequestTalkPower;
        } else if (file == QLatin1String("16x16_is_talker.png")) {
            kind = IconTalker;
        }
        // Tested apart from the chain above, so that this icon reacts on every client row, the
        // user's own included.
        if (file == QLatin1String("16x16_overwolf.png")) kind = IconOverwolf;
        if (kind == IconNone) {
            painter->drawPixmap(x, y, pixmap);
        } else {
            item->setIconPosition({kind, x, y, 0});
            // Hovering changes the look only: the overlay icon has a selected image of its own,
            // the others are drawn in their disabled style.
            const bool hovered = previous.contains(kind) && previous.value(kind).hover == 3;
            if (hovered && kind == IconOverwolf)
                painter->drawPixmap(x, y, IconManager::getIcon(QStringLiteral("16x16_overwolf_selected")).pixmap(kIconSize, kIconSize));
            else if (hovered)
                painter->drawPixmap(x, y, QIcon(pixmap).pixmap(kIconSize, kIconSize, QIcon::Disabled));
            else
                painter->drawPixmap(x, y, pixmap);
        }
        tips.append({QPoint(x, y), drawn.at(i).second->tip});
    }
    // Each call replaces the item's earlier record, so the tips follow the icons when the row
    // moves. If no pixmap could be drawn, the old entry goes.
    if (!tips.isEmpty()) m_iconToolTips.insert(item, tips);
    else m_iconToolTips.remove(item);
}

bool TreeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index) {
    if (event && index.isValid()) {
        auto* item = static_cast<TreeItem*>(index.internalPointer());
        // The item pointer serves only as a key here and is not dereferenced.
        const auto it = m_iconToolTips.constFind(item);
        if (it != m_iconToolTips.constEnd()) {
            for (const auto& pair : *it) {
                // The square is always 16 by 16 from the icon's top left corner, even for a
                // smaller pixmap. Painting and the event both use viewport coordinates, so they
                // compare directly.
                const QRect square(pair.first, QSize(kIconSize, kIconSize));
                if (!square.contains(event->pos())) continue;
                // Group names are part of some tips, so the text is escaped before it goes into
                // the HTML frame; markup in a name then appears as plain characters.
                const QString text = QStringLiteral("<html><p style='white-space:nowrap'>") +
                                     escapeHtml(pair.second, true) + QStringLiteral("</p></html>");
                // Passing the square makes Qt hide the tip when the cursor leaves the icon, so a
                // neighbouring icon can show its own.
                QToolTip::showText(view ? view->viewport()->mapToGlobal(event->pos()) : event->globalPos(), text,
                                   view ? view->viewport() : nullptr, square);
                // The icon's tip is the answer: the base class finds no
                // tool-tip text in the model and would hide the tip again a
                // moment after it appeared.
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// Has to be called for every item that goes away. An entry left behind would hand its tips to a
// new item that happens to be allocated at the same address.
void TreeDelegate::onTreeItemDeleted(TreeItem* item) {
    if (!item) {
        treelog::assertion(kSource, QStringLiteral("item"));
        return;
    }
    m_iconToolTips.remove(item);
}

void TreeDelegate::onServerViewDisconnected() { m_iconToolTips.clear(); }

// ---- inline rename editor

QWidget* TreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Only line edits get a validator and announce the edit; any other editor from the base class
    // is passed on unchanged.
    if (!line) return editor;
    if (!index.isValid()) {
        treelog::assertion(kSource, QStringLiteral("index.isValid()"));
        return editor;
    }
    auto* item = static_cast<TreeItem*>(index.internalPointer());
    if (!item) {
        treelog::assertion(kSource, QStringLiteral("item"));
        return editor;
    }
    // Channels accept 1 to 40 characters, other rows 3 to 30. The line edit is the validator's
    // parent and deletes it with itself.
    if (item->getType() == Channel) line->setValidator(new NameValidator(kChannelNameMin, kChannelNameMax, line));
    else line->setValidator(new NameValidator(kNicknameMin, kNicknameMax, line));
    // Sent only after the item is known and the validator is set; editingEnd is the counterpart
    // when the editor closes.
    emit editing(item->getID());
    return editor;
}

void TreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    auto* item = index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : nullptr;
    if (!item) {
        treelog::assertion(kSource, QStringLiteral("index.isValid()"));
        return;
    }
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // setText does not consult the validator, so a name that is too long is cut here; otherwise
    // the edit would open with text it calls invalid.
    const int limit = item->getType() == Client ? kNicknameMax : kChannelNameMax;
    // The name is taken from the item itself, not from the model's data for the index.
    line->setText(item->getName().left(limit));
}

void TreeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // The delegate's parent is expected to be the view. With another parent the editor is confined
    // to the row's own rectangle.
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    const QRect rowArea = view ? view->viewport()->rect() : option.rect;
    auto* item = index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : nullptr;
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The editor starts behind the row's icon, at 16 + 5 = 21 pixels for a 16 pixel decoration. A
    // spacer is painted without one, so its editor begins at the left edge.
    const int indent = item && item->isSpacer() ? 0 : opt.decorationSize.width() + 5;
    // The width of 0 is only a start; setRight fixes it. A row at 40 with indent 21 in a viewport
    // ending at 299 gives an editor from 61 to 298.
    QRect r(option.rect.left() + indent, option.rect.top(), 0, option.rect.height());
    r.setRight(rowArea.right() - 1);
    line->setMaximumWidth(rowArea.right() - option.rect.left());
    line->setGeometry(r);
}

bool TreeDelegate::eventFilter(QObject* object, QEvent* event) {
    // The base class commits and closes an editor that loses focus. That is held back only while
    // this delegate's server tab is the current one; after a switch to another tab the event
    // passes through and the edit ends normally.
    if (event->type() == QEvent::FocusOut && m_serverView &&
        m_serverView->currentServerConnectionHandlerID() == m_scHandlerID) {
        if (auto* widget = qobject_cast<QWidget*>(object)) {
            // The user works elsewhere in the same tab: the edit stays open.
            widget->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Reached whether the edit was committed or cancelled: the hint is ignored, so a receiver learns
// that editing ended but not how.
void TreeDelegate::onCloseEditor(QWidget*, QAbstractItemDelegate::EndEditHint) { emit editingEnd(); }
void TreeDelegate::onCloseEditor(QWidget*) { emit editingEnd(); }
