#pragma once
// The rows of the offline-message inbox: one row of five items per message
// (icon, subject, sender, date, hidden data column). Senders can be dragged
// out as a client list.

#include <QStandardItemModel>

class OfflineMessagesModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Column { IconColumn = 0, SubjectColumn = 1, SenderColumn = 2, DateColumn = 3, DataColumn = 4 };
    enum Role {
        MessageIdRole = Qt::UserRole,
        ReadFlagRole = Qt::UserRole + 1,
        SenderUidRole = Qt::UserRole + 2,
        MessageTextRole = Qt::UserRole + 4,
        TimestampRole = Qt::UserRole + 5,
    };

    OfflineMessagesModel(int rows, int columns, QObject* parent = nullptr);

    QStringList mimeTypes() const override;
    // "vmx/clientUIDList": one record per distinct sender of the Sender
    // indexes given; null when none was written.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // A row's items in column order, as the inbox appends them.
    static QList<QStandardItem*> makeRow(quint64 messageID, const QString& subject, const QString& sender,
                                         const QString& senderUid, quint64 timestamp, const QString& dateText,
                                         int readFlag);
    // Read (flag 1) or unread look of a row: weight of subject, sender and
    // date, the column-0 icon and the stored flag.
    void setReadLook(int row, int readFlag);
    // The first row (list order) of this message id, -1 when none.
    int rowOfMessage(quint64 messageID) const;
    static QString noSubjectText();
};
