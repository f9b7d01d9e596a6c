/*
 * Shows one about box at a time, with its labels filled from the application, the client library
 * and Qt. A static pointer finds the box that is already open. Closing the box deletes it and its
 * destructor clears the pointer, so the next call builds a new one.
 */
#include "toolwindows/aboutdialog.h"

#include "ui_aboutdialog.h"

#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "shell/weblinks.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QUrl>

#include <vmxclient/vmxclient.h>

AboutDialog* AboutDialog::s_instance = nullptr;

void AboutDialog::showAboutDialog(QWidget* parent) {
    // The parent counts only when the box is created; an open box keeps the one it has.
    if (s_instance == nullptr) s_instance = new AboutDialog(parent);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::AboutDialog>()) {
    Q_INIT_RESOURCE(about);
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_about.png")));
    // A translation credits its translator by translating this text.
    if (m_ui->translatorLabel->text() == QLatin1String("PLACEHOLDER")) m_ui->translatorLabel->hide();
    const QString name = QCoreApplication::applicationName();
    setWindowTitle(tr("About %1").arg(name));
    m_ui->appNameLabel->setText(name);
    char* version = nullptr;
    // The string is the library's: its text is copied into a QString before it is freed. If the
    // query fails, the label keeps the form's text.
    if (vmxclient_getClientLibVersion(&version) == ERROR_ok && version != nullptr) {
        const QString text = versionWithBuildDate(QString::fromUtf8(version));
        vmxclient_freeMemory(version);
        m_ui->clientVersionLabel->setMinimumWidth(
            QFontMetrics(m_ui->clientVersionLabel->font()).horizontalAdvance(text) + 10);
        m_ui->clientVersionLabel->setText(text);
    }
    m_ui->qtVersionLabel->setText(QString::fromLatin1(qVersion()));
    m_ui->vocameshUrlClickLabel->setPixmap(QPixmap(QStringLiteral(":/application/vmxlogos/160x200_vocamesh_logo.png")));
    m_ui->vocameshUrlClickLabel->setUrl(QUrl(QString::fromLatin1(weblinks::kWebsite)));
    m_ui->textBrowser->setSource(QUrl(tr("qrc:/about/copyright.html")));
    auto* copy = new QAction(tr("Copy version to clipboard"), m_ui->clientVersionLabel);
    m_ui->clientVersionLabel->addAction(copy);
    connect(copy, &QAction::triggered, this, &AboutDialog::onCopyVersion);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

AboutDialog::~AboutDialog() {
    if (s_instance == this) s_instance = nullptr;
}

// Copies the label as shown, build date included.
void AboutDialog::onCopyVersion() { QGuiApplication::clipboard()->setText(m_ui->clientVersionLabel->text()); }
