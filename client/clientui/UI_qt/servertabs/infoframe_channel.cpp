// The channel page: from "channelinfo.tpl" or the built-in layout, with the
// codec's bandwidth estimate, the deletion countdown of a temporary channel
// and the description with its images.
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QScrollBar>

#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "infoframe.h"
#include "serverview.h"
#include "foundation/infolimits.h"
#include "serverviewsupport.h"
#include "foundation/textformat.h"
#include "treeitem.h"

namespace {

// Must equal the constant of the same name in infoframe.cpp: showChannelInfo stores it in
// m_itemType, and the timer and icon handlers there compare against it.
constexpr int kChannelItem = 1;
// Serves as a one-shot delay: onCountdownTimer stops the timer and shows the channel again, and
// that build restarts it as long as time is left.
constexpr int kCountdownTickMs = 1000;
// Per 20 ms voice packet the transport adds this much.
constexpr int kPacketOverheadBitsPerSecond = 18000;
// One packet each 20 ms makes 50 a second, so the 18000 bit/s of overhead come to 360 bits, or 45
// bytes, a packet.
constexpr int kPacketsPerSecond = 50;

// Bit/s of each codec at quality 0 to 10.
constexpr int kBitrates[6][11] = {
    {2150, 3950, 5950, 8000, 8000, 11000, 11000, 15000, 15000, 18200, 24600},
    {3950, 5750, 7750, 9800, 12800, 16800, 20600, 23800, 27800, 34200, 42200},
    {4150, 7550, 9550, 11600, 14600, 18600, 22400, 25600, 29600, 36000, 44000},
    {32000, 32000, 40000, 40000, 40000, 48000, 48000, 48000, 48000, 64000, 96000},
    {4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 36864, 40960, 45056},
    {7200, 14400, 21600, 28800, 36000, 43200, 50400, 57600, 64800, 72000, 79200},
};

// Both texts go in as HTML, so a caller escapes whatever comes from the server or a user. The two
// cells matter to keepLabelsWhole, which skips tables of fewer than two columns and stops line
// breaks in the first.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td><b>") + label + QStringLiteral("</b></td><td>") + value +
           QStringLiteral("</td></tr>");
}

// The template's size limits applied to the description's web images: each
// image's tag gets the size it is drawn at, and so does the size an
// animation is played at (lastInfoImageSize). The limits themselves would
// stretch a scaled movie out of its aspect ratio (a 400 x 200 image under a
// width limit of 100 drawn 100 x 50 but animated 100 x 200).
QString scaleDescriptionImages(const QString& description, const QStringList& images,
                               const InfoTemplate::Values& table) {
    QString scaled = description;
    // A key missing from the table gives an empty text, which below means no limit on that side.
    const QString maxWidthText = table.value(QStringLiteral("IMAGES_MAX_WIDTH"));
    const QString maxHeightText = table.value(QStringLiteral("IMAGES_MAX_HEIGHT"));
    for (const QString& file : images) {
        // Asks the reader for the size instead of decoding the whole picture. A file whose size
        // can't be read, or with a side above the limit, is skipped: its tag stays as it is and
        // lastInfoImageSize keeps its previous value.
        const QSize own = QImageReader(file).size();
        if (!own.isValid() || own.width() > infolimits::kMaxImageSide || own.height() > infolimits::kMaxImageSide)
            continue;
        // Taking the smaller of limit and own size means an image is never enlarged. A limit that
        // is no number converts to 0, which the qMax below raises to 1.
        const int maxWidth = qMin(maxWidthText.isEmpty() ? own.width() : maxWidthText.toInt(), own.width());
        const int maxHeight = qMin(maxHeightText.isEmpty() ? own.height() : maxHeightText.toInt(), own.height());
        QSize drawn = own;
        if (maxWidth == own.width() && maxHeight == own.height()) {
            // Zero by zero stands for the image's own size. The variable is shared by all frames
            // and overwritten for each image in the list, so the last one measured decides.
            lastInfoImageSize = {0, 0};
        } else {
            // Fits the image into the box of both limits, so the tighter one wins: 300 x 600 under
            // limits of 150 and 200 becomes 100 x 200, not 150 x 200.
            drawn = own.scaled(QSize(qMax(maxWidth, 1), qMax(maxHeight, 1)), Qt::KeepAspectRatio);
            lastInfoImageSize = {drawn.width(), drawn.height()};
        }
        // The closing quote in the search text ties the match to the end of the attribute, so a
        // longer path that merely begins with this one is left alone. The arg calls apply to the
        // literal and not to the joined text, so a percent sign in the file name is not taken for
        // a place marker.
        scaled.replace(file + QLatin1Char('"'), file + QStringLiteral("\"width=\"%1\" height=\"%2\"")
                                                            .arg(drawn.width())
                                                            .arg(drawn.height()));
    }
    return scaled;
}

}  // namespace

