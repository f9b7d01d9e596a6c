/*
 * Holds a text editor on loan in a separate window and shows its unsaved text in the info frame of
 * the server view. A registry keyed by connection and channel lets a second request find the
 * window already open: the constructor enters the window, the destructor takes it out. Clicks in
 * the button box and signals from the view meet in handleRole(), which ends the running preview
 * before anything else. Closing ends the preview too, then emits putBack() as the cue to fetch the
 * editor. lendEditor() has to come before takeEditor().
 */
#include "admin/channeldescriptionedittearoffwidget.h"

#include <QCloseEvent>
#include <QHash>
#include <QPair>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "admin/adminhost.h"
#include "admin/adminlog.h"
#include "admin/channeledithelpers.h"
#include "foundation/iconmanager.h"
#include "serverview/seams/svservertabs.h"
#include "serverview/serverview.h"
#include "treeitem.h"
#include "treemodel.h"
#include "widgets/windowcloseshortcut.h"

namespace {

using WindowKey = QPair<uint64, uint64>;

// Holds plain pointers that own nothing and do not clear themselves, so each window must take its
// own entry out before it dies.
QHash<WindowKey, ChannelDescriptionEditTearOffWidget*>& registry()
{
    static QHash<WindowKey, ChannelDescriptionEditTearOffWidget*> windows;
    return windows;
}

}  // namespace

