#pragma once
// Asks for the password of a channel. One dialog per server view and
// channel id: asking again while it is open raises it.

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QVariant>

#include <memory>

namespace Ui {
class PasswordDialog;
}

class PasswordDialog : public QDialog {
    Q_OBJECT

public:
    // Null when a dialog for this parent and channel is already open (it is
    // raised instead); otherwise the new, shown dialog. The caller connects
    // passwordDataEntered only to a dialog returned here.
    static PasswordDialog* showDialog(QWidget* parent, quint64 channelId, const QString& channelName,
                                      const QVariant& data);
    // The open dialog for that parent and channel, or null.
    static PasswordDialog* openDialog(QWidget* parent, quint64 channelId);

    ~PasswordDialog() override;

    void accept() override;

signals:
    void passwordDataEntered(const QString& password, quint64 channelId, const QVariant& data);

private:
    PasswordDialog(QWidget* parent, quint64 channelId, const QString& channelName, const QVariant& data);

    using Key = QPair<const QWidget*, quint64>;
    static QHash<Key, PasswordDialog*>& registry();

    Key m_key;
    quint64 m_channelId;
    QVariant m_data;
    std::unique_ptr<Ui::PasswordDialog> m_ui;
};
