#pragma once
// The popup from which the user picks an emoticon for the chat input: a
// grid of emoticon buttons. The two lists are index-aligned (image file,
// code).

#include <QStringList>
#include <QWidget>

class EmoticonsDisplay : public QWidget {
    Q_OBJECT

public:
    EmoticonsDisplay(const QStringList& fileNames, const QStringList& codes, QWidget* parent);

signals:
    void emoticonClicked(const QString& code);
};
