#pragma once
// The scrolling part of the news ticker: the news text moves right to left
// by half a pixel every 10 ms; once it has left at the left edge the banner
// stays blank for 3 s and the text comes in again from the right. A click
// opens the link under the mouse, else the link the news names in a comment
// "<!--URL=...-->", through the link opener.

#include <QBasicTimer>
#include <QString>
#include <QWidget>

class QTextDocument;

class NewsBanner : public QWidget {
public:
    // Scroll step and tick, and the blank pause between two runs.
    static constexpr int kTickMs = 10;
    static constexpr float kStepPixels = 0.5f;
    static constexpr int kPauseMs = 3000;
    // The text starts and restarts this far left of the right edge.
    static constexpr int kRightInset = 10;

    explicit NewsBanner(QWidget* parent = nullptr);

    void setText(const QString& newsText);
    // The link of the text under `point` (widget coordinates); empty when none.
    QString anchorAt(const QPoint& point) const;

    // State, for the ticker's tests.
    QString link() const { return m_link; }
    float textX() const { return m_textX; }
    bool isPaused() const { return m_paused; }
    int textWidth() const { return m_textWidth; }
    QTextDocument* document() const { return m_document; }
    // One scroll tick, as the timer gives it.
    void tick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QBasicTimer m_timer;
    QTextDocument* m_document = nullptr;
    float m_textX = 0.0f;
    int m_textWidth = 0;
    int m_textHeight = 0;
    bool m_paused = false;
    QString m_link;
};
