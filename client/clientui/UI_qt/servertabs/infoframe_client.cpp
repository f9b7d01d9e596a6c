// The client page: from "clientinfo.tpl" (with its repeated server-group
// lines) or the built-in layout, both followed by the avatar and the status
// table of an ordinary client.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/countries.h"
#include "foundation/uilog.h"
#include "foundation/iconmanager.h"
#include "infoframe.h"
#include "serverview.h"
#include "infoframeservices.h"
#include "foundation/infolimits.h"
#include "serverviewsupport.h"
#include "foundation/textformat.h"
#include "seams/svpermissions.h"
#include "treeitem.h"

namespace {
// The pages of the info frame name the frame's file in their checks.
constexpr char kAssertionSource[] = "client/clientui/UI_qt/infoframe";


// Kind number of a client in the info frame. It is kept in m_itemType and handed to
// buildPluginInfoRows and getItemIconPath, so all three must agree on it.
constexpr int kClientItem = 2;
// Avatars are never drawn larger than this per side.
constexpr int kMaxAvatarSide = 300;
// Template key that marks the last server group of a list. It is put into the table with an empty
// value just before the last copy of a line is expanded, and it is the one key that never gets a
// group number appended.
const QString kGroupLast = QStringLiteral("!CLIENT_SERVER_GROUP_LAST");

// A resolved server group with what is needed to order it: sortKey comes from groupSortKey, and id
// breaks ties.
struct SortedGroup {
    qint32 sortKey;
    uint64 id;
    InfoGroup group;
};

// Puts label and value into the HTML as they are. Callers pass image tags and "&nbsp;" through
// here, so text from the server or a contact must be escaped before the call.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td><b>") + label + QStringLiteral("</b></td><td>") + value +
           QStringLiteral("</td></tr>");
}

// A time the library does not know reads 0: no date then, rather than 1970.
QString shortDateTime(quint64 secs) {
    if (secs == 0) return {};
    // The date is shown in local time and in the short format of the user's locale.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(secs)), QLocale::ShortFormat);
}

// Accepts exactly two ASCII letters: "de" passes, "deu" and "d1" do not. isLetter alone would also
// take letters such as "é", hence the limit of 128. The code goes unescaped into an image path and
// tag, so this check is what keeps slashes, dots and quotes out of them.
bool isFlagCode(const QString& code) {
    return code.size() == 2 && code.at(0).isLetter() && code.at(1).isLetter() && code.at(0).unicode() < 128 &&
           code.at(1).unicode() < 128;
}

// What one client page needs beyond the key table, read once.
struct ClientFacts {
    // The ids as the server lists them, including those that resolve to no group. Its size can
    // therefore be larger than that of the sorted list.
    QStringList rawGroupIds;
    // Filled by the template page only; the built-in page keeps its sorted list in a local
    // variable.
    QList<SortedGroup> groups;
    // Holds data only when hasContact is true, so each use tests that flag first.
    InfoContact contact;
    bool hasContact = false;
    QString avatarPath;
    QString avatarHash;
    // The hardware flags start at 1 because 0 means disabled. With these defaults, a flag that was
    // not read adds no row to the status table.
    int away = 0, inputMuted = 0, inputHardware = 1, outputMuted = 0, outputHardware = 1, locallyMuted = 0, type = 0;
};

// Turns the id strings into groups in display order. An id that is no number, or that the service
// does not know, is dropped without a message, so the result can be shorter than the input or
// empty. An id listed twice stays in twice.
QList<SortedGroup> sortedServerGroups(uint64 h, const QStringList& ids) {
    QList<SortedGroup> groups;
    for (const QString& part : ids) {
        bool ok = false;
        const uint64 id = part.toULongLong(&ok);
        InfoGroup g;
        if (!ok || !InfoFrameServices::current().serverGroup(h, id, &g)) continue;
        groups.append({groupSortKey(g.sortID, id), id, g});
    }
    // Equal sort keys fall back to the id, so the order does not depend on how the server listed
    // the groups: ids 9 and 6 with the same key come out as 6, 9.
    std::stable_sort(groups.begin(), groups.end(), [](const SortedGroup& a, const SortedGroup& b) {
        return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.id < b.id;
    });
    return groups;
}