// Keeps both numbers inside kBitrates. The cast turns a negative codec into a huge number, so one
// comparison catches both ends. An unknown codec loses its quality too: codec 7 at quality 9
// becomes 0 and 0, while codec 4 at quality 12 becomes 4 and 10.
void InfoFrame::clampCodec(int& codec, int& quality) {
    if (static_cast<unsigned int>(codec) > 5) {
        codec = 0;
        quality = 0;
        return;
    }
    quality = qBound(0, quality, 10);
}

// Rounds each packet up to whole bytes before adding the overhead. Codec 4 at quality 6: 28672 /
// 50 is 573 bits, rounded up to 72 bytes, which gives 28800 bit/s, and 46800 with the overhead.
// The parameters are copies, so clamping them does not reach the caller.
int InfoFrame::estimatedBitrate(int codec, int quality) {
    clampCodec(codec, quality);
    const int bitsPerPacket = kBitrates[codec][quality] / kPacketsPerSecond;
    const int bytesPerPacket = (bitsPerPacket + 7) / 8;
    return bytesPerPacket * 8 * kPacketsPerSecond + kPacketOverheadBitsPerSecond;
}

// Tries the style's template first and falls back to the built-in layout. Null or an item that is
// no channel leaves the current page standing. While a preview is active and its channel still
// exists, that channel is shown whatever item was passed.
void InfoFrame::showChannelInfo(uint64 scHandlerID, TreeItem* item) {
    m_pendingFileInfoCount = 0;
    if (item == nullptr || item->getType() != ItemType::Channel) return;
    // Has to run before m_itemID changes and before the new HTML resets the scroll bar. For
    // another channel nothing is saved, and since restoreScrollPosition leaves -1 behind, that
    // page starts at the top.
    if (m_itemType == kChannelItem && item->getID() == m_itemID) m_savedScrollValue = verticalScrollBar()->value();
    TreeItem* shown = item;
    if (m_previewActive && m_previewItem != nullptr)
        shown = m_previewItem;
    else
        m_previewItem = item;
    // Set before the page is built, because processDescription checks the type and
    // getIconPathForId uses both fields.
    m_itemType = kChannelItem;
    m_itemID = shown->getID();

    QString page;
    if (showChannelInfoFromTemplate(scHandlerID, m_itemID, shown, page)) {
        setPageHtml(newlinesToBr(page));
        restoreScrollPosition();
        return;
    }
    buildChannelPage(m_itemID, shown);
}

// The order of steps matters. Escaping comes first, since it would also destroy markup added by
// the later steps, and the images are collected before the BBCode becomes HTML. An empty
// description returns early and leaves the caller's image list untouched.
QString InfoFrame::processDescription(uint64 channelID, QStringList* images) {
    QString description = m_previewActive ? m_previewDescription
                                          : getChannelVariableAsQString(m_scHandlerID, channelID, channel_description);
    if (description.isEmpty()) return {};
    description = escapeHtml(description);
    preserveDescriptionSpacing(description);
    if (m_itemType == kChannelItem) resolveChannelImages(description);
    const QStringList found = collectDescriptionImages(description);
    if (images != nullptr) *images = found;
    description = bbcodeToHtml(description, true);
    static const QRegularExpression hr(QStringLiteral("\\[hr\\]"), QRegularExpression::CaseInsensitiveOption);
    // Done after escaping, so the inserted tag stays a tag. The match ignores case.
    description.replace(hr, QStringLiteral("<hr>"));
    return description;
}

