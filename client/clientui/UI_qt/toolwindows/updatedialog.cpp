/*
 * Shows the offered version with buttons that end the dialog as accepted or rejected; acting on
 * that result is left to the caller. The build is kept only for the change log, which opens over
 * the question without answering it.
 */
#include "toolwindows/updatedialog.h"

#include "ui_updatedialog.h"

#include "foundation/bbcodetext.h"
#include "toolwindows/changelogviewer.h"

#include <QStyle>

UpdateDialog::UpdateDialog(const QString& build, const QString& version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::UpdateDialog>()),
      m_build(build) {
    m_ui->setupUi(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_ui->iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
    // The bold span needs rich text, so headline() has to escape the version before it goes in.
    m_ui->updateMsgLabel->setTextFormat(Qt::RichText);
    m_ui->updateMsgLabel->setText(headline(version));
    connect(m_ui->updateButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->changelogButton, &QPushButton::clicked, this, &UpdateDialog::onChangelog);
}

// Defined here because the header only forward-declares Ui::UpdateDialog, and std::unique_ptr
// needs the complete type to delete it.
UpdateDialog::~UpdateDialog() = default;

QString UpdateDialog::headline(const QString& version) {
    const QString text = version.isEmpty() ? tr("A new Vocamesh version is available.")
                                           : tr("Vocamesh %1 is available.").arg(escapeHtml(version));
    return QStringLiteral("<span style=\"font-weight:bold;\">") + text + QStringLiteral("</span>");
}

void UpdateDialog::onChangelog() { ChangeLogViewer::showChangeLogForVersion(this, m_build); }
