// A stored contact record on arbitrary text: the reader never crashes or
// hangs, what it loads is held to the field rules, and what the writer
// makes of the fields reads back field for field.
#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "identities/friendfoelist.h"

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FriendFoeListItem::Fields f;
    if (!friendfoerecord::read(text, &f)) return 0;
    check(!f.nickname.isEmpty() && f.nickname.size() <= 30);
    check(f.phoneticNickname.size() <= 30);
    check(f.status >= 0 && f.status <= 2);
    check(f.nickShowType >= 0 && f.nickShowType <= 2);
    check(std::isfinite(f.volumeModifier));
    check(f.ids.size() <= 1);

    FriendFoeListItem::Fields back;
    check(friendfoerecord::read(friendfoerecord::write(f).join(QLatin1Char('\n')), &back));
    check(back.nickname == f.nickname && back.status == f.status && back.nickShowType == f.nickShowType);
    check(back.autoMute == f.autoMute && back.ignorePublicMessages == f.ignorePublicMessages &&
          back.ignorePrivateMessages == f.ignorePrivateMessages && back.ignorePokes == f.ignorePokes &&
          back.ignoreAvatar == f.ignoreAvatar && back.ignoreAwayMessage == f.ignoreAwayMessage &&
          back.haveVolumeModifier == f.haveVolumeModifier && back.whisperAllow == f.whisperAllow);
    check(back.phoneticNickname == f.phoneticNickname && back.ids == f.ids);
    check(back.lastSeenServerName == f.lastSeenServerName && back.lastSeenServerAddress == f.lastSeenServerAddress);
    check(back.lastSeen.isValid() == f.lastSeen.isValid());
    return 0;
}
