/*
 * Builds the download options page over two stores: the folder and the window switches sit in the
 * settings table, while speed limits and slot counts are asked of m_transfers. restore and the
 * manager's reports write into the controls, the controls' signals end in onCheckChanges, and
 * apply hands everything back. No copy of the loaded values is kept, so a comparison also notices
 * what changed elsewhere since the page was filled.
 */
#include "options/downloadsetupdialog.h"

#include <QDir>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <vmxclient/vmxclient_types.h>

#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"

namespace {
const QString kTable = QStringLiteral("FileTransfer");
// A limit beyond what the spin box holds shows as its largest value.
constexpr qint64 kLargestShownLimit = 999999999;

// The fallback stands for a key that was never stored. restore and onCheckChanges must pass the
// same one, or an untouched page would count as changed.
bool storedFlag(const char* key, bool fallback) {
    return SettingsDatabase::instance()->getValue(kTable, QString::fromLatin1(key), fallback).toBool();
}
}  // namespace

int DownloadSetupDialog::BandwidthGroup::value() const { return unlimit->isChecked() ? 0 : spin->value(); }

// Clamps in 64 bits before narrowing to int, so 5000000000 shows as 999999999 instead of a wrapped
// number. Only 0 selects the no-limit button; a negative limit still checks the limit button, with
// the box at its minimum.
void DownloadSetupDialog::BandwidthGroup::show(qint64 kibPerSecond) const {
    if (kibPerSecond != 0) {
        spin->setValue(int(qBound(qint64(0), kibPerSecond, kLargestShownLimit)));
        limit->setChecked(true);
    } else {
        // The spin box raises this to its minimum.
        spin->setValue(0);
        unlimit->setChecked(true);
    }
}

DownloadSetupDialog::DownloadSetupDialog(QWidget* parent)
    : AbstractOptionsPage(tr("Downloads"), IconManager::getIcon(QStringLiteral("32x32_file_refresh.png")), parent),
      m_transfers(MainWindowSeams::current().transfers) {
    // With a seam of its own the page can use m_transfers unchecked from here on, so this has to
    // come before the listener and restore.
    if (!m_transfers) m_transfers = std::make_shared<TransfersSeam>();
    setupUi(this);
    setDescription(tr("Configure Downloads"));

    m_downloadBandwidth = {unlimitDownloadBWRadioButton, limitDownloadBWRadioButton, downloadBWSpinBox};
    m_uploadBandwidth = {unlimitUploadBWRadioButton, limitUploadBWRadioButton, uploadBWSpinBox};
    for (const BandwidthGroup* group : {&m_downloadBandwidth, &m_uploadBandwidth}) {
        connect(group->unlimit, &QRadioButton::toggled, this, &DownloadSetupDialog::onCheckChanges);
        connect(group->limit, &QRadioButton::toggled, this, &DownloadSetupDialog::onCheckChanges);
        connect(group->spin, &QSpinBox::valueChanged, this, &DownloadSetupDialog::onCheckChanges);
    }
    connect(downloadSimSpinBox, &QSpinBox::valueChanged, this, &DownloadSetupDialog::onTransferSlotsChanged);
    connect(uploadSimSpinBox, &QSpinBox::valueChanged, this, &DownloadSetupDialog::onTransferSlotsChanged);
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             alwaySaveHereRadioButton, askEveryDownloadRadioButton, showFileTransfersOnStartCheckBox,
             closeFileTransfersOnFinishedCheckBox, finishedMessageCheckBox})
        connect(button, &QAbstractButton::toggled, this, &DownloadSetupDialog::onCheckChanges);

    QPointer<DownloadSetupDialog> self(this);
    m_listener = m_transfers->addChangeListener([self](TransfersSeam::TransferValue what, bool download) {
        if (!self) return;
        if (what == TransfersSeam::TransferValue::Slots) self->slotsChanged(nullptr, download ? 1 : 0);
        else self->onTransferSpeedLimitChanged(download ? 1 : 0);
    });
    restore();
}

// The seam is shared and may outlive the page, so the listener is taken out by the number the
// constructor kept.
DownloadSetupDialog::~DownloadSetupDialog() { m_transfers->removeChangeListener(m_listener); }

QString DownloadSetupDialog::storedFolder() const {
    return SettingsDatabase::instance()
        ->getValue(kTable, QStringLiteral("DownloadDir"), QDir::fromNativeSeparators(defaultDownloadPath()))
        .toString();
}

// The setters below signal only when a value differs, and the folder label never does, hence the
// comparison at the end.
void DownloadSetupDialog::restore() {
    downloadFolderLabel->setText(QDir::toNativeSeparators(storedFolder()));
    const bool ask = storedFlag("AskBeforeSave", false);
    alwaySaveHereRadioButton->setChecked(!ask);
    askEveryDownloadRadioButton->setChecked(ask);
    showFileTransfersOnStartCheckBox->setChecked(storedFlag("ShowFileTransfersOnStart", true));
    closeFileTransfersOnFinishedCheckBox->setChecked(storedFlag("CloseFileTransfersOnFinished", false));
    finishedMessageCheckBox->setChecked(storedFlag("ShowTrayIconMessage", true));
    m_downloadBandwidth.show(m_transfers->downloadSpeedLimit());
    m_uploadBandwidth.show(m_transfers->uploadSpeedLimit());
    // Each setter can cut the other box. With 3 downloads and 9 uploads shown and 8 and 2 to load,
    // the first call trims uploads from 9 to 2 and the second finds them right.
    downloadSimSpinBox->setValue(m_transfers->simultaneousDownloads());
    uploadSimSpinBox->setValue(m_transfers->simultaneousUploads());
    onCheckChanges();
}

