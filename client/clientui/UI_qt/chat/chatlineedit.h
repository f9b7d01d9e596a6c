#pragma once
// The chat input under the chat tabs. It grows with its text up to ten
// lines, shows a help text while empty and unfocused on a connected server,
// sends on Return, walks the history with Up and Down, keeps a message
// within 1024 bytes after command-text escaping with a live counter, formats
// text from the format bar and takes dropped server files and clients as
// chat links. It sends nothing itself: the main window reads it on
// returnPressed().

#include <QList>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>
#include <QTextEdit>

#include <vmxclient/vmxclient_types.h>

#include "chatdragdropper.h"

class QAbstractButton;
class QColor;
class QMenu;

class ChatLineEdit : public QTextEdit, private ChatDragDropper {
    Q_OBJECT

public:
    explicit ChatLineEdit(QWidget* parent);

    // Bold, italic, underline, colour, in that order.
    void setFormatButtons(const QList<QAbstractButton*>& buttons);
    void setCursorPosition(int position);
    void resetCharFormat();

    bool isHelpTextShown() const { return m_helpTextShown; }
    const QString& helpText() const { return m_helpText; }
    bool isMultiLine() const { return m_multiLine; }
    bool lengthLimitReached() const { return m_lengthLimitReached; }
    int maxLength() const { return m_maxLength; }
    int computeHeight() const;

    // The menu contextMenuEvent shows (the caller deletes it).
    QMenu* buildContextMenu();

signals:
    void returnPressed();
    void escapePressed();
    void cursorPressed(int direction);
    void cursorPosChanged(int position);

public slots:
    void onBold(bool on);
    void onItalic(bool on);
    void onUnderline(bool on);
    void onForegroundColor();
    void onServerStatusChanged(uint64 scHandlerID, int status);
    void clear();
    void setHtml(const QString& text);
    void insertPlainText(const QString& text);
    void updateSize();
    void onCurrentCharFormatChanged(const QTextCharFormat& format);
    void onCursorPositionChanged();
    void onPasteAndSendClipboardText();
    void onMenuAboutToHide();
    void onContentsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool setHelpTextShown(bool show);
    void setPlainTextQuietly(const QString& text);
    void updateLengthCounter(int length);
    void mergeFormat(const QTextCharFormat& format);
    // A format from the format bar: applied now and remembered.
    void chooseFormat(const QTextCharFormat& format);
    // Neutral look for the help text; what was chosen stays remembered.
    void mergeNeutralFormat();
    // An empty input takes the chosen format again (the help text reset it).
    void restoreChosenFormat();
    void repolish();
    // The longest beginning of text within m_maxLength, never ending inside a
    // surrogate pair.
    QString cutToLimit(const QString& text) const;

    int m_minimumHeight = 0;
    bool m_multiLine = false;
    bool m_settingHtml = false;
    bool m_settingHelpText = false;
    bool m_helpTextShown = false;
    bool m_contextMenuOpen = false;
    // Guarded: the bar may go before the input.
    QList<QPointer<QAbstractButton>> m_formatButtons;
    QString m_helpText;
    int m_maxLength;
    bool m_lengthLimitReached = false;
    bool m_cutting = false;
    // What the format bar set since the text was last cleared or the format
    // reset for another tab. Every popup takes the focus and brings the help
    // text back, which resets the format; this brings the choice back.
    QTextCharFormat m_chosenFormat;
};
