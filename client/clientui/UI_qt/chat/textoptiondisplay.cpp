/*
 * Builds the popup from its form, publishes the form's buttons through the public pointers and
 * hands them to the chat input, if there is one.
 */
#include "textoptiondisplay.h"

#include "chatlineedit.h"
#include "foundation/iconmanager.h"
#include "ui_textoptiondisplay.h"

TextOptionDisplay::TextOptionDisplay(ChatLineEdit* input, QWidget* parent)
    : QWidget(parent, Qt::Popup), m_ui(std::make_unique<Ui::TextOptionDisplay>()) {
    // Creates the buttons, so it must run before the pointers are copied; until then they are
    // null.
    m_ui->setupUi(this);
    toolButtonBold = m_ui->toolButtonBold;
    toolButtonItalic = m_ui->toolButtonItalic;
    toolButtonUnderLine = m_ui->toolButtonUnderLine;
    toolButtonFColor = m_ui->toolButtonFColor;
    toolButtonBold->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_bold.png")));
    toolButtonItalic->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_italic.png")));
    toolButtonUnderLine->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_underline.png")));
    toolButtonFColor->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_foreground.png")));
    if (input != nullptr)
        input->setFormatButtons({toolButtonBold, toolButtonItalic, toolButtonUnderLine, toolButtonFColor});
}

// Defined here because the unique_ptr needs the complete form type to delete it.
TextOptionDisplay::~TextOptionDisplay() = default;
