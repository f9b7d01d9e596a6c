#include "shell/messagedialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>

#include "shell/linkopener.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Room beside a title for the window's own buttons.
constexpr int kTitleMargin = 86;

MsgDialog::OptionsOpener& optionsOpener() {
    static MsgDialog::OptionsOpener opener;
    return opener;
}
MsgDialog::ProfilesReset& profilesReset() {
    static MsgDialog::ProfilesReset handler;
    return handler;
}

}  // namespace

void Ui::MsgDialog::setupUi(QDialog* dialog) {
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("MsgDialog"));
    dialog->resize(95, 90);
    dialog->setMinimumSize(1, 1);
    dialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    dialog->setWindowTitle(QCoreApplication::translate("MsgDialog", "Message"));

    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    const QMargins margins = verticalLayout->contentsMargins();
    verticalLayout->setContentsMargins(margins.left(), 9, margins.right(), 9);

    serverLabel = new QLabel(dialog);
    serverLabel->setObjectName(QStringLiteral("serverLabel"));
    serverLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    serverLabel->setFrameShape(QFrame::NoFrame);
    verticalLayout->addWidget(serverLabel);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(9);
    imgLabel = new QLabel(dialog);
    imgLabel->setObjectName(QStringLiteral("imgLabel"));
    imgLabel->setFrameShape(QFrame::NoFrame);
    imgLabel->setAlignment(Qt::AlignCenter);
    imgLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    horizontalLayout->addWidget(imgLabel);

    msgTextBrowser = new ConfinedTextBrowser(dialog);
    msgTextBrowser->setObjectName(QStringLiteral("msgTextBrowser"));
    msgTextBrowser->setFocusPolicy(Qt::TabFocus);
    msgTextBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
    msgTextBrowser->setAcceptDrops(false);
    msgTextBrowser->setStyleSheet(QStringLiteral("background-color:transparent;"));
    msgTextBrowser->setFrameShape(QFrame::NoFrame);
    msgTextBrowser->setFrameShadow(QFrame::Plain);
    msgTextBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    msgTextBrowser->setLineWrapMode(QTextEdit::NoWrap);
    msgTextBrowser->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    msgTextBrowser->setOpenLinks(false);
    horizontalLayout->addWidget(msgTextBrowser);
    verticalLayout->addLayout(horizontalLayout);

    buttonBox = new QDialogButtonBox(dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    buttonBox->setCenterButtons(true);
    verticalLayout->addWidget(buttonBox);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
}

void MsgDialog::setOptionsOpener(OptionsOpener opener) { optionsOpener() = std::move(opener); }
void MsgDialog::setProfilesResetHandler(ProfilesReset handler) { profilesReset() = std::move(handler); }

QString MsgDialog::defaultDeviceRecord() {
    return QStringLiteral("Mode=\nDevice=\nDeviceDisplayName=");
}

MsgDialog::MsgDialog(QWidget* parent, const QString& text, int kind, bool withSetup, const QString& playbackProfile,
                     const QString& captureProfile)
    : QDialog(parent) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    serverLabel->hide();
    if (withSetup) {
        m_playbackProfile = playbackProfile;
        m_captureProfile = captureProfile;
        QPushButton* setup = buttonBox->addButton(tr("Setup"), QDialogButtonBox::NoRole);
        connect(setup, &QPushButton::clicked, this, &MsgDialog::onOpenOptionsDialog);
        connect(buttonBox, &QDialogButtonBox::accepted, this, &MsgDialog::onApplySoundSetupChanges);
    }
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(msgTextBrowser, &QTextBrowser::anchorClicked, this, &MsgDialog::onAnchorClicked);
    installEventFilter(this);
    msgTextBrowser->installEventFilter(this);

    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    QStyle::StandardPixmap icon;
    switch (kind) {
    case Plain:
        setWindowTitle(QCoreApplication::applicationName());
        imgLabel->hide();
        break;
    case Warning: setWindowTitle(tr("Warning")); break;
    case Error: setWindowTitle(tr("Error")); break;
    case Info: setWindowTitle(tr("Info")); break;
    default: return;
    }
    if (kind != Plain) {
        icon = kind == Warning ? QStyle::SP_MessageBoxWarning
                               : kind == Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxInformation;
        imgLabel->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(iconSize, iconSize));
        imgLabel->setFixedWidth(iconSize);
    }

    const QMargins margins = layout()->contentsMargins();
    msgTextBrowser->setText(text);
    int height = static_cast<int>(msgTextBrowser->document()->size().height());
    if (height > 0 && height < iconSize) height = iconSize;
    const int factor = iconSize > 32 ? iconSize / 32 : 1;
    horizontalLayout->setSpacing(horizontalLayout->spacing() * factor);
    setMinimumSize(static_cast<int>(msgTextBrowser->document()->size().width()) + horizontalLayout->spacing() +
                       margins.left() + margins.right() + iconSize,
                   buttonBox->height() + layout()->spacing() + height + margins.top() + margins.bottom());
}

void MsgDialog::onOpenOptionsDialog() {
    // The options belong to the main window whatever window the notice
    // stands over: tied to the parent being that window, "Setup" on a
    // notice over a server tab only closed it, and the device stayed wrong.
    if (optionsOpener()) optionsOpener()(m_playbackProfile, m_captureProfile);
    accept();
}

void MsgDialog::onApplySoundSetupChanges() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (!m_playbackProfile.isEmpty())
        settings->setValue(QStringLiteral("Profiles"), QStringLiteral("Playback/") + m_playbackProfile, defaultDeviceRecord());
    if (!m_captureProfile.isEmpty())
        settings->setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/") + m_captureProfile, defaultDeviceRecord());
    if (profilesReset()) profilesReset()(m_playbackProfile, m_captureProfile);
    accept();
}

void MsgDialog::onAnchorClicked(const QUrl& link) {
    // Host messages carry links from the server: they open only through the
    // link opener, which asks before any scheme other than web and server
    // links. A link without scheme is taken as a web address.
    QString text = link.toString();
    if (link.scheme().isEmpty()) text = QStringLiteral("http://") + text;
    LinkOpener::open(text);
}

bool MsgDialog::eventFilter(QObject* object, QEvent* event) {
    if (object == msgTextBrowser && event->type() == QEvent::Resize) {
        QTextDocument* document = msgTextBrowser->document();
        const int height = static_cast<int>(document->size().height());
        if (height == 0) return QDialog::eventFilter(object, event);
        QTextFrameFormat format = document->rootFrame()->frameFormat();
        const qreal top = format.topMargin();
        const qreal content = height - top;
        const int box = msgTextBrowser->height();
        format.setTopMargin(content < box ? (box - content) * 0.5 : top);
        document->rootFrame()->setFrameFormat(format);
        return true;
    }
    if (object == this && event->type() == QEvent::WindowTitleChange) {
        const int width = QFontMetrics(font()).horizontalAdvance(windowTitle());
        if (minimumWidth() < width + kTitleMargin) setMinimumWidth(width + kTitleMargin);
    }
    return QDialog::eventFilter(object, event);
}