void DownloadSetupDialog::onCheckChanges() {
    const bool changed =
        QDir::fromNativeSeparators(downloadFolderLabel->text()) != storedFolder() ||
        askEveryDownloadRadioButton->isChecked() != storedFlag("AskBeforeSave", false) ||
        showFileTransfersOnStartCheckBox->isChecked() != storedFlag("ShowFileTransfersOnStart", true) ||
        closeFileTransfersOnFinishedCheckBox->isChecked() != storedFlag("CloseFileTransfersOnFinished", false) ||
        finishedMessageCheckBox->isChecked() != storedFlag("ShowTrayIconMessage", true) ||
        uploadSimSpinBox->value() != m_transfers->simultaneousUploads() ||
        downloadSimSpinBox->value() != m_transfers->simultaneousDownloads() ||
        m_uploadBandwidth.value() != m_transfers->uploadSpeedLimit() ||
        m_downloadBandwidth.value() != m_transfers->downloadSpeedLimit();
    setChanged(changed);
}

void DownloadSetupDialog::onDownloadFolderChanged(const QString& folder) {
    downloadFolderLabel->setText(QDir::toNativeSeparators(folder));
}

// sender() is only meaningful while a signal is being delivered, so it is fetched here. From a
// spin box, which carries the new value, and slotsChanged ignores it.
void DownloadSetupDialog::onTransferSlotsChanged(int which) { slotsChanged(sender(), which); }

// The box that changed last wins and the other gives way: with 4 downloads, raising uploads to 8
// makes 12, so downloads drop to 2. Reports from the manager take the last two branches.
void DownloadSetupDialog::slotsChanged(const QObject* from, int which) {
    const int sum = downloadSimSpinBox->value() + uploadSimSpinBox->value();
    if (from == uploadSimSpinBox) {
        if (sum > 10) {
            const QSignalBlocker block(downloadSimSpinBox);
            downloadSimSpinBox->setValue(10 - uploadSimSpinBox->value());
        }
    } else if (from == downloadSimSpinBox) {
        if (sum > 10) {
            const QSignalBlocker block(uploadSimSpinBox);
            uploadSimSpinBox->setValue(10 - downloadSimSpinBox->value());
        }
    } else if (which != 0) {
        // Setting the box signals again, this time with the box as sender, so a larger count from
        // the manager can lower the upload box: 7 arriving beside 5 leaves 3.
        downloadSimSpinBox->setValue(m_transfers->simultaneousDownloads());
    } else {
        uploadSimSpinBox->setValue(m_transfers->simultaneousUploads());
    }
    onCheckChanges();
}

void DownloadSetupDialog::onTransferSpeedLimitChanged(int which) {
    if (which != 0) m_downloadBandwidth.show(m_transfers->downloadSpeedLimit());
    else m_uploadBandwidth.show(m_transfers->uploadSpeedLimit());
}

void DownloadSetupDialog::on_changeDownloadFolderPushButton_clicked() {
    QString path = downloadFolderLabel->text();
    if (!checkDirectory(path, true, true))
        uilog::write(LogLevel_WARNING, QStringLiteral("Failed to find last download path"), QString());
    // The page can be destroyed while the folder prompt is open. An empty result means nothing was
    // chosen.
    QPointer<DownloadSetupDialog> self(this);
    QString folder = foundationseams::prompts().chooseFolder(this, tr("Select download folder"), path);
    if (!self || folder.isEmpty()) return;
    // May tell the user and offer another folder, which it then stores.
    const bool usable = checkDownloadDirWritable(folder, true);
    if (!self || !usable) return;
    downloadFolderLabel->setText(QDir::toNativeSeparators(folder));
    onCheckChanges();
}

void DownloadSetupDialog::apply() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString folder = QDir::fromNativeSeparators(downloadFolderLabel->text());
    if (folder != storedFolder()) {
        db->setValue(kTable, QStringLiteral("DownloadDir"), folder);
        // Sent after storing, so a receiver that reads the setting finds the new folder.
        emit downloadFolderChanged(folder);
    }
    db->setValue(kTable, QStringLiteral("AskBeforeSave"), askEveryDownloadRadioButton->isChecked());
    db->setValue(kTable, QStringLiteral("ShowFileTransfersOnStart"), showFileTransfersOnStartCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("CloseFileTransfersOnFinished"),
                 closeFileTransfersOnFinishedCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("ShowTrayIconMessage"), finishedMessageCheckBox->isChecked());
    // Each control is read when its call is made: an adjustment an earlier
    // call caused is already shown and is what the later call passes.
    m_transfers->setSimultaneousDownloads(downloadSimSpinBox->value());
    m_transfers->setSimultaneousUploads(uploadSimSpinBox->value());
    m_transfers->setDownloadSpeedLimit(m_downloadBandwidth.value());
    m_transfers->setUploadSpeedLimit(m_uploadBandwidth.value());
    // Compares with what the manager now returns, not with what was sent, so the mark clears only
    // where both agree.
    onCheckChanges();
}
