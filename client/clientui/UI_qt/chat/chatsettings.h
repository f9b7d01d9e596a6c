#pragma once
// The chat settings record: read once from the "Chat" settings group by the
// chat tab widget and shared by pointer with every chat tab, which reads it
// at each use. The options page keeps it current.

#include <QFont>

class SettingsDatabase;

class SettingsDatabase;

struct ChatSettings {
    quint32 m_maxLines = 500;
    bool m_logChannelChats = true;
    bool m_logClientChats = false;
    bool m_logServerChats = true;
    bool m_reloadChannelChats = true;
    bool m_reloadClientChats = false;
    quint32 m_reloadChannelChatsLines = 100;
    quint32 m_reloadClientChatsLines = 100;
    QFont m_font;

    // Reads every field from the group "Chat" with its default, then
    // applies the bounds; null: the defaults.
    void load(SettingsDatabase* db);

    // The stored text of a font: the ten comma-separated fields that every
    // copy of the program reads (family, point size, pixel size, style hint,
    // weight on the 0 to 99 scale, style, underline, strike-out, fixed
    // pitch, raw mode). `load` reads this form and the longer one of Qt 6.
    static QString fontText(const QFont& font);
};
