#include "shell/morelessbutton.h"

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

QString settingKey(const QString& name) { return QStringLiteral("%1MoreState").arg(name); }

const QString kGroup = QStringLiteral("Global");

}  // namespace

MoreLessButton::MoreLessButton(QWidget* parent)
    : QPushButton(parent), m_moreText(tr("&More")), m_lessText(tr("&Less")) {
    setCheckable(true);
    setText(m_moreText);
    showArrow();
    connect(this, &QPushButton::clicked, this, &MoreLessButton::onClicked);
}

void MoreLessButton::invertArrows() {
    m_inverted = true;
    showArrow();
}

void MoreLessButton::setTexts(const QString& moreText, const QString& lessText) {
    m_moreText = moreText;
    m_lessText = lessText;
    setText(isChecked() ? m_lessText : m_moreText);
}

void MoreLessButton::restoreState(const QString& name) {
    if (SettingsDatabase::instance()->getValue(kGroup, settingKey(name), false).toBool())
        click();
}

void MoreLessButton::saveState(const QString& name) {
    SettingsDatabase::instance()->setValue(kGroup, settingKey(name), isChecked());
}

void MoreLessButton::onClicked(bool checked) {
    setText(checked ? m_lessText : m_moreText);
    showArrow();
}

void MoreLessButton::showArrow() {
    m_arrowIconName = isChecked() == m_inverted ? QStringLiteral("7x5_down_arrow.png") : QStringLiteral("7x5_up_arrow.png");
    setIcon(IconManager::getIcon(m_arrowIconName));
}
