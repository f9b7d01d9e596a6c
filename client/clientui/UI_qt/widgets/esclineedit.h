#pragma once
// Line edit with Escape/Return, hover and focus signals, and two optional
// looks: a search field with a grey "Search..." text and a find icon
// (type 1), and a closable entry with a close button (type 2).

#include <QLineEdit>
#include <QPixmap>

class QLabel;
class QToolButton;

class EscLineEdit : public QLineEdit {
    Q_OBJECT

public:
    enum Type { Plain = 0, SearchField = 1, ClosableEntry = 2 };

    explicit EscLineEdit(QWidget* parent = nullptr, int type = Plain);

    void setType(int type);
    int type() const { return m_type; }
    void setCloseButtonVisible(bool visible);

    QToolButton* button() const { return m_button; }
    QLabel* iconLabel() const { return m_iconLabel; }
    QString placeholder() const { return m_placeholder; }

signals:
    void escapePressed();
    void doSearch(const QString& text);
    void doEnter(EscLineEdit* edit);
    void doLeave(EscLineEdit* edit);
    void doClose(EscLineEdit* edit);
    void doFocusIn(EscLineEdit* edit);
    void doFocusOut(EscLineEdit* edit);

public slots:
    void onClear();
    void onUpdateCloseButton(const QString& text);
    void onTextEdited(const QString& text);
    void onClose();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createButton();
    void padForButton();
    void fitMinimumSizeToButton();
    void updateButtonGeometry();
    void setTextColour(const QColor& colour);
    void setItalic(bool italic);

    int m_type = Plain;
    QToolButton* m_button = nullptr;
    QPixmap m_pixmap;
    QLabel* m_iconLabel = nullptr;
    QString m_placeholder;
};
