#include "textoptiondisplay.h"

#include "chatlineedit.h"
#include "foundation/iconmanager.h"

TextOptionDisplay::TextOptionDisplay(ChatLineEdit* input, QWidget* parent) : QWidget(parent, Qt::Popup) {
    setupUi(this);
    toolButtonBold->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_bold.png")));
    toolButtonItalic->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_italic.png")));
    toolButtonUnderLine->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_underline.png")));
    toolButtonFColor->setIcon(IconManager::getIcon(QStringLiteral("16x16_textformat_foreground.png")));
    if (input != nullptr)
        input->setFormatButtons({toolButtonBold, toolButtonItalic, toolButtonUnderLine, toolButtonFColor});
}