ChannelDescriptionEditTearOffWidget::ChannelDescriptionEditTearOffWidget(ServerView* view, uint64 channelID,
                                                                         QWidget* parent)
    : ImprovedWidget(parent), m_serverView(view), m_channelID(channelID)
{
    // 1.
    setupUi(this);
    setObjectName(QStringLiteral("ChannelDescriptionEditTearOffWidget"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_change_nickname.png")));
    // 2.
    m_scHandlerID = view != nullptr ? view->getServerConnectionHandlerID() : 0;
    // insert() replaces the pointer under an equal key. Windows made without a view are all filed
    // under connection 0.
    registry().insert(WindowKey(m_scHandlerID, m_channelID), this);
    // 3. What the preview shows is kept by type and id, never as a pointer
    // the server may invalidate.
    TreeItem* selected = view != nullptr ? view->getSelectedTreeItem() : nullptr;
    // The preview is tied to the item selected at this moment, which need not be the channel being
    // edited. With no selection the type stays -1 and previewItem() returns null.
    if (selected != nullptr) {
        m_previewItemType = selected->getType();
        m_previewItemID = selected->getID();
    } else {
        adminlog::assertion(QStringLiteral("m_previewTreeItem"));
    }
    // While this pointer is null, also after the frame is destroyed, onPreview() and endPreview()
    // return at once.
    m_infoFrame = view != nullptr ? view->infoFrame() : nullptr;
    if (m_infoFrame.isNull()) adminlog::assertion(QStringLiteral("m_infoFrame"));
    // 4.
    QPushButton* preview = buttonBox->addButton(tr("&Preview"), QDialogButtonBox::ActionRole);
    // addButton() has already linked the button to the box, so on a click handleRole() and its
    // endPreview() run before onPreview() starts the new preview.
    connect(preview, &QPushButton::clicked, this, &ChannelDescriptionEditTearOffWidget::onPreview);
    if (view != nullptr) {
        connect(view, &ServerView::backToDescriptionEdit, this, &ChannelDescriptionEditTearOffWidget::onBack);
        connect(view, &ServerView::previewWidgetButtonClicked, this,
                [this](QDialogButtonBox::ButtonRole role) { handleRole(role, true); });
    }
    connect(buttonBox, &QDialogButtonBox::clicked, this,
            qOverload<QAbstractButton*>(&ChannelDescriptionEditTearOffWidget::onClicked));
    // 5.
    boldButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_bold.png")));
    italicButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_italic.png")));
    underlineButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_underline.png")));
    colorButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_foreground.png")));
    restoreGeometry();
    new WindowCloseShortcut(this);
}

ChannelDescriptionEditTearOffWidget::~ChannelDescriptionEditTearOffWidget()
{
    const WindowKey key(m_scHandlerID, m_channelID);
    // A newer window may have taken over the key; its entry must stay.
    if (registry().value(key) == this) registry().remove(key);
    // Cut before endPreview() calls into the view's objects, so no signal from there reaches a
    // half-destroyed window.
    if (m_serverView) disconnect(m_serverView, nullptr, this, nullptr);
    endPreview();
}

ChannelDescriptionEditTearOffWidget* ChannelDescriptionEditTearOffWidget::findTearOffWidget(uint64 scHandlerID,
                                                                                            uint64 channelID)
{
    return registry().value(WindowKey(scHandlerID, channelID), nullptr);
}

ChannelDescriptionEditTearOffWidget* ChannelDescriptionEditTearOffWidget::getTearOffWidget(ServerView* view,
                                                                                           uint64 channelID,
                                                                                           QWidget* parent)
{
    const uint64 handler = view != nullptr ? view->getServerConnectionHandlerID() : 0;
    // An open window is returned as it is; the parent argument then has no effect.
    if (auto* open = findTearOffWidget(handler, channelID)) return open;
    return new ChannelDescriptionEditTearOffWidget(view, channelID, parent);
}

void ChannelDescriptionEditTearOffWidget::lendEditor(ChannelDescTextEdit* edit, const QString& savedText)
{
    // Made on the first loan only; later loans reuse the layout.
    if (descEditWidget->layout() == nullptr) {
        auto* layout = new QVBoxLayout(descEditWidget);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    m_textEdit = edit;
    m_savedText = savedText;
}

void ChannelDescriptionEditTearOffWidget::takeEditor(ChannelDescTextEdit* edit)
{
    if (edit == nullptr) return;
    m_textEdit = edit;
    // addWidget() makes the editor a child of this window, which would delete it along with itself
    // unless it is moved out first.
    descEditWidget->layout()->addWidget(edit);
    edit->show();
}

void ChannelDescriptionEditTearOffWidget::insertTag(const QString& tag, const QString& value)
{
    if (m_textEdit == nullptr) return;
    const QString open = QStringLiteral("[") + tag + (value.isEmpty() ? QString() : QStringLiteral("=") + value) +
                         QStringLiteral("]");
    const QString close = QStringLiteral("[/") + tag + QStringLiteral("]");
    QTextCursor cursor = m_textEdit->textCursor();
    // Replaces the selection: "hi" with COLOR and #ff0000 becomes [COLOR=#ff0000]hi[/COLOR], and
    // the cursor then steps back 8 characters, the length of [/COLOR]. With nothing selected it
    // ends up between the two tags.
    cursor.insertText(open + cursor.selectedText() + close);
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, static_cast<int>(close.size()));
    // textCursor() handed out a copy, so the move shows only once it is set back.
    m_textEdit->setTextCursor(cursor);
}

void ChannelDescriptionEditTearOffWidget::on_boldButton_clicked()
{
    insertTag(QStringLiteral("B"), QString());
    if (m_textEdit != nullptr) m_textEdit->setFocus();
}

void ChannelDescriptionEditTearOffWidget::on_italicButton_clicked()
{
    insertTag(QStringLiteral("I"), QString());
    if (m_textEdit != nullptr) m_textEdit->setFocus();
}

void ChannelDescriptionEditTearOffWidget::on_underlineButton_clicked()
{
    insertTag(QStringLiteral("U"), QString());
    if (m_textEdit != nullptr) m_textEdit->setFocus();
}

void ChannelDescriptionEditTearOffWidget::on_colorButton_clicked()
{
    if (m_textEdit == nullptr) return;
    // Events may run while the colour is being chosen, so the window can be deleted or the loan
    // ended before the call returns; both are tested again before use. An invalid colour means no
    // choice was made.
    QPointer<ChannelDescriptionEditTearOffWidget> self(this);
    const QColor color = AdminHost::current().chooseColor(m_textEdit->textColor(), this);
    if (self.isNull() || m_textEdit == nullptr || !color.isValid()) return;
    insertTag(QStringLiteral("COLOR"), color.name());
    m_textEdit->setFocus();
}

TreeItem* ChannelDescriptionEditTearOffWidget::previewItem() const
{
    if (!m_serverView || m_serverView->treeModel() == nullptr) return nullptr;
    switch (m_previewItemType) {
    case Server: {
        // The id is compared as well, so a different server item is not taken for the remembered
        // one.
        TreeItem* server = m_serverView->getServerItem();
        return server != nullptr && server->getID() == m_previewItemID ? server : nullptr;
    }
    case Channel:
        return m_serverView->treeModel()->getChannelItem(m_previewItemID);
    case Client:
        return m_serverView->treeModel()->getClientItem(static_cast<anyID>(m_previewItemID));
    default:
        return nullptr;
    }
}

void ChannelDescriptionEditTearOffWidget::onPreview()
{
    if (!m_infoFrame) return;
    if (m_infoFrame->isInPreview()) {
        adminlog::warning(QStringLiteral("Preview blocked - infoframe already in preview"));
        return;
    }
    TreeItem* item = previewItem();
    if (item == nullptr) {
        adminlog::warning(QStringLiteral("Preview blocked - item gone"));
        return;
    }
    // The editor's current text is passed, saved or not.
    m_infoFrame->setChannelDescriptionPreview(item, m_textEdit != nullptr ? m_textEdit->toPlainText() : QString());
    refreshInfoFrame();
}

void ChannelDescriptionEditTearOffWidget::onBack() { refreshInfoFrame(); }

void ChannelDescriptionEditTearOffWidget::onClicked(QAbstractButton* button)
{
    handleRole(buttonBox->buttonRole(button), false);
}

void ChannelDescriptionEditTearOffWidget::onClicked(QDialogButtonBox::ButtonRole role)
{
    // Without the first test, a null sender() would equal a null view pointer and count as coming
    // from the view.
    handleRole(role, m_serverView && sender() == m_serverView.data());
}

void ChannelDescriptionEditTearOffWidget::handleRole(QDialogButtonBox::ButtonRole role, bool fromView)
{
    endPreview();
    // For a signal from the view the role is ignored: whichever button it was, this window comes
    // back to the front.
    if (fromView) {
        refreshInfoFrame();
        show();
        activateWindow();
        return;
    }
    switch (role) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::ApplyRole:
        refreshInfoFrame();
        close();
        break;
    case QDialogButtonBox::RejectRole:
        // Must precede close(), whose putBack() may end the loan. This is the only place that
        // restores the saved text, so closing by the window frame keeps the edits.
        if (m_textEdit != nullptr) m_textEdit->setPlainText(m_savedText);
        refreshInfoFrame();
        close();
        break;
    // Preview's ActionRole lands here, and the window stays open.
    default:
        break;
    }
}

void ChannelDescriptionEditTearOffWidget::endPreview()
{
    if (!m_infoFrame || !m_serverView) return;
    // An empty text with the item selected now, not the remembered one, puts the frame back, as
    // the selection may have changed meanwhile.
    m_infoFrame->setChannelDescriptionPreview(m_serverView->getSelectedTreeItem(), QString());
}

void ChannelDescriptionEditTearOffWidget::refreshInfoFrame()
{
    if (m_serverView) m_serverView->refreshInfoFrame();
}

void ChannelDescriptionEditTearOffWidget::closeEvent(QCloseEvent* event)
{
    // Repeated here because a close from the window frame does not pass through handleRole().
    endPreview();
    refreshInfoFrame();
    emit putBack();
    QWidget::closeEvent(event);
}
