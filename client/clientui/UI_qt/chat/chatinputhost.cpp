#include "chatinputhost.h"

namespace {
ChatInputHost*& installed() {
    static ChatInputHost absent;
    static ChatInputHost* host = &absent;
    return host;
}
ChatInputHost& absentHost() {
    static ChatInputHost absent;
    return absent;
}
}  // namespace

ChatInputHost& ChatInputHost::current() { return *installed(); }

void ChatInputHost::install(ChatInputHost* host) { installed() = host != nullptr ? host : &absentHost(); }
