/*
 * Reads the chat options from the settings store into one record and builds the stored text of a
 * font. load first resets the record, so an early return leaves the defaults, then reads each key
 * with a fallback and bounds the counts. fontText writes the weight on the older scale, which
 * oldScaleWeight finds by nearest match.
 */
#include "chatsettings.h"

#include "foundation/settings/settingsdatabase.h"

namespace {
const QString kGroup = QStringLiteral("Chat");
// A tab keeps between 10 and 1000 lines and reloads at most 1000.
constexpr quint32 kMinChatLines = 10;
constexpr quint32 kMaxChatLines = 1000;
constexpr quint32 kMaxReloadLines = 1000;

// A stored number that is no number counts as the default, as the
// settings store hands back text.
quint32 readCount(SettingsDatabase* db, const QString& key, quint32 fallback) {
    // Parsing in 64 bits keeps large numbers readable: "abc" and "-5" give the fallback, while
    // "5000000000" gives 0xFFFFFFFF, which the bounds in load bring down to 1000.
    bool ok = false;
    const qlonglong value = db->getValue(kGroup, key, fallback).toString().toLongLong(&ok);
    if (!ok || value < 0) return fallback;
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<quint32>(value);
}

bool readFlag(SettingsDatabase* db, const QString& key, bool fallback) {
    const QString text = db->getValue(kGroup, key, fallback).toString();
    // Empty text would convert to false, so it is caught first for the flags whose default is
    // true.
    if (text.isEmpty()) return fallback;
    // QVariant reads "0" and "false" as false and other non-empty text as true.
    return QVariant(text).toBool();
}
}  // namespace

void ChatSettings::load(SettingsDatabase* db) {
    *this = ChatSettings();
    if (!db) return;
    // A stored 3 becomes 10 and a stored 5000 becomes 1000.
    m_maxLines = qBound(kMinChatLines, readCount(db, QStringLiteral("MaxLines"), 500),
                        kMaxChatLines);
    m_logChannelChats = readFlag(db, QStringLiteral("LogChannelChats"), true);
    m_logClientChats = readFlag(db, QStringLiteral("LogClientChats"), false);
    m_logServerChats = readFlag(db, QStringLiteral("LogServerChats"), true);
    m_reloadChannelChats = readFlag(db, QStringLiteral("ReloadChannelChats"), true);
    m_reloadClientChats = readFlag(db, QStringLiteral("ReloadClientChats"), false);
    // Only the upper end is bounded here, so 0 is kept as a valid count.
    m_reloadChannelChatsLines =
        qMin(readCount(db, QStringLiteral("ReloadChannelChatsLines"), 100), kMaxReloadLines);
    m_reloadClientChatsLines =
        qMin(readCount(db, QStringLiteral("ReloadClientChatsLines"), 100), kMaxReloadLines);
    const QString font = db->getValue(kGroup, QStringLiteral("Font"), QString()).toString();
    QFont parsed;
    if (!font.isEmpty() && parsed.fromString(font)) m_font = parsed;
    else m_font = QFont();
}

namespace {
// The older weight scale beside the one Qt 6 uses: the nearest of these
// pairs stands for a weight, as Qt reads them back.
constexpr int kWeights[][2] = {{0, QFont::Thin},    {12, QFont::ExtraLight}, {25, QFont::Light},
                               {50, QFont::Normal}, {57, QFont::Medium},     {63, QFont::DemiBold},
                               {75, QFont::Bold},   {81, QFont::ExtraBold},  {87, QFont::Black}};

// Weight 400 gives 50 and 700 gives 75. 650 is equally far from 600 and 700; the strict comparison
// keeps the earlier pair, so it gives 63.
int oldScaleWeight(int weight) {
    int best = kWeights[0][0];
    int distance = qAbs(kWeights[0][1] - weight);
    for (const auto& pair : kWeights) {
        if (qAbs(pair[1] - weight) < distance) {
            distance = qAbs(pair[1] - weight);
            best = pair[0];
        }
    }
    return best;
}
}  // namespace

QString ChatSettings::fontText(const QFont& font) {
    // The order of the fields is the format. Qt reports -1 for the size that is not in use, so a
    // font set to 10 points has the size fields 10 and -1.
    const QStringList fields{font.family(),
                             QString::number(font.pointSizeF()),
                             QString::number(font.pixelSize()),
                             QString::number(int(font.styleHint())),
                             QString::number(oldScaleWeight(font.weight())),
                             QString::number(int(font.style())),
                             QString::number(int(font.underline())),
                             QString::number(int(font.strikeOut())),
                             QString::number(int(font.fixedPitch())),
                             QStringLiteral("0")};
    return fields.join(QLatin1Char(','));
}
