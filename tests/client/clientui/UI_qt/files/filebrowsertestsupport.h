#pragma once
// Doubles of the file browser's seams: prompts answered from queues with
// beeps counted, and a transfer manager that records the records it is
// handed and says which transfers run; and what the tests of a browser
// window do with it: its rows by name, a selection, the end of a listing
// and drops of real drag events.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "files/filebrowser.h"
#include "files/filebrowserprompts.h"
#include "files/filebrowserproxymodel.h"
#include "files/filebrowsersupport.h"
#include "files/filetransferseams.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"

class PromptAnswers : public FileBrowserPrompts {
public:
    struct Text {
        bool ok = true;
        QString text;
    };
    struct ClashAnswer {
        Clash choice = Clash::Skip;
        bool applyToAll = false;
    };
    mutable QQueue<Text> texts;
    mutable QQueue<QMessageBox::StandardButton> questions;
    mutable QQueue<ClashAnswer> clashes;
    mutable QQueue<QString> folders;
    mutable QQueue<QStringList> files;
    mutable QStringList asked;  // titles, in order
    mutable QList<ClashFacts> clashFacts;
    mutable QList<QUrl> opened;
    mutable int beeps = 0;
    bool openSucceeds = true;
    bool changeFolder = false;

    QString getText(QWidget*, const QString& title, const QString&, const QString& initial, bool* ok) const override {
        asked << title;
        if (texts.isEmpty()) {
            *ok = false;
            return initial;
        }
        const Text t = texts.dequeue();
        *ok = t.ok;
        return t.text;
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString&) const override {
        asked << title;
        return questions.isEmpty() ? QMessageBox::No : questions.dequeue();
    }
    void information(QWidget*, const QString& title, const QString&) const override { asked << title; }
    bool askChangeFolder(QWidget*, const QString&) const override {
        asked << QStringLiteral("change folder");
        return changeFolder;
    }
    QString getExistingDirectory(QWidget*, const QString& caption, const QString&) const override {
        asked << caption;
        return folders.isEmpty() ? QString() : folders.dequeue();
    }
    QStringList getOpenFileNames(QWidget*, const QString& caption, const QString&) const override {
        asked << caption;
        return files.isEmpty() ? QStringList() : files.dequeue();
    }
    bool openUrl(const QUrl& url) const override {
        opened << url;
        return openSucceeds;
    }
    void beep() const override { ++beeps; }
    // Runs while the clash question is open (the server may change meanwhile).
    std::function<void(const ClashFacts&)> whileAsked;
    // The real question instead of the queue (answered by the dialog's
    // runner).
    bool realClashQuestion = false;
    Clash askClash(QWidget* parent, const ClashFacts& facts, bool* applyToAll) const override {
        clashFacts << facts;
        if (whileAsked) whileAsked(facts);
        asked << QStringLiteral("clash");
        if (realClashQuestion) return FileBrowserPrompts::askClash(parent, facts, applyToAll);
        const ClashAnswer a = clashes.isEmpty() ? ClashAnswer{Clash::SkipAll, false} : clashes.dequeue();
        *applyToAll = a.applyToAll;
        return a.choice;
    }
};

// Installed for the lifetime of the object.
struct ScopedPrompts {
    PromptAnswers answers;
    ScopedPrompts() { FileBrowserPrompts::setCurrent(&answers); }
    ~ScopedPrompts() {
        if (&FileBrowserPrompts::current() == &answers) FileBrowserPrompts::setCurrent(nullptr);
    }
};

class RecordingTransfers : public TransferManagerSeam {
public:
    struct Batch {
        uint64 scHandlerID = 0;
        uint64 channelID = 0;
        QList<TransferItem> records;
    };
    QList<Batch> batches;
    QSet<QString> active;  // "path|folder"
    uint64 recursiveChannel = 0;
    QStringList recursiveFolders;
    QString recursiveLocal;
    QObject batchObject;

    bool isTransferActive(uint64, uint64, const QString& path, const QString& folder, bool) const override {
        return active.contains(path + QLatin1Char('|') + folder);
    }
    QObject* addTransferThread(uint64 sc, uint64 cid, QList<TransferItem*>& records, const QString&) override {
        if (records.isEmpty()) return nullptr;
        Batch b{sc, cid, {}};
        for (TransferItem* r : records) b.records << *r;
        qDeleteAll(records);
        records.clear();
        batches << b;
        return &batchObject;
    }
    uint64 getRecursiveDownloadChannel(uint64) const override { return recursiveChannel; }
    void startRecursiveDownload(uint64, uint64, const QStringList& folders, const QString& local, const QString&,
                                QObject*) override {
        recursiveFolders = folders;
        recursiveLocal = local;
    }
};

// A configuration folder (and settings file) of its own.
struct TempSettings {
    QTemporaryDir dir;
    TempSettings() {
        ConfigLocation::Inputs in;
        const QString path = dir.path() + QLatin1Char('/');
        in.environmentValue = [path] { return path; };
        ConfigLocation::setInputsForTesting(in);
    }
    ~TempSettings() { SettingsDatabase::destroy(); }
};

namespace fbtest {

// The names of column 0, in the model's row order.
inline QStringList shownNames(QAbstractItemModel* model) {
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
    return names;
}

// The shown row of that name; invalid when none.
inline QModelIndex proxyIndexOf(FileBrowser* b, const QString& name) {
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r)
        if (b->proxyModel()->index(r, 0).data().toString() == name) return b->proxyModel()->index(r, 0);
    return {};
}

// Exactly the rows of those names selected (both views share the selection).
inline void select(FileBrowser* b, const QStringList& names) {
    QItemSelectionModel* s = b->fileListView->selectionModel();
    s->clearSelection();
    for (int r = 0; r < b->proxyModel()->rowCount(); ++r) {
        const QModelIndex index = b->proxyModel()->index(r, 0);
        if (names.contains(index.data().toString())) s->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// What a channel menu's "Open File Browser" does in a server view `view`;
// the window once the server's listing has come and it shows rows, else
// null. (A template so that the offscreen tests need no server view.)
template <class View>
FileBrowser* openBrowserOf(View* view, uint64 channelID, int timeoutMs) {
    auto* channel = view->treeModel()->getChannelItem(channelID);
    if (channel == nullptr) return nullptr;
    view->onFileBrowserRequest(channel);
    QPointer<FileBrowser> b;
    if (!QTest::qWaitFor([&] { return (b = qobject_cast<FileBrowser*>(view->browserOf(channelID))) != nullptr; },
                         timeoutMs))
        return nullptr;
    if (!QTest::qWaitFor([&] { return b && !b->isRefreshing() && b->model()->rowCount() > 0; }, timeoutMs))
        return nullptr;
    return b;
}

// The window shows that folder and its listing has ended.
inline bool listed(FileBrowser* b, const QString& path, int timeoutMs) {
    return QTest::qWaitFor([&] { return b->currentPath() == path && !b->isRefreshing(); }, timeoutMs);
}

// A drag as the window system delivers it: it enters the widget at `pos`,
// moves there and is dropped; true when the widget took the drop. The
// data stays the caller's.
inline bool dropOn(QWidget* target, const QPoint& pos, QMimeData* data, Qt::DropActions actions) {
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(pos), actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

}  // namespace fbtest
