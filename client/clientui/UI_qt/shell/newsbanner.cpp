#include "shell/newsbanner.h"

#include "foundation/inerttextdocument.h"
#include "shell/linkopener.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimerEvent>

namespace {

// The text colour of the style sheet's "QWidget#NewsBanner" rule; empty
// when the sheet has none.
QString bannerColourFromStyleSheet() {
    const QString sheet = qApp->styleSheet().simplified();
    const qsizetype rule = sheet.indexOf(QLatin1String("QWidget#NewsBanner"));
    if (rule < 0)
        return QString();
    const qsizetype open = sheet.indexOf(QLatin1Char('{'), rule);
    if (open < 0)
        return QString();
    const qsizetype close = sheet.indexOf(QLatin1Char('}'), open);
    if (close < 0)
        return QString();
    QString body = sheet.mid(open + 1, close - open - 1);
    body.remove(QLatin1Char(' '));
    for (const QString& declaration : body.split(QLatin1Char(';'))) {
        const QStringList parts = declaration.split(QLatin1Char(':'));
        if (parts.size() == 2 && parts.at(0) == QLatin1String("color"))
            return parts.at(1);
    }
    return QString();
}

}  // namespace

NewsBanner::NewsBanner(QWidget* parent) : QWidget(parent), m_document(new InertTextDocument(this)) {
    setObjectName(QStringLiteral("NewsBanner"));
    setFixedHeight(16);
    setMouseTracking(true);
}

void NewsBanner::setText(const QString& newsText) {
    m_link.clear();
    // Greedy on purpose: the comment runs from the first "<!--" to the last "-->".
    static const QRegularExpression comment(QStringLiteral("<!--(.+)-->"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = comment.match(newsText);
    if (match.hasMatch()) {
        const QString content = match.captured(1);
        const qsizetype eq = content.indexOf(QLatin1Char('='));
        if (eq >= 0 && content.left(eq) == QLatin1String("URL"))
            m_link = content.mid(eq + 1);
    }

    const QString colour = bannerColourFromStyleSheet();
    const QString shown = colour.isEmpty()
                              ? newsText
                              : QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(colour, newsText);
    m_document->setHtml(shown);
    m_document->setDocumentMargin(0);

    m_textX = float(width() - kRightInset);
    m_paused = false;
    m_textWidth = int(m_document->size().width());
    m_textHeight = int(m_document->size().height());
    setMinimumHeight(m_textHeight);
    setMaximumHeight(m_textHeight);
    m_timer.start(kTickMs, this);
}

QString NewsBanner::anchorAt(const QPoint& point) const {
    // Only the horizontal scroll is undone: the painting's vertical centring
    // is not, as clicks near the top line land where users expect.
    return m_document->documentLayout()->anchorAt(QPointF(int(point.x() - m_textX), point.y()));
}

void NewsBanner::tick() {
    if (m_paused) {
        m_paused = false;
        m_timer.start(kTickMs, this);
    }
    m_textX -= kStepPixels;
    update();
}

void NewsBanner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    tick();
}

void NewsBanner::paintEvent(QPaintEvent*) {
    if (m_paused)
        return;
    const int w = width();
    const int h = height();
    if (int(m_textX) > w)
        m_textX = float(w - kRightInset);
    QPainter painter(this);
    painter.translate(m_textX, (h - m_textHeight) * 0.5);
    m_document->drawContents(&painter);
    if (int(m_textX) + m_textWidth < -kRightInset) {
        m_textX = float(w - kRightInset);
        m_paused = true;
        m_timer.start(kPauseMs, this);
    }
    setCursor(anchorAt(mapFromGlobal(QCursor::pos())).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void NewsBanner::mousePressEvent(QMouseEvent* event) {
    const QString anchor = anchorAt(event->position().toPoint());
    if (!anchor.isEmpty())
        LinkOpener::open(anchor);
    else if (!m_link.isEmpty())
        LinkOpener::open(m_link);
    event->accept();
}
