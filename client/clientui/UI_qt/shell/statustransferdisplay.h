#pragma once
// Running and queued file transfers in the status bar, with the same lines
// below the tray icon's title.
#include <QLabel>

#include <functional>

class StatusTransferDisplay : public QLabel {
    Q_OBJECT

public:
    // The tray: the tip the transfer lines go below (the connection's), and
    // where the whole tool tip goes.
    struct Tray {
        std::function<QString()> title;
        std::function<void(const QString& toolTip)> setToolTip;
    };
    StatusTransferDisplay(QWidget* parent, Tray tray);

signals:
    void showFileTransferView();

public slots:
    void onUpdateTransferCount(ushort downloads, ushort uploads, ushort queued, const QString& downloadSpeed,
                               const QString& uploadSpeed, int downloadPercent, int uploadPercent);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Tray m_tray;
    QString m_lastDownloadSpeed;
    QString m_lastUploadSpeed;
};
