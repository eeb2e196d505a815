#include "ui/internal_row.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ui {

QWidget* buildInternalRow(QWidget* client, const InternalControls& controls)
{
    auto* row = new QWidget(client);
    row->setObjectName(QStringLiteral("internalRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 3, 0, 3);
    layout->setSpacing(4);
    for (QPushButton* button : {controls.command14, controls.command12, controls.command3}) {
        button->setMinimumHeight(30);
        layout->addWidget(button, 1);
    }

    // The seconds box is a multi-line box kept to one line: the width of a few digits, the
    // height of a button, and no scroll bars to crowd it.
    QPlainTextEdit* text2 = controls.text2;
    text2->setTabChangesFocus(true);
    text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text2->setFixedSize(QFontMetrics(text2->font()).horizontalAdvance(QStringLiteral("00000")) + 16, 30);
    auto* unit = new QLabel(QCoreApplication::translate("ui::Form1", "秒"), row);
    unit->setObjectName(QStringLiteral("internalSecondsUnit"));
    unit->setBuddy(text2);
    layout->addWidget(text2);
    layout->addWidget(unit);

    for (QWidget* w : {static_cast<QWidget*>(controls.command14), static_cast<QWidget*>(controls.command12),
                       static_cast<QWidget*>(controls.command3), static_cast<QWidget*>(text2)}) {
        w->setEnabled(true);
        w->show();
    }
    return row;
}

} // namespace ui