// Tells which template values are icon paths to be wrapped in an image tag. It searches inside the
// key, so numbered keys such as CLIENT_SERVER_GROUP_ICON_2 match too, while CLIENT_ICON does not
// and is inserted as a plain path.
bool isIconKey(const QString& key, bool channelGroupToo) {
    if (!key.contains(QLatin1String("_ICON"))) return false;
    return key.contains(QLatin1String("CLIENT_SERVER_GROUP")) ||
           (channelGroupToo && key.contains(QLatin1String("CLIENT_CHANNEL_GROUP")));
}

}  // namespace

// Entry point for the client page. It remembers the item, lets the template or else the built-in
// layout produce the HTML, and then replaces the document. The server used is the frame's own
// m_scHandlerID, not the argument.
void InfoFrame::showClientInfo(uint64 scHandlerID, TreeItem* item) {
    Q_UNUSED(scHandlerID);
    if (item == nullptr || item->getType() != ItemType::Client) return;
    // The scroll position is saved only when the same client is shown again, and this has to
    // happen before m_itemType and m_itemID are overwritten. On a change of client the old
    // position would mean nothing.
    if (m_itemType == kClientItem && item->getID() == m_itemID && !m_previewActive)
        m_savedScrollValue = verticalScrollBar()->value();
    m_itemType = kClientItem;
    m_itemID = item->getID();
    // During a preview the item is only remembered; the document is left to the preview.
    if (m_previewActive) return;
    QString page;
    // The template function returns false before it appends anything, so the built-in layout
    // starts with an empty page. If that fails as well, no new page is set.
    if (!showClientInfoFromTemplate(m_scHandlerID, item, page) && !buildClientPage(item, page)) return;
    setPageHtml(newlinesToBr(page));
    document()->markContentsDirty(0, page.size());
    restoreScrollPosition();
}

