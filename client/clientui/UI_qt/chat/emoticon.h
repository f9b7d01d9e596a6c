#pragma once
// One button of the emoticons popup: the emoticon's image, standing for its
// text code.

#include <QString>
#include <QToolButton>

class Emoticon : public QToolButton {
    Q_OBJECT

public:
    Emoticon(const QString& fileName, const QString& code, QWidget* parent);
    const QString& code() const { return m_code; }

signals:
    void emoticonClicked(const QString& code);

public slots:
    void onClicked();

private:
    QString m_code;
};
