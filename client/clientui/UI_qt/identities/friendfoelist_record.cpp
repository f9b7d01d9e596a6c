// The text of one stored contact record and of the defaults' flag records.
// Qt Core only, so the fuzz target can take it as it is.

#include <cmath>

#include "friendfoelist.h"

namespace {
// Custom and phonetic names are held to the length their fields allow.
constexpr int kNameLength = 30;

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// Missing, malformed and overflowing text all read as 0, so the caller cannot tell them from a
// stored 0.
int toInt(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

float toFloat(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A stored value that is no finite number of float range would turn
    // into a volume of infinity or NaN dB at the playback side.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.0e38) return 0.0f;
    return float(v);
}
}  // namespace

namespace friendfoerecord {

// Splits at the first '=' of each line, so a value may itself contain '=': "a=b=c" gives key "a"
// and value "b=c". Empty lines are dropped.
QHash<QString, QString> parse(const QString& text) {
    QHash<QString, QString> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        // A line without '=' serves as its own value, so a bare "Automute" is non-empty and toBool
        // takes it as true.
        const QString value = eq < 0 ? line : line.mid(eq + 1);
        // The first line of a key wins: "Friend=1" followed by "Friend=2" leaves 1.
        if (!out.contains(key)) out.insert(key, value);
    }
    return out;
}

// Anything but empty text, "0" or "false" in any case counts as true, even "no".
bool toBool(const QString& text) {
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// Builds the record in a local and assigns it at the end, so a false return leaves *out untouched.
bool read(const QString& text, FriendFoeListItem::Fields* out) {
    const QHash<QString, QString> r = parse(text);
    FriendFoeListItem::Fields f;
    const QString ids = r.value(QStringLiteral("IDS"));
    // Without an identifier the list stays empty instead of holding one empty string; code that
    // tests ids for emptiness relies on that.
    if (!ids.isEmpty()) f.ids = QStringList{ids};
    f.nickname = r.value(QStringLiteral("Nickname"));
    if (f.nickname.isEmpty()) return false;
    f.nickname.truncate(kNameLength);
    // The default applies only when the key is absent. "WhisperAllow=" with nothing after it is
    // present and reads as false, while a record lacking that line allows whispers.
    auto flag = [&](const char* key, bool def) {
        const auto it = r.constFind(QLatin1String(key));
        return it == r.constEnd() ? def : toBool(*it);
    };
    f.status = toInt(r.value(QStringLiteral("Friend")));
    if (f.status < 0 || f.status > 2) f.status = FriendFoeListItem::Neutral;
    f.autoMute = flag("Automute", false);
    f.ignorePublicMessages = flag("IgnorePublicMessages", false);
    f.ignorePrivateMessages = flag("IgnorePrivateMessages", false);
    f.ignorePokes = flag("IgnorePokes", false);
    f.ignoreAvatar = flag("IgnoreAvatar", false);
    f.ignoreAwayMessage = flag("IgnoreAwayMessage", false);
    f.nickShowType = toInt(r.value(QStringLiteral("NickShowType")));
    if (f.nickShowType < 0 || f.nickShowType > 2) f.nickShowType = FriendFoeListItem::Both;
    f.haveVolumeModifier = flag("HaveVolumeModifier", false);
    f.volumeModifier = toFloat(r.value(QStringLiteral("VolumeModifier")));
    f.whisperAllow = flag("WhisperAllow", true);
    f.phoneticNickname = r.value(QStringLiteral("PhoneticNickname")).left(kNameLength);
    f.lastSeen = QDateTime::fromString(r.value(QStringLiteral("LastSeen")), Qt::ISODate);
    // Keeps the clock reading and drops any zone: "2020-01-02T10:00:00Z" becomes 10:00 local time,
    // not 10:00 UTC converted. This matches write(), which stores no zone suffix.
    if (f.lastSeen.isValid()) f.lastSeen = QDateTime(f.lastSeen.date(), f.lastSeen.time());  // local time
    f.lastSeenServerName = r.value(QStringLiteral("LastSeenServerName"));
    f.lastSeenServerAddress = r.value(QStringLiteral("LastSeenServerAddress"));
    *out = f;
    return true;
}

QStringList write(const FriendFoeListItem::Fields& f) {
    // Out-of-range numbers are replaced here as well, because the fields need not come from
    // read(): a status of 5 is written as 2, a show type of 5 as 0.
    const int status = f.status < 0 || f.status > 2 ? 2 : f.status;
    const int showType = f.nickShowType < 0 || f.nickShowType > 2 ? 0 : f.nickShowType;
    // One "key=value" entry per field, under the key names read() looks up. Six significant digits
    // hide the noise of widening a float, so 0.1f is stored as "0.1". An invalid last-seen time
    // becomes an empty value, which reads back as invalid.
    return {
        QStringLiteral("Nickname=") + f.nickname,
        QStringLiteral("Friend=") + QString::number(status),
        QStringLiteral("Automute=") + boolText(f.autoMute),
        QStringLiteral("IgnorePublicMessages=") + boolText(f.ignorePublicMessages),
        QStringLiteral("IgnorePrivateMessages=") + boolText(f.ignorePrivateMessages),
        QStringLiteral("IgnorePokes=") + boolText(f.ignorePokes),
        QStringLiteral("IgnoreAvatar=") + boolText(f.ignoreAvatar),
        QStringLiteral("IgnoreAwayMessage=") + boolText(f.ignoreAwayMessage),
        QStringLiteral("NickShowType=") + QString::number(showType),
        QStringLiteral("HaveVolumeModifier=") + boolText(f.haveVolumeModifier),
        QStringLiteral("VolumeModifier=") + QString::number(double(f.volumeModifier), 'g', 6),
        QStringLiteral("WhisperAllow=") + boolText(f.whisperAllow),
        QStringLiteral("PhoneticNickname=") + f.phoneticNickname.left(kNameLength),
        QStringLiteral("LastSeen=") +
            (f.lastSeen.isValid() ? f.lastSeen.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString()),
        QStringLiteral("LastSeenServerName=") + f.lastSeenServerName,
        QStringLiteral("LastSeenServerAddress=") + f.lastSeenServerAddress,
        QStringLiteral("IDS=") + f.ids.join(QLatin1Char('\n')),
    };
}

}  // namespace friendfoerecord
