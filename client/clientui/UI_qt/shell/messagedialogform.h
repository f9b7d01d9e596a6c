#pragma once
// The form shared by the message dialog and the poke dialog: a server line,
// an icon beside a rich-text message, and a centred OK button. The message
// is a server's or another client's text, so its view loads no resource the
// text names on its own.
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "foundation/confinedtextbrowser.h"

class QDialog;

namespace Ui {

class MsgDialog {
public:
    void setupUi(QDialog* dialog);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* serverLabel = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* imgLabel = nullptr;
    QTextBrowser* msgTextBrowser = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

}  // namespace Ui
