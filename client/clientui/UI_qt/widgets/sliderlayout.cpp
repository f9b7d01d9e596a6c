/*
 * Builds the shared slider composite for an owner widget and hands back raw pointers to its parts.
 * build() nests a label row in a column with the slider and puts that column beside the value
 * label; setLabels() later fills and reveals the scale labels. The owner is the Qt parent of each
 * part and deletes them, so a Parts copy is valid only as long as the owner lives.
 */
#include "widgets/sliderlayout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSlider>

namespace {
// Point size of the left and right scale labels.
constexpr int kScaleFontPointSize = 7;
}

// Call it once for an owner that has no layout yet: Qt refuses a second top-level layout on the
// same widget.
sliderlayout::Parts sliderlayout::build(QWidget* owner) {
    Parts parts;
    parts.leftLabel = new QLabel(owner);
    parts.centreLabel = new QLabel(owner);
    parts.rightLabel = new QLabel(owner);
    // The font is copied from a label, so family and style stay the widget's own and only the size
    // changes. The centre label is left at its normal size.
    QFont small = parts.leftLabel->font();
    small.setPointSize(kScaleFontPointSize);
    parts.leftLabel->setFont(small);
    parts.rightLabel->setFont(small);
    parts.rightLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    parts.centreLabel->setAlignment(Qt::AlignCenter);

    // The row and the column start without a parent; addLayout() passes their ownership to the
    // enclosing layout. Each sets zero margins itself, as the style's default margins would
    // otherwise indent the composite.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(parts.leftLabel);
    row->addWidget(parts.centreLabel);
    row->addWidget(parts.rightLabel);

    parts.slider = new QSlider(Qt::Horizontal, owner);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(parts.slider);

    // Hidden widgets take no room in a layout, so a slider whose labels are never set gets no
    // empty row above it.
    parts.leftLabel->hide();
    parts.centreLabel->hide();
    parts.rightLabel->hide();

    parts.valueLabel = new QLabel(QStringLiteral("0"), owner);
    parts.valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Constructing the layout with the owner installs it there. The column is added before the
    // value label, which puts the value at the right in a left-to-right interface.
    auto* outer = new QHBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(column);
    outer->addWidget(parts.valueLabel);
    return parts;
}

// All three labels become visible together, even those given an empty text, and nothing here hides
// them again.
void sliderlayout::setLabels(const Parts& parts, const QString& left, const QString& right, const QString& centre) {
    parts.leftLabel->setText(left);
    parts.rightLabel->setText(right);
    parts.centreLabel->setText(centre);
    parts.leftLabel->show();
    parts.rightLabel->show();
    parts.centreLabel->show();
}
