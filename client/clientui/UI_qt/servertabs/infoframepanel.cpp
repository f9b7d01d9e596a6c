/*
 * Fills a widget with one InfoFrame and passes the server view's calls on to it, so the view needs
 * only the SvInfoFrame interface. The frame starts without a view; findView() looks for one at the
 * end of construction and again when the panel gets a new parent, until one is attached. Finished
 * icon downloads go straight to the frame through the file transfer seam.
 */
#include "infoframepanel.h"

#include <QEvent>
#include <QVBoxLayout>

#include "infoframe.h"
#include "serverview.h"
#include "seams/serverviewseams.h"

InfoFramePanel::InfoFramePanel(uint64 scHandlerID, QWidget* parent) : SvInfoFrame(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel is the frame's parent, so Qt deletes the frame with it and the destructor has
    // nothing to do.
    m_frame = new InfoFrame(scHandlerID, nullptr, this);
    layout->addWidget(m_frame);
    // A client page shows its icons again once they have been downloaded.
    InfoFrame* frame = m_frame;
    ServerViewSeams::current().fillStandIns();
    ServerViewSeams::current().fileTransfer->onIconAvailable(
        m_frame, [frame](const QString& uid, quint32 icon, uint64 item, int type, const QString& path) {
            frame->onIconAvailable(uid, icon, item, type, path);
        });
    findView();
}

InfoFramePanel::~InfoFramePanel() = default;

// Qt sends ParentChange after the move, so parent() already gives the new parent. The event still
// goes on to the base class.
bool InfoFramePanel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) findView();
    return SvInfoFrame::event(event);
}

// The first view found is kept, and later moves do not search again. Without a ServerView above
// the panel, the frame stays unattached until the next parent change.
void InfoFramePanel::findView() {
    // The view builds the panel before it can hand itself over; it is the
    // nearest ServerView among the panel's ancestors once placed.
    if (m_frame == nullptr || m_frame->serverView() != nullptr) return;
    for (QObject* o = parent(); o != nullptr; o = o->parent()) {
        if (auto* view = qobject_cast<ServerView*>(o)) {
            m_frame->attachView(view);
            return;
        }
    }
}

// The frame counts from 0, so its server page, type 0, is reported as 1.
int InfoFramePanel::itemType() const { return m_frame->itemType() + 1; }
uint64 InfoFramePanel::itemID() const { return m_frame->itemID(); }

void InfoFramePanel::showServerInfo(uint64 scHandlerID, int refreshDelaySeconds) {
    m_frame->showServerInfo(scHandlerID, refreshDelaySeconds);
}
void InfoFramePanel::showChannelInfo(uint64 scHandlerID, TreeItem* item) { m_frame->showChannelInfo(scHandlerID, item); }
void InfoFramePanel::showClientInfo(uint64 scHandlerID, TreeItem* item) { m_frame->showClientInfo(scHandlerID, item); }
void InfoFramePanel::checkImageFileInfo(uint64 channelID, const QString& name, uint64 size, uint64 datetime) {
    m_frame->checkImageFileInfo(channelID, name, size, datetime);
}
void InfoFramePanel::onTreeItemDeleted(TreeItem* item) { m_frame->onTreeItemDeleted(item); }
// Empties the text only; itemType() and itemID() still report the last item.
void InfoFramePanel::clearDocument() { m_frame->document()->clear(); }
void InfoFramePanel::setAnimateAvatars(bool animate) { m_frame->setAnimateAvatars(animate); }
void InfoFramePanel::setAnimateImages(bool animate) { m_frame->setAnimateImages(animate); }

void InfoFramePanel::loadStyle(const QString& styleName) { m_frame->loadStyle(styleName); }

void InfoFramePanel::setChannelDescriptionPreview(TreeItem* item, const QString& description)
{
    m_frame->setChannelDescriptionPreview(item, description);
}

// While this is true, showServerInfo() records the server as current but leaves the page
// unchanged.
bool InfoFramePanel::isInPreview() const { return m_frame->previewActive(); }
