#pragma once
// Channel passwords that worked, remembered per server connection so later
// joins, file requests and transfers into that channel do not ask again.
// With "Application" / "SaveChannelPasswords" on they are also kept in the
// secrets file under the server's unique identifier.

#include <QHash>
#include <QString>

#include <functional>

class ChannelPasswordCache {
public:
    using PasswordTable = QHash<quint64, QString>;

    // The connection's cache, created on first request.
    static ChannelPasswordCache* forServer(quint64 serverConnectionHandlerID);
    static void destroyForServer(quint64 serverConnectionHandlerID);

    bool contains(quint64 channelID) const;
    QString password(quint64 channelID) const;
    void setPassword(quint64 channelID, const QString& password);
    void removePassword(quint64 channelID);

    // Empties the table, then fills it from the secrets file when saving is
    // on and the server key is known.
    void load(const QString& serverKey);
    // Stores the table when saving is on, the server key is known and the
    // stored table differs.
    void save(const QString& serverKey);
    PasswordTable readStored(const QString& serverKey) const;

    // Forgets every saved and remembered password and lets the connection's
    // view clear its marks.
    static void removeAll();

    // Array name of a server key: "ChannelPasswords/" and the key with "%"
    // and "/" escaped, so a key never opens a subgroup.
    static QString arrayName(const QString& serverKey);

    // Called by removeAll for every connection that has a cache; the server
    // view sets it to clear the remembered-password marks of its tree.
    static void setRemoveAllHook(std::function<void(quint64 serverConnectionHandlerID)> hook);
    // Tests: the "SaveChannelPasswords" setting (null: the settings database).
    static void setSaveSettingForTesting(std::function<bool()> setting);

    quint64 serverConnectionHandlerID() const { return m_serverConnectionHandlerID; }

private:
    explicit ChannelPasswordCache(quint64 serverConnectionHandlerID);

    quint64 m_serverConnectionHandlerID;
    PasswordTable m_passwords;
};
