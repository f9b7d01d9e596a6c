#pragma once
// The dialog in which the user types a server address and the details of
// one connection, then connects in the current server tab or a new one. It
// offers the last values used, remembers the new ones on connect and hands
// the request on as a ConnectInfo.

#include <QDialog>

#include <memory>

#include "pluginsupport_connectinfo.h"

namespace Ui {
class ConnectDialog;
}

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
    // Connected in code: the combo box reports a new index without its
    // text, so a by-name connection would find no signal to take.
    void onIdentitiesComboBoxCurrentIndexChanged(const QString& identity);
    void onDefaultChannelPathDropped(const QString& path);

private:
    void buildForm();
    void readSettings();
    void connectRequested(bool inNewTab);

    std::unique_ptr<Ui::ConnectDialog> m_ui;
};
