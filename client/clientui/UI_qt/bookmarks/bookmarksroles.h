#pragma once
// The data roles of the bookmark manager's items. Every value of a row sits
// in its column-0 item under one of these numbers. The numbers are fixed
// (the saved-state snapshot keys its entries by them); they start at 33,
// above every role Qt uses itself, not at Qt 6's UserRole.

enum BookmarkRole : int {
    IsFolderRole = 33,
    NameRole,  // 34
    UuidRole,  // 35
    ServerUidRole,  // 36
    AddressRole,  // 37
    PortRole,  // 38
    NicknameRole,  // 39
    PhoneticNicknameRole,  // 40
    IdentityRole,  // 41
    ServerPasswordRole,  // 42
    DefaultChannelRole,  // 43
    DefaultChannelPasswordRole,  // 44
    CaptureProfileRole,  // 45
    PlaybackProfileRole,  // 46
    AutoconnectRole,  // 47
    ShowServerQueryClientsRole,  // 48
    HotkeyProfileRole,  // 49
    SoundPackRole,  // 50
    ConnectionCountRole,  // 51
    LastConnectedRole,  // 52
    TotalTimeRole,  // 53
    TokenRole = 57,
    ServerIconPathRole,  // 58
    SnapshotRole,  // 59
    ChannelIdRole,  // 60
};

static_assert(ChannelIdRole == 60 && SoundPackRole == 50, "role numbers are fixed");

// The roles a saved-state snapshot compares, besides parent, row and name.
constexpr int kFirstComparedRole = AddressRole;
constexpr int kLastComparedRole = SoundPackRole;
