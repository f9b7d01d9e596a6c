// The channel file browsers behind the server view's seam, and the readers
// of dragged file links behind the chat's, the rich-text views' and the
// image-link edit's seams.
#include "program/install.h"

#include <QMimeData>

#include "files/filebrowsersupport.h"
#include "files/filebrowserseam.h"
#include "files/uifiletransfer.h"
#include "foundation/seams.h"
#include "serverview/seams/serverviewseams.h"
#include "servertabs/richtextservices.h"

namespace program {

namespace {

class FileLinkRichText : public ForwardingRichTextServices {
public:
    using ForwardingRichTextServices::ForwardingRichTextServices;
    QStringList fileChatLinks(const QMimeData* data) const override {
        if (!data || !data->hasFormat(vmxFileMimeType)) return {};
        // Links are posted on the server they belong to only.
        return FileBrowserModel::mimeDataToChatLinks(data, false);
    }
    // A clicked file link downloads through the transfer manager.
    void downloadUrl(const QString& link, bool showInFileBrowser) override {
        if (UIFileTransferManager* manager = UIFileTransferManager::instance())
            manager->downloadUrl(link, showInFileBrowser);
    }
};

}  // namespace

void installFiles() {
    ServerViewSeams::current().fileBrowser = std::make_shared<FileBrowserSeam>();
    static const FileBrowserLinkSource links;
    FileLinkSource::setCurrent(&links);
    static const FileBrowserChatMime chatMime;
    foundationseams::setChatMime(&chatMime);
    RichTextServices::install(std::make_shared<FileLinkRichText>(RichTextServices::installedServices()));
}

}  // namespace program
