#pragma once
// The client log window: the buffered records of the program's own log as
// tab-aligned lines, filtered by level, include text and exclude words,
// coloured by keyword rules, with a search bar and a separator button.
// At most one exists; it deletes itself when closed.

#include "widgets/improvedwidget.h"

#include "toolwindows/clientlogrecord.h"
#include "ui_clientlogview.h"

#include <QBitArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

class QButtonGroup;
class ServerLogViewFilterDialog;
class ServerLogViewHighlightDialog;

class ClientLogView : public ImprovedWidget, public Ui::ClientLogView {
    Q_OBJECT
public:
    // The number of log levels, CRITICAL (0) to DEVELOP (5).
    static constexpr int kLevelCount = 6;

    explicit ClientLogView(QWidget* parent = nullptr);
    ~ClientLogView() override;

    // Creates the window when none is open, then brings it to the front.
    static void showClientLogView();
    static ClientLogView* instance();

    static QString levelName(quint32 level);
    static QString formatRecord(const ClientLogRecord& record);
    bool acceptRecord(const ClientLogRecord& record) const;

public slots:
    void onAppendLogMessage(uint number);
    void onDisplayClientLogMessages();
    void onLogLevelButtonClicked(int id);
    void on_searchLineEdit_textChanged(const QString& text);
    void onSearchNext();
    void onSearchPrevious();
    void on_highlightingButton_clicked();
    void on_filterButton_clicked();
    void onHighlightDialogAccepted();
    void onFilterDialogAccepted();
    void on_clientLogMarkButton_clicked();

private:
    void insertHighlighted(const QString& text, QTextCursor& cursor, QTextCharFormat format);
    void search(bool backwards);
    void readHighlightRules();
    void readExcludeWords();

    QBitArray m_levels{kLevelCount, true};
    QButtonGroup* m_levelGroup = nullptr;
    QPointer<ServerLogViewHighlightDialog> m_highlightDialog;
    QPointer<ServerLogViewFilterDialog> m_filterDialog;
    QPalette m_normalPalette;
    QPalette m_notFoundPalette;
    QList<QString> m_excludeWords;
    // Keyword -> (foreground, background), walked in ascending keyword order.
    QMap<QString, QPair<QColor, QColor>> m_highlightRules;

    static QPointer<ClientLogView> s_instance;
};