bool InfoFrame::showChannelInfoFromTemplate(uint64 scHandlerID, uint64 channelID, TreeItem* item, QString& out) {
    // The file name goes through the translation, so a language can name a template of its own.
    // getTemplatePath answers with an empty path unless style and name are plain names.
    const QString path = getTemplatePath(tr("channelinfo.tpl"));
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    const auto intVar = [&](int property) { return getChannelVariableAsInt(scHandlerID, channelID, property); };

    InfoTemplate::Values v;
    v.insert(QStringLiteral("CHANNEL_TOPIC"),
             escapeHtml(getChannelVariableAsQString(scHandlerID, channelID, channel_topic), true));
    v.insert(QStringLiteral("CHANNEL_MAXCLIENTS"), QString::number(intVar(channel_maxclients)));
    v.insert(QStringLiteral("CHANNEL_MAXFAMILYCLIENTS"), QString::number(intVar(channel_maxfamilyclients)));
    v.insert(QStringLiteral("CHANNEL_NEEDED_TALK_POWER"), QString::number(intVar(channel_needed_talk_power)));
    // The order is the id of the channel above, 64 bits wide like every
    // channel id: read as an int, an id from 2^31 on came out negative or cut.
    uint64 order = 0;
    if (vmxclient_getChannelVariableAsUInt64(scHandlerID, channelID, channel_order, &order) != ERROR_ok) order = 0;
    v.insert(QStringLiteral("CHANNEL_ORDER"), QString::number(order));

    const bool maxUnlimited = intVar(channel_flag_maxclients_unlimited) != 0;
    const bool familyUnlimited = intVar(channel_flag_maxfamilyclients_unlimited) != 0;
    const bool familyInherited = intVar(channel_flag_maxfamilyclients_inherited) != 0;
    const bool subscribed = intVar(channel_flag_are_subscribed) != 0;
    const int unencrypted = intVar(channel_codec_is_unencrypted);
    const int deleteDelay = intVar(channel_delete_delay);
    int codec = intVar(channel_codec);
    int quality = intVar(channel_codec_quality);
    // Must come before quality, codec name and bitrate are put in the table, so that all three
    // describe the same valid pair.
    clampCodec(codec, quality);

    v.insert(QStringLiteral("CHANNEL_CODEC_QUALITY"), QString::number(quality));
    // Reads back the number inserted above, so that entry has to exist first. The same holds for
    // the family limit, where unlimited takes precedence over inherited.
    v.insert(QStringLiteral("CHANNEL_FLAG_MAXCLIENTS"),
             maxUnlimited ? tr("Unlimited") : v.value(QStringLiteral("CHANNEL_MAXCLIENTS")));
    v.insert(QStringLiteral("CHANNEL_FLAG_MAXFAMILYCLIENTS"),
             familyUnlimited   ? tr("Unlimited")
             : familyInherited ? tr("Inherited")
                               : v.value(QStringLiteral("CHANNEL_MAXFAMILYCLIENTS")));
    v.insert(QStringLiteral("CHANNEL_CODEC"), getCodecName(codec));
    v.insert(QStringLiteral("CHANNEL_NAME"), escapeHtml(markTextDirection(item->getName()), true));
    v.insert(QStringLiteral("CHANNEL_ID"), QString::number(channelID));
    v.insert(QStringLiteral("CHANNEL_ICON"), getItemIconPath(kChannelItem, channelID));
    v.insert(QStringLiteral("CHANNEL_CODEC_BITRATE"),
             formatByteSize(static_cast<quint64>(estimatedBitrate(codec, quality) / 8), true));
    v.insert(QStringLiteral("CHANNEL_FLAGS"), escapeHtml(item->getChannelTypeText()));
    v.insert(QStringLiteral("CHANNEL_SUBSCRIPTION"), subscribed ? tr("Subscribed") : tr("Not subscribed"));
    v.insert(QStringLiteral("CHANNEL_CLIENTS_COUNT"), QString::number(item->getClientCount()));
    // Just the value 1 counts as unencrypted here. The flag after it is the reverse of the channel
    // variable: 1 means encrypted.
    v.insert(QStringLiteral("CHANNEL_VOICE_DATA_ENCRYPTED"), unencrypted == 1 ? tr("Unencrypted") : tr("Encrypted"));
    v.insert(QStringLiteral("CHANNEL_VOICE_DATA_ENCRYPTED_FLAG"),
             unencrypted == 1 ? QStringLiteral("0") : QStringLiteral("1"));
    v.insert(QStringLiteral("PLUGIN_INFO_DATA"), buildPluginInfoRows(kChannelItem, channelID));

    // A channel that is neither permanent nor semi-permanent is temporary. Its two keys are
    // inserted only when they apply and are otherwise absent from the table, not empty.
    if (!item->isPermanent() && !item->isSemiPermanent()) {
        if (deleteDelay != 0) v.insert(QStringLiteral("TEMP_CHANNEL_DELETE_DELAY"), QString::number(deleteDelay));
        int emptySecs = 0;
        if (vmxclient_getChannelEmptySecs(scHandlerID, channelID, &emptySecs) == 0 && deleteDelay > emptySecs) {
            v.insert(QStringLiteral("TEMP_CHANNEL_TIME_TO_DELETE"),
                     formatTimeSpan(static_cast<quint64>(deleteDelay - emptySecs), false, true));
            // Remembered so that a tick arriving after another channel was selected is dropped by
            // onCountdownTimer. The timer runs whether or not the template uses the remaining
            // time.
            m_countdownChannelID = channelID;
            m_countdownTimer.start(kCountdownTickMs, this);
        }
    }

    QStringList images;
    v.insert(QStringLiteral("CHANNEL_DESCRIPTION"), processDescription(channelID, &images));

    QFile file;
    // On failure nothing has been added to the output yet, so the caller can still build the
    // built-in page.
    if (!openTemplate(path, file)) return false;
    InfoTemplate::LineRules rules;
    // Called with the table as it stands during expansion, which is where the size limits are
    // looked up. It changes the description alone. The image list is captured by reference and
    // must outlive the expand call.
    rules.insert = [&images](const QString& key, const QString& value, const InfoTemplate::Values& table) {
        if (key != QLatin1String("CHANNEL_DESCRIPTION") || images.isEmpty()) return value;
        return scaleDescriptionImages(value, images, table);
    };
    out += InfoTemplate::expand(file, v, true, rules);
    return true;
}

