#pragma once
// The question about a transfer target that exists already: resume it,
// overwrite it, skip it, skip the rest, abort the batch, or (when files are
// moved between browsers) rename it. exec() gives the answer, 0 when the
// dialog was rejected.

#include <QDateTime>
#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

namespace Ui {
class TransferResumeDialog;
}

class TransferResumeDialog : public QDialog {
    Q_OBJECT

public:
    enum Choice { NO_CHOICE = -1, ABORT = 2, RESUME = 3, OVERWRITE = 4, SKIP = 5, SKIP_ALL = 6, RENAME = 7 };

    TransferResumeDialog(const QString& fileName, quint64 sizeA, const QDateTime& dateA, quint64 sizeB,
                         const QDateTime& dateB, bool resumeOffered, bool orderSwapped, bool applyToAllShown,
                         QWidget* parent);
    // The form with Rename.
    TransferResumeDialog(const QString& fileName, quint64 sizeA, const QDateTime& dateA, quint64 sizeB,
                         const QDateTime& dateB, bool applyToAllShown, QWidget* parent);
    ~TransferResumeDialog() override;

    bool isApplyToAll() const;
    // Closed by closeAll (the main window quitting) rather than answered.
    bool closedByQuit() const { return m_closedByQuit; }
    // Closed by a quit that the user then refused: the question still
    // stands and is asked again.
    bool quitRefusedSinceClosed() const;
    QString message() const;

    // Closes every open question (the main window quits).
    static void closeAll();
    // The quit that closed the open questions was answered No.
    static void quitRefused();
    static QList<TransferResumeDialog*> openDialogs();

    // How a question is run: exec() unless tests answer it themselves.
    using Runner = std::function<int(TransferResumeDialog* dialog)>;
    static void setRunner(Runner runner);
    int run();

public slots:
    void onApplyAllStateChanged(int state);
    void on_resumeButton_clicked();
    void on_overwriteButton_clicked();
    void on_skipButton_clicked();
    void on_skipAllButton_clicked();
    void on_renameButton_clicked();

private:
    void build(const QString& fileName, quint64 sizeA, const QDateTime& dateA, quint64 sizeB, const QDateTime& dateB,
               bool resumeOffered, bool orderSwapped, bool applyToAllShown);

    std::unique_ptr<Ui::TransferResumeDialog> m_ui;
    bool m_renameOffered = false;
    bool m_closedByQuit = false;
    int m_refusalsAtClose = 0;
};
