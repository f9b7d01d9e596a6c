#pragma once
// The Downloads page of the options window: where downloads are saved, how
// the file-transfer window behaves, and the transfer manager's speed limits
// and slot counts. The folder and window options are stored here; the limits
// and counts belong to the transfer manager, which keeps them consistent:
// the page hands them over on apply and follows every adjustment the
// manager reports, also those made in the file-transfer window.

#include <QString>

#include <memory>

#include "shell/seams/mainwindowseams.h"
#include "ui_downloadsetupdialog.h"
#include "widgets/abstractoptionspage.h"

class QRadioButton;
class QSpinBox;

class DownloadSetupDialog : public AbstractOptionsPage, public Ui::downloadSetupDialog {
    Q_OBJECT

public:
    explicit DownloadSetupDialog(QWidget* parent = nullptr);
    ~DownloadSetupDialog() override;

signals:
    // The folder (forward slashes) after apply stored a new one.
    void downloadFolderChanged(const QString& folder);

public slots:
    // A file browser chose another folder: shown, nothing else.
    void onDownloadFolderChanged(const QString& folder);
    void onCheckChanges();
    void on_changeDownloadFolderPushButton_clicked();
    // From the slot spin boxes and the manager; for the manager's reports
    // non-zero means the download count changed.
    void onTransferSlotsChanged(int which);
    // From the manager: non-zero for the download limit.
    void onTransferSpeedLimitChanged(int which);

    void apply() override;
    void restore() override;

private:
    // A limit's three controls; its value is 0 (unlimited) while the
    // no-limit button is checked, else the spin box's.
    struct BandwidthGroup {
        QRadioButton* unlimit = nullptr;
        QRadioButton* limit = nullptr;
        QSpinBox* spin = nullptr;
        int value() const;
        void show(qint64 kibPerSecond) const;
    };

    void slotsChanged(const QObject* from, int which);
    QString storedFolder() const;

    std::shared_ptr<TransfersSeam> m_transfers;
    int m_listener = 0;
    BandwidthGroup m_downloadBandwidth;
    BandwidthGroup m_uploadBandwidth;
};