namespace {

// Avatar source of both pages; clears the document when the client's
// avatar changed so the new file is read.
QString avatarSource(uint64 h, anyID clientID, const ClientFacts& f, QMap<anyID, QString>& markers,
                     QTextDocument* document) {
    // Without a hash the client has no avatar. An ignored one gives an empty path too, and
    // avatarAndStatus then writes a note in place of the picture.
    if ((f.hasContact && f.contact.ignoreAvatar) || f.avatarHash.isEmpty()) return {};
    const QString path =
        QDir::fromNativeSeparators(InfoFrameServices::current().avatarPath(h, clientID, f.avatarHash));
    // Returning before the marker is stored matters: as long as there is no path, a changed hash
    // stays unrecorded and is still noticed on a later call.
    if (path.isEmpty()) return {};
    const auto it = markers.constFind(clientID);
    // A client seen for the first time has no marker and clears nothing. Only a stored hash that
    // differs does, which is why the comparison comes before the insert.
    if (it != markers.constEnd() && it.value() != f.avatarHash) document->clear();
    markers.insert(clientID, f.avatarHash);
    return path;
}

// The avatar and the status table; `awayMessage` is the shown form.
QString avatarAndStatus(const ClientFacts& f, const QString& avatarPath, const QString& awayMessageShown,
                        bool awayMessagePresent, bool templatePage, const InfoTemplate::Values* table) {
    // Any type other than 0 gets neither an avatar nor a status table.
    if (f.type != 0) return {};
    // The conditions follow the rows built further down one by one, so the table is never opened
    // without a row. For hardware flags 0 counts as a status, for the mute flags 1.
    const bool anyStatus = f.away != 0 || f.outputHardware == 0 || f.outputMuted == 1 || f.inputHardware == 0 ||
                           f.inputMuted == 1 || f.locallyMuted != 0;
    if (!anyStatus && f.avatarHash.isEmpty()) return {};
    QString out;
    if (f.hasContact && f.contact.ignoreAvatar && !f.avatarHash.isEmpty())
        out += QStringLiteral(" <b>") + escapeHtml(InfoFrame::tr("<avatar ignored>")) + QStringLiteral("</b>");
    if (!avatarPath.isEmpty()) {
        // Only the dimensions are asked for here, so an oversized picture can be left out before
        // the document is given a tag to load. A file that is unreadable or missing gives an
        // invalid size and no tag.
        const QSize own = QImageReader(avatarPath).size();
        if (own.isValid() && own.width() <= infolimits::kMaxImageSide && own.height() <= infolimits::kMaxImageSide) {
            QSize drawn = own;
            // The table is read only for the template page; the built-in page passes a null
            // pointer for it.
            if (templatePage) {
                // showClientInfoFromTemplate does not insert the two limits itself. A value can
                // only come from the template's expansion, so this function must run after it.
                const QString w = table->value(QStringLiteral("AVATAR_MAX_WIDTH"));
                const QString h = table->value(QStringLiteral("AVATAR_MAX_HEIGHT"));
                // Without a limit from the template the picture's own width stands in, and in both
                // cases kMaxAvatarSide caps it. A limit that is no number converts to 0.
                const int maxW = qMin(w.isEmpty() ? own.width() : w.toInt(), kMaxAvatarSide);
                const int maxH = qMin(h.isEmpty() ? own.height() : h.toInt(), kMaxAvatarSide);
                if (own.width() > maxW || own.height() > maxH) {
                    // Fits the picture into the box and keeps its proportions: 600x400 without
                    // template limits gets a box of 300x300 and is drawn as 300x200. The lower
                    // bound of 1 keeps a limit of 0 or less from giving an empty box.
                    drawn = own.scaled(QSize(qMax(qMin(own.width(), maxW), 1), qMax(qMin(own.height(), maxH), 1)),
                                       Qt::KeepAspectRatio);
                    // Shared state outside this function: the drawn size if the picture was
                    // shrunk, and 0x0 if it is shown in its own size. The built-in page leaves it
                    // unchanged.
                    lastInfoAvatarSize = {drawn.width(), drawn.height()};
                } else {
                    lastInfoAvatarSize = {0, 0};
                }
            } else {
                drawn = QSize(qMin(own.width(), kMaxAvatarSide), qMin(own.height(), kMaxAvatarSide));
            }
            out += QStringLiteral("<img src=\"%1\" align=\"left\" width=\"%2\" height=\"%3\">")
                       .arg(escapeHtml(avatarPath))
                       .arg(drawn.width())
                       .arg(drawn.height());
        }
    }
    if (!anyStatus) return out;
    // The returned object is not used. The call comes first because statusRow reads the static
    // iconPackPath, which belongs to the icon manager.
    IconManager::instance();
    // The icon path is escaped here but the text is not, since the away row puts bold markup into
    // it. The away message therefore has to arrive already escaped, and both callers pass it that
    // way.
    const auto statusRow = [](const QString& icon, const QString& text) {
        return QStringLiteral("<tr><td valign=\"top\" style=\"padding-left:1em;\"><img src=\"") +
               escapeHtml(IconManager::iconPackPath + icon) +
               QStringLiteral("\" width=\"32\" height=\"32\"></td><td valign=\"middle\">") + text +
               QStringLiteral("</td></tr>");
    };
    out += QStringLiteral("<table cellspacing=\"3\" cellpadding=\"0\">");
    if (f.away != 0) {
        QString text = InfoFrame::tr("Away");
        // A contact whose away messages are ignored gets the note in place of the message, never
        // both. Without any message the row just says that the client is away.
        if (awayMessagePresent && f.hasContact && f.contact.ignoreAwayMessage)
            text += QStringLiteral(" <b>") + escapeHtml(InfoFrame::tr("<away message ignored>")) + QStringLiteral("</b>");
        else if (awayMessagePresent)
            text += QStringLiteral(" (") + awayMessageShown + QStringLiteral(")");
        out += statusRow(QStringLiteral("32x32_away.png"), text);
    }
    // Disabled hardware and muting are tested independently, so one client can show both rows for
    // its speakers, and likewise for its microphone.
    if (f.outputHardware == 0)
        out += statusRow(QStringLiteral("32x32_hardware_output_muted.png"), InfoFrame::tr("Speakers/Headphones Disabled"));
    if (f.outputMuted == 1)
        out += statusRow(QStringLiteral("32x32_output_muted.png"), InfoFrame::tr("Speakers/Headphones Muted"));
    if (f.inputHardware == 0)
        out += statusRow(QStringLiteral("32x32_hardware_input_muted.png"), InfoFrame::tr("Microphone Disabled"));
    if (f.inputMuted == 1) out += statusRow(QStringLiteral("32x32_input_muted.png"), InfoFrame::tr("Microphone Muted"));
    if (f.locallyMuted != 0)
        out += statusRow(QStringLiteral("32x32_input_muted_local.png"), InfoFrame::tr("Local Muted"));
    out += QStringLiteral("</table>");
    return out;
}

// The channel group's name with the channel it is inherited from.
QString channelGroupText(uint64 h, anyID clientID, const InfoGroup& group, uint64 inheritedChannelID) {
    QString text = escapeHtml(group.name, true);
    // 0 means the group is not inherited, and the name stands alone.
    if (inheritedChannelID == 0) return text;
    uint64 current = 0;
    // The client's present channel is needed only for the addition. If it cannot be read, the
    // plain group name is still a usable result, so the failure is logged and the page goes on.
    if (vmxclient_getChannelOfClient(h, clientID, &current) != ERROR_ok) {
        svlog::error(h, "Failed to get current channel of client to check inherited group id");
        return text;
    }
    const QString name = getChannelVariableAsQString(h, inheritedChannelID, channel_name);
    // The origin is named only if the client is in another channel: with a group inherited from
    // channel 5, a client in channel 12 gets the addition and one in channel 5 does not.
    if (current != inheritedChannelID && !name.isEmpty())
        // The channel name is the server's text inside the page's HTML: it
        // is escaped like every other name there, so a name holding markup
        // (an image tag, a link) shows as the text it is.
        text += QLatin1Char(' ') + InfoFrame::tr("[Inherited from: %1]").arg(escapeHtml(name, true));
    return text;
}

}  // namespace

