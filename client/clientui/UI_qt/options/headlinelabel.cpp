/*
 * Draws a banner with a title over a description on the left and an icon on the right, all on a
 * painted gradient. The constructor builds the parts once and setContent only exchanges their
 * contents.
 */
#include "options/headlinelabel.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QPalette>

HeadlineLabel::HeadlineLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HeadlineLabel"));
    auto* layout = new QGridLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setColumnStretch(0, 10);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("OptionsHeadlineTitleLabel"));
    // Page names and descriptions are our own texts, never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("OptionsHeadlineDescriptionLabel"));
    m_description->setWordWrap(true);
    m_description->setTextFormat(Qt::PlainText);
    m_icon = new QLabel(this);
    layout->addWidget(m_title, 0, 0);
    layout->addWidget(m_description, 1, 0);
    // Spans both rows, so the icon stands beside title and description together.
    layout->addWidget(m_icon, 0, 1, 2, 1);

    // Coordinates are in pixels; below kGradientHeight the last colour simply continues.
    QLinearGradient gradient(0, 0, 0, kGradientHeight);
    gradient.setColorAt(0.0, QColor(80, 92, 120));
    gradient.setColorAt(0.08, QColor(133, 147, 174));
    gradient.setColorAt(0.32, QColor(88, 107, 140));
    gradient.setColorAt(1.0, QColor(111, 128, 170));
    QPalette palette = this->palette();
    const QBrush brush(gradient);
    // All three groups get the brush, so the banner keeps its look when the window loses focus or
    // is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Window, brush);
    setPalette(palette);
    // Without this a child widget does not paint its Window brush, and the gradient would not
    // appear.
    setAutoFillBackground(true);
}

void HeadlineLabel::setContent(const QString& title, const QString& description, const QIcon& icon) {
    m_title->setText(title);
    m_description->setText(description);
    m_icon->setPixmap(icon.pixmap(kIconSize, kIconSize, QIcon::Normal, QIcon::Off));
}
