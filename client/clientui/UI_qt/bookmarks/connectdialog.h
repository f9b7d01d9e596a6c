#pragma once
// The dialog in which the user types a server address and the details of
// one connection, then connects in the current server tab or a new one. It
// offers the last values used, remembers the new ones on connect and hands
// the request on as a ConnectInfo.

#include <QDialog>

#include "pluginsupport_connectinfo.h"

class DefaultChannelLineEdit;
class MoreLessButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ConnectDialog : public QDialog {
    Q_OBJECT

public:
    explicit ConnectDialog(QWidget* parent);
    ~ConnectDialog() override;

    // The host name of the maker's public server: the default of
    // "LastUsedServer" and the example in the address tool tip.
    static QString defaultServerHost();

signals:
    void connectDataEntered(const ConnectInfo& info, bool inNewTab);

public slots:
    void onEnteredValuesChanged();
    void on_connectButton_clicked();
    void on_connectNewTabButton_clicked();
    void on_identitiesComboBox_currentIndexChanged(const QString& identity);
    void onDefaultChannelPathDropped(const QString& path);

private:
    void buildForm();
    void readSettings();
    void connectRequested(bool inNewTab);

    QLineEdit* m_ipLineEdit = nullptr;
    QLabel* m_nickToShortWarning = nullptr;
    QLineEdit* m_nickLineEdit = nullptr;
    QLineEdit* m_serverPasswordLineEdit = nullptr;
    QWidget* m_advancedWidget = nullptr;
    QLineEdit* m_phoneticNicknameLineEdit = nullptr;
    DefaultChannelLineEdit* m_defaultChannelLineEdit = nullptr;
    QLineEdit* m_defaultChannelPasswordLineEdit = nullptr;
    QLineEdit* m_tokenLineEdit = nullptr;
    QComboBox* m_identitiesComboBox = nullptr;
    QComboBox* m_captureProfileComboBox = nullptr;
    QComboBox* m_playbackProfileComboBox = nullptr;
    QComboBox* m_hotkeyProfileComboBox = nullptr;
    QComboBox* m_soundPackComboBox = nullptr;
    MoreLessButton* m_moreButton = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_connectNewTabButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
