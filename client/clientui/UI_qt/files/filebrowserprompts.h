#pragma once
// The questions, dialogs and sounds of the file browser and its helpers.
// The default shows the real dialogs (text and question boxes through the
// widget kit's prompts); tests install a double that answers from a table
// and counts the beeps.

#include <QLineEdit>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

class FileBrowserPrompts {
public:
    virtual ~FileBrowserPrompts() = default;

    virtual QString getText(QWidget* parent, const QString& title, const QString& label, const QString& initial,
                            bool* ok) const;
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text) const;
    virtual void information(QWidget* parent, const QString& title, const QString& text) const;
    // The download folder could not be opened: true when the user chose to
    // change it.
    virtual bool askChangeFolder(QWidget* parent, const QString& folder) const;
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& start) const;
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& start) const;
    virtual bool openUrl(const QUrl& url) const;
    virtual void beep() const;

    // A clash of a moved file with a file of the same name in the target
    // folder, asked with the existing-file question in its form with
    // Rename (the existing file first, the moved one after it).
    enum class Clash { Overwrite, Skip, Rename, SkipAll };
    struct ClashFacts {
        QString fileName;
        quint64 existingSize = 0;
        quint64 existingTime = 0;
        quint64 newSize = 0;
        quint64 newTime = 0;
        bool offerApplyToAll = false;
    };
    // The answer; applyToAll tells whether the box was ticked.
    virtual Clash askClash(QWidget* parent, const ClashFacts& facts, bool* applyToAll) const;

    static const FileBrowserPrompts& current();
    // Null puts the default back; the caller keeps ownership.
    static void setCurrent(const FileBrowserPrompts* prompts);
};
