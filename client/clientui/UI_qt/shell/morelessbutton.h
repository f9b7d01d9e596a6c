#pragma once
// The toggle for the optional part of a form: a checkable button reading
// "&More" with a down arrow while the part is hidden and "&Less" with an up
// arrow while it is shown. Dialogs may remember its state under a name of
// their own ("Global" / "<name>MoreState").

#include <QPushButton>

class MoreLessButton : public QPushButton {
    Q_OBJECT

public:
    explicit MoreLessButton(QWidget* parent = nullptr);

    // Swaps the arrows, for a part that opens upwards. The button's own
    // description calls this setInverted, the dialogs that use it
    // invertArrows: both names are the one step.
    void invertArrows();
    void setInverted() { invertArrows(); }
    void setTexts(const QString& moreText, const QString& lessText);
    // Clicks the button when the stored state is "checked", so the owning
    // dialog opens its part as for a user's click.
    void restoreState(const QString& name);
    void saveState(const QString& name);

    // The icon file of the arrow shown now.
    QString arrowIconName() const { return m_arrowIconName; }

public slots:
    void onClicked(bool checked);

private:
    void showArrow();

    bool m_inverted = false;
    QString m_moreText;
    QString m_lessText;
    QString m_arrowIconName;
};
