#include "emoticonsdisplay.h"

#include <QGridLayout>

#include "chatlimits.h"
#include "emoticon.h"

EmoticonsDisplay::EmoticonsDisplay(const QStringList& fileNames, const QStringList& codes, QWidget* parent)
    : QWidget(parent) {
    setWindowFlags(Qt::Popup);
    auto* grid = new QGridLayout;
    for (int row = 0; row < chatlimits::kEmoticonGridRows; ++row) {
        for (int column = 0; column < chatlimits::kEmoticonGridColumns; ++column) {
            const int index = row * chatlimits::kEmoticonGridColumns + column;
            // A file without its code is a caller error; such entries get
            // no button rather than a button standing for nothing.
            if (index >= fileNames.size() || index >= codes.size()) continue;
            auto* button = new Emoticon(fileNames.at(index), codes.at(index), nullptr);
            grid->addWidget(button, row, column);
            connect(button, &Emoticon::emoticonClicked, this, &EmoticonsDisplay::emoticonClicked);
        }
    }
    setLayout(grid);
}