void InfoFrame::buildChannelPage(uint64 channelID, TreeItem* item) {
    const bool temporary = !item->isPermanent() && !item->isSemiPermanent();
    const QString topic = getChannelVariableAsQString(m_scHandlerID, channelID, channel_topic);

    int codec = 0, quality = 0, maxUnlimited = 0, maxClients = 0, familyInherited = 0, familyUnlimited = 0,
        maxFamily = 0, talkPower = 0, subscribed = 0, unencrypted = 0, deleteDelay = 0;
    uint64 order = 0;
    unsigned int error = 0;
    // The first error sticks and turns the later reads into no-ops, so one check after the last
    // read covers them all.
    const auto readInt = [&](int property, int* out) {
        if (error == 0) error = vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, property, out);
    };
    readInt(channel_codec, &codec);
    readInt(channel_codec_quality, &quality);
    readInt(channel_flag_maxclients_unlimited, &maxUnlimited);
    readInt(channel_maxclients, &maxClients);
    readInt(channel_flag_maxfamilyclients_inherited, &familyInherited);
    readInt(channel_flag_maxfamilyclients_unlimited, &familyUnlimited);
    readInt(channel_maxfamilyclients, &maxFamily);
    readInt(channel_needed_talk_power, &talkPower);
    readInt(channel_flag_are_subscribed, &subscribed);
    if (error == 0) error = vmxclient_getChannelVariableAsUInt64(m_scHandlerID, channelID, channel_order, &order);
    readInt(channel_codec_is_unencrypted, &unencrypted);
    readInt(channel_delete_delay, &deleteDelay);
    if (error != 0) {
        if (error == ERROR_invalid_channelid)
            svlog::info(m_scHandlerID, "onChannelInfoUpdate received invalid channel error from clientlib, was this "
                                       "channel recently deleted?");
        else if (error != ERROR_not_connected)
            // Reached by whatever the library answers, so never the level
            // that ends the process.
            svlog::error(m_scHandlerID, QStringLiteral("ERROR %1 during onChannelInfoUpdate").arg(error));
        // Returns before setPageHtml, so the page shown before stays in place.
        return;
    }
    clampCodec(codec, quality);
    const QString maxText = maxUnlimited != 0 ? tr("Unlimited") : QString::number(maxClients);
    const QString familyText = familyUnlimited != 0   ? tr("Unlimited")
                               : familyInherited != 0 ? tr("Inherited")
                                                      : QString::number(maxFamily);

    QString page = QStringLiteral("<style type=\"text/css\">td {padding-right:1em;}</style>");
    page += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\">");
    page += row(tr("Channel:"), escapeHtml(markTextDirection(item->getName()), true));
    if (!topic.isEmpty()) page += row(tr("Topic:"), escapeHtml(topic, true));
    page += row(tr("Codec:"), getCodecName(codec));
    page += row(tr("Codec Quality:"),
                QString::number(quality) + QLatin1Char(' ') +
                    tr("(estimated bitrate: %1)")
                        .arg(formatByteSize(static_cast<quint64>(estimatedBitrate(codec, quality) / 8), true) +
                             QStringLiteral("/s")));
    page += row(tr("Flags:"), escapeHtml(item->getChannelTypeText()));
    page += row(tr("Subscription:"), subscribed != 0 ? tr("Subscribed") : tr("Not subscribed"));
    // The count has a row just for a subscribed channel, whereas the template always receives it.
    if (subscribed != 0) page += row(tr("Current Clients:"), QString::number(item->getClientCount()));
    page += row(tr("Max Clients:"), escapeHtml(maxText));
    page += row(tr("Max Family Clients:"), escapeHtml(familyText));
    if (talkPower != 0) page += row(tr("Required Talk Power:"), QString::number(talkPower));
    page += row(tr("Voice Data Encryption:"), unencrypted != 0 ? tr("Disabled") : tr("Enabled"));
    // These are finished table rows, so they have to go in before the table is closed.
    page += buildPluginInfoRows(kChannelItem, channelID);
    page += QStringLiteral("</table>");
    if (temporary) {
        int emptySecs = 0;
        // With a delay of 60 s and 15 s empty, the page says 45 s. Once the empty time reaches the
        // delay, the line disappears and the timer is not started again.
        if (vmxclient_getChannelEmptySecs(m_scHandlerID, channelID, &emptySecs) == 0 && deleteDelay > emptySecs) {
            page += QStringLiteral("<p style=\"margin-top:4px;color:darkRed\">") +
                    tr("Channel will be deleted in %1.")
                        .arg(formatTimeSpan(static_cast<quint64>(deleteDelay - emptySecs), false, true)) +
                    QStringLiteral("</p>");
            m_countdownChannelID = channelID;
            m_countdownTimer.start(kCountdownTickMs, this);
        }
    }
    // No image list is asked for, because the size limits exist only for templates; images here
    // get no size from scaleDescriptionImages.
    const QString description = processDescription(channelID, nullptr);
    if (!description.isEmpty())
        page += QStringLiteral("<p style=\"margin-top:12px\"><b>") + tr("Description") + QStringLiteral("</b></p><p>") +
                description + QStringLiteral("</p>");
    setPageHtml(newlinesToBr(page));
    // Has to follow setPageHtml, as the saved value fits the document just set.
    restoreScrollPosition();
}
