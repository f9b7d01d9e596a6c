#pragma once
// Doubles of the file browser's seams: prompts answered from queues with
// beeps counted, and a transfer manager that records the records it is
// handed and says which transfers run.

#include <QList>
#include <QQueue>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "files/filebrowserprompts.h"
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
    Clash askClash(QWidget*, const ClashFacts& facts, bool* applyToAll) const override {
        clashFacts << facts;
        asked << QStringLiteral("clash");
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
    QObject* addTransferThread(uint64 sc, uint64 cid, FileInfoList& records, const QString&) override {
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
