/*
 * Shows the pokes received on one server connection in a single dialog that gathers them until it
 * is closed. getPokeDialog() finds or creates the dialog through a registry keyed by connection
 * id, and addPoke() appends a line and adapts the minimum size. Links with the scheme "client"
 * become a context menu request to the parent, with the poker's name looked up among those
 * addPoke() stored; other links go to the link opener.
 */
#include "shell/pokedialog.h"

#include <QFile>
#include <QHostAddress>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextDocument>

#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "shell/linkopener.h"
#include "shell/styles.h"
#include "shell/vmxapplication.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

constexpr int kTitleMargin = 86;

// Holds plain pointers and owns nothing: the constructor enters a dialog and the destructor takes
// it out, so an entry does not outlive its dialog.
QHash<uint64, PokeDialog*>& pokeDialogs() {
    static QHash<uint64, PokeDialog*> dialogs;
    return dialogs;
}

PokeDialog::ServerNameLookup& serverNameLookup() {
    static PokeDialog::ServerNameLookup lookup;
    return lookup;
}

// The link as the poke line wrote it. QUrl reads the client id of
// "client://7/..." as an IPv4 host and gives it back as "0.0.0.7"; the
// number is restored here.
QString clientLinkText(const QUrl& link) {
    bool isNumber = false;
    const quint32 address = QHostAddress(link.host()).toIPv4Address(&isNumber);
    if (!isNumber) return link.toString();
    return link.scheme() + QStringLiteral("://") + QString::number(address) +
           link.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
}

QString chatStyleFile(const QString& name) {
    return ConfigLocation::applicationPath() + QStringLiteral("styles/") + name + QStringLiteral("_chat.qss");
}

}  // namespace

void PokeDialog::setServerNameLookup(ServerNameLookup lookup) { serverNameLookup() = std::move(lookup); }

PokeDialog* PokeDialog::getPokeDialog(uint64 serverConnectionHandlerID, QWidget* parent) {
    // An existing dialog keeps its parent; the one passed in matters just for a new dialog.
    if (PokeDialog* dialog = pokeDialogs().value(serverConnectionHandlerID)) return dialog;
    return new PokeDialog(serverConnectionHandlerID, parent);
}

PokeDialog::PokeDialog(uint64 serverConnectionHandlerID, QWidget* parent)
    : QDialog(parent), m_scHandlerID(serverConnectionHandlerID) {
    setupUi(this);
    // Closing deletes the dialog, so callers should fetch it through getPokeDialog() and not keep
    // the pointer. The next poke then starts with a new count and an empty list.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_poke.png")));
    setWindowTitle(tr("You Have Been Poked"));
    imgLabel->hide();

    connect(msgTextBrowser, &QTextBrowser::anchorClicked, this, &PokeDialog::onAnchorClicked);
    connect(msgTextBrowser, &QTextBrowser::highlighted, this, [this](const QUrl& link) { onLinkHovered(link.toString()); });
    connect(msgTextBrowser, &QWidget::customContextMenuRequested, this, &PokeDialog::onCustomContextMenuRequested);
    // The server tab opens the client's menu; it may not be one yet.
    if (parent && parent->metaObject()->indexOfSlot(
                      "onTextBrowserContextMenuRequest(uint64,QWidget*,bool,QString,QString)") >= 0)
        connect(this, SIGNAL(fireContextMenu(uint64,QWidget*,bool,QString,QString)), parent,
                SLOT(onTextBrowserContextMenuRequest(uint64,QWidget*,bool,QString,QString)));

    VMXApplication* app = VMXApplication::instance();
    if (app && app->mainWindow()) {
        // The lookup may be unset, and calling an empty std::function would throw; the server name
        // then stays empty.
        if (serverNameLookup()) m_serverName = serverNameLookup()(m_scHandlerID);
        serverLabel->setToolTip(m_serverName);
        QWidget* window = app->mainWindow()->widget();
        // The main window is known here just as a QWidget, so its signal is looked up by name; a
        // window without it is skipped and causes no connection warning.
        if (window && window->metaObject()->indexOfSignal("unMinimized()") >= 0)
            connect(window, SIGNAL(unMinimized()), this, SLOT(showNormal()));
    }
    pokeDialogs().insert(m_scHandlerID, this);

    // The chat style's name comes from the settings and becomes part of a
    // file name: only a plain name is used.
    QString style = SettingsDatabase::instance()
                        ->getValue(QStringLiteral("Application"), QStringLiteral("QtStyleSheet"), QStringLiteral("default"))
                        .toString();
    if (style.isEmpty() || !styles::acceptName(style, QStringLiteral("chat style"))) style = QStringLiteral("default");
    // A style without a chat file falls back to the default one. If that is missing too, the
    // warning below is logged and the dialog works unstyled.
    if (style != QLatin1String("default") && !QFile::exists(chatStyleFile(style))) style = QStringLiteral("default");
    QFile file(chatStyleFile(style));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("chat style ") + style + QStringLiteral("_chat.qss not found"),
                     QString());
    } else {
        // A default style sheet affects HTML inserted after it is set, so this has to happen
        // before the first addPoke().
        msgTextBrowser->document()->setDefaultStyleSheet(QString::fromUtf8(file.readAll()));
    }
}

