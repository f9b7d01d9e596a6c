#include "shell/newswidget.h"

#include "shell/newsbanner.h"
#include "foundation/settings/settingsdatabase.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {
const QString kGroup = QStringLiteral("News");
}

NewsWidget::NewsWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewsWidget"));

    auto* label = new QLabel(QStringLiteral("<span style=\"font-style:italic\">") + tr("News:") + QStringLiteral("</span>"),
                             this);
    label->setObjectName(QStringLiteral("NewsLeftLabel"));
    label->setIndent(0);

    m_banner = new NewsBanner(this);

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("NewsCloseButton"));
    close->setMaximumSize(16, 16);
    close->setIconSize(QSize(16, 16));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setToolTip(tr("Hide this news"));
    connect(close, &QToolButton::clicked, this, &NewsWidget::onCloseNews);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0);
    layout->addWidget(m_banner, 1);
    layout->addSpacing(8);
    layout->addWidget(close);

    auto* hide = new QAction(tr("Hide this news"), this);
    connect(hide, &QAction::triggered, this, &NewsWidget::onCloseNews);
    auto* disable = new QAction(tr("Disable news"), this);
    connect(disable, &QAction::triggered, this, &NewsWidget::onDisableNews);
    addAction(hide);
    addAction(disable);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void NewsWidget::setNews(const QString& newsText) { m_banner->setText(newsText); }

void NewsWidget::onCloseNews() {
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("NewsClosed"), true);
    emit newsWidgetClosed();
}

void NewsWidget::onDisableNews() {
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("NewsClosed"), true);
    SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("NewsDisabled"), true);
    emit newsWidgetClosed();
}
