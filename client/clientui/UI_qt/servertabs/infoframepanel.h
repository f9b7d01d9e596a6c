#pragma once
// The info frame as the server view sees it: the view asks its server tabs
// for an SvInfoFrame (SvServerTabs::makeInfoFrame) and places it beside the
// tree. The panel holds the real InfoFrame and connects it to the view once
// the view has put the panel into its layout.

#include <QPointer>

#include "seams/svservertabs.h"

class InfoFrame;

class InfoFramePanel : public SvInfoFrame {
    Q_OBJECT

public:
    InfoFramePanel(uint64 scHandlerID, QWidget* parent);
    ~InfoFramePanel() override;

    // What SvServerTabs::makeInfoFrame returns in the program.
    static SvInfoFrame* create(uint64 scHandlerID, QWidget* parent) { return new InfoFramePanel(scHandlerID, parent); }

    InfoFrame* frame() const { return m_frame; }

    // The view counts 1 server, 2 channel, 3 client.
    int itemType() const override;
    uint64 itemID() const override;
    void showServerInfo(uint64 scHandlerID, int refreshDelaySeconds) override;
    void showChannelInfo(uint64 scHandlerID, TreeItem* item) override;
    void showClientInfo(uint64 scHandlerID, TreeItem* item) override;
    void checkImageFileInfo(uint64 channelID, const QString& name, uint64 size, uint64 datetime) override;
    void onTreeItemDeleted(TreeItem* item) override;
    void clearDocument() override;
    void setAnimateAvatars(bool animate) override;
    void setAnimateImages(bool animate) override;
    void loadStyle(const QString& styleName) override;
    void setChannelDescriptionPreview(TreeItem* item, const QString& description) override;
    bool isInPreview() const override;

protected:
    bool event(QEvent* event) override;

private:
    void findView();

    InfoFrame* m_frame = nullptr;
};