PokeDialog::~PokeDialog() {
    // The comparison keeps this from removing an entry that belongs to another dialog.
    if (pokeDialogs().value(m_scHandlerID) == this) pokeDialogs().remove(m_scHandlerID);
}

void PokeDialog::addPoke(const QString& html, anyID clientID, const QString& pokerName) {
    // An empty text counts as a poke too, although it adds no line and stores no name.
    ++m_pokeCount;
    if (!html.isEmpty()) {
        msgTextBrowser->append(html);
        m_pokerNames.insert(clientID, pokerName);
    }
    const QMargins margins = layout()->contentsMargins();
    serverLabel->adjustSize();
    int width = static_cast<int>(msgTextBrowser->document()->size().width()) + margins.left() + margins.right();
    // Up to kGrowingPokes pokes the minimum height follows the text. After that it stays as it was
    // and the text scrolls, so the width makes room for the scroll bar instead.
    if (m_pokeCount <= kGrowingPokes) {
        setMinimumHeight(static_cast<int>(msgTextBrowser->document()->size().height()) + serverLabel->height() +
                         buttonBox->height() + 2 * layout()->spacing() + margins.top() + margins.bottom());
    } else {
        width += msgTextBrowser->verticalScrollBar()->width();
    }
    // The minimum width also covers the window title plus a fixed margin, so that a short poke
    // does not cut the title off.
    const int titleWidth = QFontMetrics(font()).horizontalAdvance(windowTitle()) + kTitleMargin;
    setMinimumWidth(qMax(width, titleWidth));
}

void PokeDialog::resizeEvent(QResizeEvent* event) {
    QFont font = serverLabel->font();
    font.setWeight(QFont::Bold);
    font.setUnderline(true);
    // The font is set before measuring because bold text is wider. Eliding starts from the full
    // m_serverName each time, so a widened dialog shows the cut part again.
    serverLabel->setFont(font);
    serverLabel->setText(QFontMetrics(font).elidedText(m_serverName, Qt::ElideRight, serverLabel->width()));
    QDialog::resizeEvent(event);
}

// QTextBrowser reports an empty URL when the pointer leaves a link, which clears the stored one.
void PokeDialog::onLinkHovered(const QString& link) { m_hoveredLink = link; }

void PokeDialog::onCustomContextMenuRequested(const QPoint&) {
    // A right click on a link takes the same path as a left click; away from links it does
    // nothing.
    if (!m_hoveredLink.isEmpty()) onAnchorClicked(QUrl(m_hoveredLink));
}

void PokeDialog::onAnchorClicked(const QUrl& link) {
    if (link.scheme() != QLatin1String("client")) {
        // A poke's text comes from another client: the opener decides.
        LinkOpener::open(link);
        return;
    }
    const QString text = clientLinkText(link);
    const quint64 clientID = idFromLink(text);
    if (clientID == 0) return;
    // A client whose name was not stored by addPoke() gets an empty name here.
    emit fireContextMenu(clientID, this, true, m_pokerNames.value(static_cast<anyID>(clientID)), uidFromClientLink(text));
}
