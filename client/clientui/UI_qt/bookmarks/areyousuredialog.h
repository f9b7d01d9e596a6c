#pragma once
// A confirmation (Yes/No) or acknowledgement (OK) that the user may silence
// for good with "Do not show again"; the choice is kept in the settings
// group "Ask" under the caller's key.

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLabel;

class AreYouSureDialog : public QDialog {
    Q_OBJECT

public:
    // `format` is how the label takes the text: callers that put a server's
    // names into a plain sentence pass Qt::PlainText, so markup in a name
    // is shown as written instead of rendered (or an image read).
    AreYouSureDialog(const QString& title, const QString& text, bool showCheckBox, QWidget* parent,
                     bool okOnly = false, Qt::TextFormat format = Qt::AutoText);
    ~AreYouSureDialog() override;

    // 1 accepted, 0 rejected (also when the dialog was deleted while open).
    // Without remembering, a checked box stops asking (later calls give 1);
    // remembering, it stores the answer and later calls give that answer.
    static int ask(const QString& title, const QString& text, const QString& key, QWidget* parent,
                   bool rememberAnswer = false, bool okOnly = false, Qt::TextFormat format = Qt::AutoText);

    bool doNotShowAgain() const;
    QCheckBox* checkBox() const { return m_checkBox; }

    // Every dialog that exists now.
    static const QSet<AreYouSureDialog*>& openDialogs();

private slots:
    void onLinkActivated(const QString& link);

private:
    QCheckBox* m_checkBox = nullptr;
};
