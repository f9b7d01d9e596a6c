/*
 * Adds Escape, Return, hover and focus signals to a line edit and dresses it as a search field or
 * a closable entry. The constructor calls setType, which builds the child widgets and connects the
 * signals; resizeEvent places those widgets, and the focus handlers swap the grey prompt in and
 * out. The prompt is real text, so text() returns it while a search field rests without input.
 */
#include "widgets/esclineedit.h"

#include "foundation/iconmanager.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QStyle>
#include <QToolButton>

namespace {
constexpr int kIconSize = 16;
// The button sits this far inside the right edge and is this much larger
// than its icon.
constexpr int kButtonRightInset = 6;
constexpr int kButtonPadding = 4;
constexpr int kButtonTopShift = 2;
}  // namespace

EscLineEdit::EscLineEdit(QWidget* parent, int type) : QLineEdit(parent) {
    // setType stores only the two decorated types, so a plain field gets its type here.
    m_type = type;
    setType(type);
}

void EscLineEdit::setTextColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::All, QPalette::Text, colour);
    setPalette(p);
}

void EscLineEdit::setItalic(bool italic) {
    QFont f = font();
    f.setItalic(italic);
    setFont(f);
}

// Needs m_pixmap to be set already. The button starts hidden; setCloseButtonVisible shows it.
void EscLineEdit::createButton() {
    m_button = new QToolButton(this);
    m_button->setIcon(QIcon(m_pixmap));
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->hide();
}

void EscLineEdit::padForButton() {
    // A button hint 24 pixels wide and a frame of 2 give 22 pixels; of the two paddings in the
    // sheet the later one wins.
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // The text never runs under the button.
    setStyleSheet(QStringLiteral("QLineEdit { padding-right:10px; padding-right:%1px; }")
                      .arg(m_button->sizeHint().width() - frame));
}

// Taken after the field's font is set: the size hint follows the font.
void EscLineEdit::fitMinimumSizeToButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize button = m_button->sizeHint();
    const QSize hint = minimumSizeHint();
    setMinimumSize(qMax(hint.width(), button.height() + frame), qMax(hint.height(), button.height() + frame));
}

void EscLineEdit::setType(int type) {
    if (type == SearchField) {
        m_type = SearchField;
        m_placeholder = tr("Search...");
        m_pixmap = IconManager::getIcon(QStringLiteral("16x16_find.png")).pixmap(kIconSize, kIconSize);
        // Real text, not Qt's placeholder: the grey look is the field's own.
        setText(m_placeholder);
        m_iconLabel = new QLabel(this);
        m_iconLabel->setPixmap(m_pixmap);
        createButton();
        padForButton();
        setItalic(true);
        setTextColour(Qt::darkGray);
        fitMinimumSizeToButton();
        connect(this, &QLineEdit::textChanged, this, &EscLineEdit::onUpdateCloseButton);
        // textEdited fires for the user's edits, not for setText, so swapping the prompt in and
        // out starts no search.
        connect(this, &QLineEdit::textEdited, this, &EscLineEdit::onTextEdited);
        connect(this, &EscLineEdit::escapePressed, this, &EscLineEdit::onClear);
    } else if (type == ClosableEntry) {
        m_type = ClosableEntry;
        m_pixmap = style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(kIconSize, kIconSize);
        createButton();
        padForButton();
        fitMinimumSizeToButton();
        connect(m_button, &QToolButton::clicked, this, &EscLineEdit::onClose);
        connect(this, &EscLineEdit::escapePressed, this, &EscLineEdit::onClear);
    }
}

void EscLineEdit::setCloseButtonVisible(bool visible) {
    if (m_button)
        m_button->setVisible(visible);
}

bool EscLineEdit::event(QEvent* event) {
    // Most windows with such a field also close on Escape (a window-wide
    // shortcut), and a shortcut wins over the focused field's own key: the
    // field's Escape (clearing its text) never ran and the window closed
    // instead. While the field holds text and something answers its Escape,
    // it takes the key first; an empty field leaves Escape to the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !text().isEmpty() && isSignalConnected(QMetaMethod::fromSignal(&EscLineEdit::escapePressed))) {
            // Accepting the override makes Qt deliver Escape as an ordinary key press, which
            // keyPressEvent turns into escapePressed.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void EscLineEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepted, so a parent dialog does not get this Escape and close on it.
        event->accept();
        emit escapePressed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_type == ClosableEntry) {
            emit returnPressed();
            QLineEdit::keyPressEvent(event);
        } else {
            // The base class is bypassed and the key goes no further, so Return here does not
            // press a parent dialog's default button.
            event->accept();
            emit returnPressed();
        }
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void EscLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    emit doFocusIn(this);
    if (m_type == SearchField) {
        if (text() == m_placeholder)
            setText(QString());
        setItalic(false);
    }
}

void EscLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit doFocusOut(this);
    if (m_type == SearchField) {
        if (text().isEmpty()) {
            // The text has to be set first: its textChanged runs onUpdateCloseButton, which
            // blackens the text and hides the icon, and the lines below undo both.
            setText(m_placeholder);
            setTextColour(Qt::darkGray);
            setItalic(true);
            if (m_iconLabel)
                m_iconLabel->show();
        } else {
            setItalic(false);
            setTextColour(Qt::black);
            if (m_iconLabel)
                m_iconLabel->hide();
        }
    }
}

void EscLineEdit::enterEvent(QEnterEvent* event) {
    QLineEdit::enterEvent(event);
    emit doEnter(this);
}

void EscLineEdit::leaveEvent(QEvent* event) {
    QLineEdit::leaveEvent(event);
    emit doLeave(this);
}

// The child widgets sit in no layout, so a resize has to place them again.
void EscLineEdit::resizeEvent(QResizeEvent* event) {
    if (m_type == SearchField || m_type == ClosableEntry)
        updateButtonGeometry();
    else
        QLineEdit::resizeEvent(event);
}

// Button and icon share one rectangle. With contents 200 by 24 at the origin and a 16 pixel
// pixmap, right() is 199, so x is 199 - 16 - 6 = 177, y is 8 / 2 - 2 = 2 and the size is 20 by 20.
void EscLineEdit::updateButtonGeometry() {
    const QRect r = contentsRect();
    const QSize size = m_pixmap.isNull() ? QSize(kIconSize, kIconSize) : m_pixmap.size();
    const QRect place(r.right() - size.width() - kButtonRightInset, (r.height() - size.height()) / 2 - kButtonTopShift,
                      size.width() + kButtonPadding, size.height() + kButtonPadding);
    if (m_button)
        m_button->setGeometry(place);
    if (m_iconLabel)
        m_iconLabel->setGeometry(place);
}

void EscLineEdit::onClear() {
    // clear() emits no textEdited, so the empty search is reported by hand. Focus is dropped last:
    // focusOutEvent then finds a search field empty and puts the prompt back.
    clear();
    emit doSearch(QString());
    clearFocus();
}

// Steers the find icon, not the button: the icon shows while the field is empty, and the prompt
// counts as text here.
void EscLineEdit::onUpdateCloseButton(const QString& text) {
    if (m_iconLabel)
        m_iconLabel->setVisible(text.isEmpty());
    setTextColour(Qt::black);
}

void EscLineEdit::onTextEdited(const QString& text) { emit doSearch(text); }

void EscLineEdit::onClose() { emit doClose(this); }