// Builds the page in three steps: fill the key table, expand the template line by line with the
// group rules, then append avatar and status. It returns false when the template is missing or
// cannot be opened, and `out` is untouched then.
bool InfoFrame::showClientInfoFromTemplate(uint64 scHandlerID, TreeItem* item, QString& out) {
    // The file name itself goes through tr(), so a translation can name its own template.
    const QString path = getTemplatePath(tr("clientinfo.tpl"));
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    const anyID clientID = static_cast<anyID>(item->getID());
    const auto str = [&](int p) { return getClientVariableAsQString(scHandlerID, clientID, p); };

    ClientFacts f;
    f.hasContact = InfoFrameServices::current().contact(item->getUniqueIdentifier(), &f.contact);
    const QString platform = str(client_platform);
    // Escaped once here; the version values below are derived from this text and are not escaped a
    // second time.
    const QString version = escapeHtml(str(client_version));
    const QString country = str(client_country).toLower();
    f.avatarHash = str(client_flag_avatar);

    InfoTemplate::Values v;
    v.insert(QStringLiteral("CLIENT_ID"), QString::number(clientID));
    v.insert(QStringLiteral("CLIENT_AWAY_MESSAGE"), escapeHtml(str(client_away_message), true));
    v.insert(QStringLiteral("CLIENT_PLATFORM"), escapeHtml(platform));
    v.insert(QStringLiteral("CLIENT_VERSION"), versionWithBuildDate(version));
    v.insert(QStringLiteral("CLIENT_VERSION_SHORT"), firstWord(version));
    // The release tag is worked out for these four platform names only; for any other the value is
    // empty.
    const bool knownPlatform = platform == QLatin1String("Windows") || platform == QLatin1String("Linux") ||
                               platform == QLatin1String("Mac") || platform == QLatin1String("OS X");
    v.insert(QStringLiteral("CLIENT_VERSION_STATE"), knownPlatform ? versionReleaseTag(version) : QString());
    v.insert(QStringLiteral("CLIENT_TOTALCONNECTIONS"), str(client_totalconnections));
    // The hash comes from the client itself: escaped like any other text.
    v.insert(QStringLiteral("CLIENT_FLAG_AVATAR"), escapeHtml(f.avatarHash));
    v.insert(QStringLiteral("CLIENT_TALK_REQUEST_MSG"), escapeHtml(str(client_talk_request_msg)));
    v.insert(QStringLiteral("CLIENT_DESCRIPTION"), escapeHtml(str(client_description), true));
    v.insert(QStringLiteral("PLUGIN_INFO_DATA"), buildPluginInfoRows(kClientItem, clientID));
    // Direction marks are added to the raw nickname first and the result is escaped after that.
    // Without a contact the value is empty.
    v.insert(QStringLiteral("CLIENT_CUSTOM_NICK_NAME"),
             escapeHtml(markTextDirection(f.hasContact ? f.contact.nickname : QString()), true));
    // Written with up to six significant digits and no trailing zeros, so -3.50 becomes "-3.5".
    // Without a stored modifier the value is "0".
    v.insert(QStringLiteral("CLIENT_VOLUME_MODIFIER"),
             QString::number(f.hasContact && f.contact.haveVolumeModifier ? f.contact.volumeModifier : 0.0f, 'g', 6));
    v.insert(QStringLiteral("CLIENT_UNIQUE_ID"), escapeHtml(item->getUniqueIdentifier()));
    const QString marked = markTextDirection(item->getName());
    v.insert(QStringLiteral("CLIENT_NAME"), escapeHtml(marked, true));
    // Percent encoding yields pure ASCII, so reading it back as Latin-1 loses nothing. A space in
    // the name becomes "%20".
    v.insert(QStringLiteral("CLIENT_NAME_PERCENT_ENCODED"), escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(marked))));
    v.insert(QStringLiteral("CLIENT_ICON"), getItemIconPath(kClientItem, clientID));
    v.insert(QStringLiteral("CLIENT_IGNORE_AVATAR"),
             f.hasContact && f.contact.ignoreAvatar ? QStringLiteral("1") : QStringLiteral("0"));
    const quint64 lastConnected = getClientVariableAsUInt64(scHandlerID, clientID, client_lastconnected);
    v.insert(QStringLiteral("CLIENT_CREATED"), shortDateTime(getClientVariableAsUInt64(scHandlerID, clientID, client_created)));
    v.insert(QStringLiteral("CLIENT_LASTCONNECTED"), shortDateTime(lastConnected));
    // Computed as a signed number, because the server's clock may be ahead of the local one. Five
    // seconds ahead gives -5, which is raised to 1 below; cast directly to unsigned it would be an
    // enormous time span.
    const qint64 since = QDateTime::currentSecsSinceEpoch() - static_cast<qint64>(lastConnected);
    v.insert(QStringLiteral("CLIENT_CONNECTED_SINCE"),
             lastConnected == 0 ? QString()
                                : formatTimeSpan(static_cast<quint64>(qMax<qint64>(since, 1)), false, true));
    // Only a two-letter code names a flag file.
    if (isFlagCode(country)) {
        v.insert(QStringLiteral("CLIENT_COUNTRY_TOOLTIP"), escapeHtml(countryToolTip(country)));
        // The code was lowercased when it was read, so "DE" leads to "countries:de.png". For any
        // other code both country keys stay absent from the table.
        v.insert(QStringLiteral("CLIENT_COUNTRY_IMAGE"), QStringLiteral("countries:") + country + QStringLiteral(".png"));
    }

    // Narrowing to int is meant for the small flags and the type only. Ids and times below are
    // kept in 64 bits.
    const auto u64 = [&](int p) { return static_cast<int>(getClientVariableAsUInt64(scHandlerID, clientID, p)); };
    f.away = u64(client_away);
    f.inputMuted = u64(client_input_muted);
    f.inputHardware = u64(client_input_hardware);
    f.outputMuted = u64(client_output_muted);
    f.outputHardware = u64(client_output_hardware);
    f.locallyMuted = u64(client_is_muted);
    f.type = u64(client_type);
    const quint64 talkRequest = getClientVariableAsUInt64(scHandlerID, clientID, client_talk_request);
    // Both ids are unsigned 32-bit values of the server: read as a signed
    // int, a database id from 2^31 on showed negative and such a channel
    // group id was looked up as no group at all. The 64-bit read keeps them.
    const quint64 channelGroupID = getClientVariableAsUInt64(scHandlerID, clientID, client_channel_group_id);
    const quint64 databaseID = getClientVariableAsUInt64(scHandlerID, clientID, client_database_id);
    v.insert(QStringLiteral("CLIENT_TALK_REQUEST_TIME"),
             talkRequest >= 1 ? QDateTime::fromSecsSinceEpoch(static_cast<qint64>(talkRequest)).toString(QStringLiteral("hh:mm:ss"))
                              : QString());
    // Overwrites the message inserted above: without a running request, a leftover message must
    // not appear on the page.
    if (talkRequest == 0) v.insert(QStringLiteral("CLIENT_TALK_REQUEST_MSG"), QString());

    if (InfoFrameServices::current().permissionsPresent() &&
        !InfoFrameServices::current().hasPermissionsManager(scHandlerID))
        uilog::assertionAt(QStringLiteral("pm"), kAssertionSource, __LINE__);
    InfoGroup channelGroup;
    // For a group the service does not know, neither the name nor the icon key is inserted. The
    // icon key is also left out when there is no path for it.
    if (InfoFrameServices::current().channelGroup(scHandlerID, channelGroupID, &channelGroup)) {
        const uint64 inherited = getClientVariableAsUInt64(scHandlerID, clientID, client_channel_group_inherited_channel_id);
        v.insert(QStringLiteral("CLIENT_CHANNEL_GROUP_NAME"), channelGroupText(scHandlerID, clientID, channelGroup, inherited));
        const QString icon = getIconPathForId(channelGroup.iconID);
        if (!icon.isEmpty()) v.insert(QStringLiteral("CLIENT_CHANNEL_GROUP_ICON"), icon);
    }
    // Empty parts are skipped, so an empty list gives zero ids rather than one empty id. The test
    // for a single group further down relies on that count.
    f.rawGroupIds = str(client_servergroups).split(QLatin1Char(','), Qt::SkipEmptyParts);
    f.groups = sortedServerGroups(scHandlerID, f.rawGroupIds);
    for (int i = 0; i < f.groups.size(); ++i) {
        // The first group uses the bare keys and later ones a number: three groups fill
        // CLIENT_SERVER_GROUP_NAME, ..._NAME_1 and ..._NAME_2. The lookup in repeatGroups builds
        // the same suffix, so the two must change together.
        const QString suffix = i == 0 ? QString() : QStringLiteral("_%1").arg(i);
        v.insert(QStringLiteral("CLIENT_SERVER_GROUP_NAME") + suffix, escapeHtml(f.groups.at(i).group.name, true));
        const QString icon = getIconPathForId(f.groups.at(i).group.iconID);
        if (!icon.isEmpty()) v.insert(QStringLiteral("CLIENT_SERVER_GROUP_ICON") + suffix, icon);
    }
    v.insert(QStringLiteral("CLIENT_DATABASE_ID"), QString::number(databaseID));
    const QString avatar = avatarSource(scHandlerID, clientID, f, m_avatarMarkers, document());

    QFile file;
    if (!openTemplate(path, file)) return false;
    // Number of groups the template wants to show at most. A missing or non-numeric value gives 0,
    // which means no limit. It is read from the table during expansion, not beforehand.
    const auto mostGroups = [](const InfoTemplate::Values& t) {
        const QString m = t.value(QStringLiteral("CLIENT_SERVER_SHOW_MAX_GROUPS"));
        return m.isEmpty() ? 0 : m.toInt();
    };
    // Makes the rule that inserts a value: group icons become image tags, everything else goes in
    // unchanged. That is why text was escaped when it was put into the table.
    const auto imageInsert = [](bool channelGroupToo) {
        return [channelGroupToo](const QString& key, const QString& value, const InfoTemplate::Values&) {
            return isIconKey(key, channelGroupToo) ? QStringLiteral("<img src=\"") + value + QStringLiteral("\">")
                                                   : value;
        };
    };
    InfoTemplate::LineRules rules;
    rules.beforePlaceholder = [&](const QString& rawKey, InfoTemplate::Values& t) {
        // The first group, expanded with the ordinary rules, is also the last one when the server
        // lists a single id or the template allows just one.
        if (rawKey == kGroupLast && (f.rawGroupIds.size() == 1 || mostGroups(t) == 1)) t.insert(kGroupLast, QString());
    };
    rules.insert = imageInsert(true);
    // Adds the copies of a line for groups 1 to n-1; group 0 belongs to the ordinary expansion
    // with the bare keys. Lines without a server-group placeholder, and clients with fewer than
    // two groups, get no copies.
    const auto repeatGroups = [&](const QString& line, InfoTemplate::Values& t, QString& output) {
        const int n = static_cast<int>(f.groups.size());
        if (!line.contains(QLatin1String("%%CLIENT_SERVER_GROUP")) || n <= 1) return;
        const int most = mostGroups(t);
        for (int i = 1; i < n; ++i) {
            // The first group already counts towards the limit. With a limit of 2 and four groups,
            // i = 1 is written and i = 2 and 3 are skipped, so two groups appear.
            if (most >= 1 && i >= most) continue;
            InfoTemplate::LineRules copy;
            copy.lookupKey = [i](const QString& key) {
                return key == kGroupLast ? key : key + QStringLiteral("_%1").arg(i);
            };
            // The key may come with a leading "?", which is stripped before comparing. The marker
            // is set for the last copy actually written: with five groups that is i = 4, and with
            // a limit of 3 it is i = 2.
            copy.beforePlaceholder = [&, i, n, most](const QString& rawKey, InfoTemplate::Values& table) {
                const QString key = rawKey.startsWith(QLatin1Char('?')) ? rawKey.mid(1) : rawKey;
                if (key == kGroupLast && ((most > 0 && i >= most - 1) || i == n - 1)) table.insert(kGroupLast, QString());
            };
            copy.insert = imageInsert(false);
            bool hidden = false;
            // Each copy reports through `hidden` whether the line is to be dropped, and a hidden
            // copy adds nothing to the page.
            const QString expanded = InfoTemplate::expandLine(line, t, copy, &hidden);
            if (!hidden) output += expanded;
        }
    };
    out += InfoTemplate::expand(file, v, true, rules, repeatGroups);
    // Taken from the table after the expansion and already escaped, as avatarAndStatus requires.
    const QString awayShown = v.value(QStringLiteral("CLIENT_AWAY_MESSAGE"));
    out += avatarAndStatus(f, avatar, awayShown, !awayShown.isEmpty(), true, &v);
    return true;
}

