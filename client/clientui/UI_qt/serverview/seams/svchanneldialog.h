#pragma once
// The channel dialog as the server view sees it: the values it opens with
// and the one signal that hands back what the user entered. The dialog of
// the administration windows derives from SvChannelDialog; until it exists
// no dialog opens.

#include <QHash>
#include <QString>
#include <QDialog>

#include <vmxclient/vmxclient_types.h>

class TreeItem;

// The dialog's initial values, in the order its constructor takes them.
struct SvChannelDialogValues {
    uint64 channelID = 0;      // the parent (new sub-channel) or the edited channel; 0 otherwise
    TreeItem* item = nullptr;  // the server item, the parent channel or the edited channel
    bool editMode = false;
    QString name;
    QString topic;
    QString description;
    bool permanent = false;
    bool semiPermanent = false;
    bool isDefault = false;
    bool passwordSet = false;
    int codec = 0;
    int codecQuality = 0;
    bool maxClientsUnlimited = false;
    int maxClients = 0;
    bool maxFamilyClientsInherited = false;
    bool maxFamilyClientsUnlimited = false;
    int maxFamilyClients = 0;
    int neededTalkPower = 0;
    QString phoneticName;
};

class SvChannelDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

signals:
    // Parent (create) or channel (edit), name, topic, description, password
    // entered, password, permanent, semi-permanent, default, order, order
    // left to the server, codec, codec quality, unlimited clients, maximum
    // clients, family maximum inherited, unlimited family clients, maximum
    // family clients, needed talk power, phonetic name, permissions by name,
    // voice unencrypted, delete delay in seconds.
    void createOrEditChannelDataEntered(uint64 channelID, QString name, QString topic, QString description,
                                        bool passwordChanged, QString password, bool permanent, bool semiPermanent,
                                        bool isDefault, uint64 order, bool orderByServer, int codec,
                                        int codecQuality, bool maxClientsUnlimited, int maxClients,
                                        bool maxFamilyClientsInherited, bool maxFamilyClientsUnlimited,
                                        int maxFamilyClients, int neededTalkPower, QString phoneticName,
                                        QHash<QString, int> permissions, bool unencrypted, int deleteDelay);
};
