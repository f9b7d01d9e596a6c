/*
 * Replaces the character-wise mouse selection of QTextEdit with one by lines. A left press stores
 * the start of the clicked line in m_anchor and selects that line; each move with the button held
 * rebuilds the selection from that anchor. Other buttons go to the base class.
 */
#include "toolwindows/logtextedit.h"

#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>

namespace {

QString& storedFamily()
{
    static QString family;
    return family;
}

}  // namespace

LogTextEdit::LogTextEdit(QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QTextEdit::NoWrap);
    // A selection keeps its colours while another window has the focus.
    QPalette p = palette();
    p.setBrush(QPalette::Inactive, QPalette::Highlight, QBrush(p.color(QPalette::Active, QPalette::Highlight)));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText,
               QBrush(p.color(QPalette::Active, QPalette::HighlightedText)));
    setPalette(p);
    setFontFamily(fixedPitchFamily());
    QFont f = font();
    f.setFamily(fixedPitchFamily());
    setFont(f);
}

QString LogTextEdit::fixedPitchFamily()
{
    QString& family = storedFamily();
    // An empty family means it has not been determined yet.
    if (family.isEmpty()) {
        QFont font;
        font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
        family = font.defaultFamily();
    }
    return family;
}

void LogTextEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        QTextEdit::mousePressEvent(event);
        return;
    }
    QTextCursor cursor = cursorForPosition(event->position().toPoint());
    cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::MoveAnchor);
    // Copied before the selection is extended, so the anchor is a plain position at the line
    // start.
    m_anchor = cursor;
    cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    // Setting a cursor at the end of a long line scrolls the view sideways, so the old scroll
    // position is put back.
    const int scroll = horizontalScrollBar()->value();
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(scroll);
    event->accept();
}

void LogTextEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    QTextCursor cursor = m_anchor;
    const QTextCursor under = cursorForPosition(event->position().toPoint());
    cursor.setPosition(under.position(), QTextCursor::KeepAnchor);
    // Dragging forward rounds to the line end: with the anchor at 10 and the pointer at 25 on a
    // line from 20 to 30, the selection is 10 to 30.
    cursor.movePosition(under.position() > m_anchor.position() ? QTextCursor::EndOfLine : QTextCursor::StartOfLine,
                        QTextCursor::KeepAnchor);
    const int scroll = horizontalScrollBar()->value();
    setTextCursor(cursor);
    horizontalScrollBar()->setValue(scroll);
    event->accept();
}