// Built-in layout, used when no template page could be made. It reads all values first and builds
// the page in a local string, so `out` is set only on success.
bool InfoFrame::buildClientPage(TreeItem* item, QString& out) {
    const uint64 h = m_scHandlerID;
    const anyID clientID = static_cast<anyID>(item->getID());
    const auto str = [&](int p) { return getClientVariableAsQString(h, clientID, p); };
    ClientFacts f;
    const QString awayMessage = str(client_away_message);
    const QString platform = str(client_platform);
    const QString version = versionWithBuildDate(str(client_version));
    f.avatarHash = str(client_flag_avatar);
    const QString talkReason = str(client_talk_request_msg);
    const QString description = str(client_description);
    const QString country = str(client_country).toLower();
    f.hasContact = InfoFrameServices::current().contact(item->getUniqueIdentifier(), &f.contact);
    f.rawGroupIds = str(client_servergroups).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (InfoFrameServices::current().permissionsPresent() && !InfoFrameServices::current().hasPermissionsManager(h))
        uilog::assertionAt(QStringLiteral("pm"), kAssertionSource, __LINE__);

    // The last-connected and talk-request times are 64-bit seconds: read
    // through the signed int getter, a request from 2^31 on (January 2038)
    // came out negative and was not shown, and a time from 2^32 on was cut.
    uint64 lastConnected = 0, talkRequest = 0;
    uint64 channelGroupID = 0, inheritedChannelID = 0;
    unsigned int error = 0;
    // Once a read has failed, the later ones are skipped. The first error code is the one
    // reported, and the remaining values keep their defaults.
    const auto readInt = [&](int p, int* o) {
        if (error == 0) error = vmxclient_getClientVariableAsInt(h, clientID, p, o);
    };
    if (error == 0) error = vmxclient_getClientVariableAsUInt64(h, clientID, client_lastconnected, &lastConnected);
    readInt(client_away, &f.away);
    readInt(client_input_muted, &f.inputMuted);
    readInt(client_input_hardware, &f.inputHardware);
    readInt(client_output_muted, &f.outputMuted);
    readInt(client_output_hardware, &f.outputHardware);
    readInt(client_is_muted, &f.locallyMuted);
    readInt(client_type, &f.type);
    if (error == 0) error = vmxclient_getClientVariableAsUInt64(h, clientID, client_talk_request, &talkRequest);
    if (error == 0) error = vmxclient_getClientVariableAsUInt64(h, clientID, client_channel_group_id, &channelGroupID);
    if (error == 0)
        error = vmxclient_getClientVariableAsUInt64(h, clientID, client_channel_group_inherited_channel_id,
                                                    &inheritedChannelID);
    if (error != 0) {
        // Reached by whatever the library answers: logged, never fatal.
        if (error != ERROR_invalid_clientid && error != ERROR_not_connected && error != ERROR_currently_not_possible)
            svlog::error(h, QStringLiteral("ERROR %1 during onClientInfoUpdateRequest").arg(error));
        return false;
    }
    const QString since = shortDateTime(lastConnected);
    // Placed after the error check, because this call may clear the document; a failed read must
    // not do that.
    const QString avatar = avatarSource(h, clientID, f, m_avatarMarkers, document());

    QString page = QStringLiteral("<style type=\"text/css\">td {padding-right:1em;}</style>");
    page += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-bottom:1em;\">");
    QString name = escapeHtml(markTextDirection(item->getName()), true);
    if (isFlagCode(country))
        name += QStringLiteral("&nbsp;&nbsp;&nbsp;<img title=\"") + escapeHtml(countryToolTip(country)) +
                QStringLiteral("\" src=\"countries:") + country + QStringLiteral(".png\">");
    page += row(tr("Name:"), name);
    if (f.hasContact && !f.contact.nickname.isEmpty())
        page += row(tr("Custom nickname:"), escapeHtml(markTextDirection(f.contact.nickname), true));
    // Here the version was kept raw until now, so it is escaped at this point, unlike in the
    // template page.
    page += row(tr("Version:"), escapeHtml(version));
    page += row(tr("Platform:"), escapeHtml(platform));
    InfoGroup channelGroup;
    // An unknown channel group leaves out the whole row.
    if (InfoFrameServices::current().channelGroup(h, channelGroupID, &channelGroup))
        page += row(tr("Channel Group:"), QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\">")
                                                  .arg(escapeHtml(getIconPathForId(channelGroup.iconID))) +
                                              QStringLiteral("&nbsp;&nbsp;") +
                                              channelGroupText(h, clientID, channelGroup, inheritedChannelID));
    const QList<SortedGroup> groups = sortedServerGroups(h, f.rawGroupIds);
    for (int i = 0; i < groups.size(); ++i) {
        // Only the first group carries the label; the rows below it get a blank cell. The plural
        // form follows the number of ids the server listed, not the number resolved.
        const QString label =
            i == 0 ? tr("Server Group(s):", nullptr, static_cast<int>(f.rawGroupIds.size())) : QStringLiteral("&nbsp;");
        page += row(label, QStringLiteral("<img src=\"%1\" width=\"16\" height=\"16\">&nbsp;&nbsp;")
                                   .arg(escapeHtml(getIconPathForId(groups.at(i).group.iconID))) +
                               escapeHtml(groups.at(i).group.name, true));
    }
    if (!since.isEmpty()) page += row(tr("Online since:"), escapeHtml(since));
    if (f.hasContact && f.contact.haveVolumeModifier)
        page += QStringLiteral("<tr style=\"color:red;\"><td><b>") + tr("Volume modifier:") +
                QStringLiteral("</b></td><td>") + QString::number(f.contact.volumeModifier, 'g', 6) +
                QStringLiteral("</td></tr>");
    if (!description.isEmpty()) page += row(tr("Description:"), escapeHtml(description, true));
    // Inserted as finished markup while the table is still open, so it has to consist of table
    // rows.
    page += buildPluginInfoRows(kClientItem, clientID);
    if (talkRequest > 0) {
        page += QStringLiteral("<tr style=\"color:red;\"><td style=\"padding-top:12px;\"><b>") +
                tr("Talk Power Request:") + QStringLiteral("</b></td><td style=\"padding-top:12px;\">") +
                QDateTime::fromSecsSinceEpoch(static_cast<qint64>(talkRequest)).toString(QStringLiteral("hh:mm:ss")) +
                QStringLiteral("</td></tr>");
        // The reason is shown only together with a running request, so an old reason does not
        // appear by itself.
        if (!talkReason.isEmpty())
            page += QStringLiteral("<tr style=\"color:red;\"><td><b>") + tr("Reason for Talk Power:") +
                    QStringLiteral("</b></td><td>") + escapeHtml(talkReason) + QStringLiteral("</td></tr>");
    }
    page += QStringLiteral("</table>");
    // The null table is allowed because the preceding false keeps avatarAndStatus from reading it.
    page += avatarAndStatus(f, avatar, escapeHtml(awayMessage), !awayMessage.isEmpty(), false, nullptr);
    out = page;
    return true;
}
