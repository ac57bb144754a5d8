#include "app/messagebox.h"

#include "transfer/transferui.h"

#include <QMessageBox>
#include <QPushButton>

namespace exam::gui {

namespace {

QMessageBox::Icon iconOf(int flags)
{
    switch (flags & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The buttons of a flags value, first one the default.
QList<QMessageBox::StandardButton> buttonsOf(int flags)
{
    switch (flags & 0x7) {
    case 1:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case 2:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case 3:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case 4:
        return {QMessageBox::Yes, QMessageBox::No};
    case 5:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

int resultOf(int button)
{
    switch (button) {
    case QMessageBox::Cancel:
        return IdCancel;
    case QMessageBox::Abort:
        return 3;
    case QMessageBox::Retry:
        return 4;
    case QMessageBox::Ignore:
        return 5;
    case QMessageBox::Yes:
        return IdYes;
    case QMessageBox::No:
        return IdNo;
    default:
        return IdOk;
    }
}

} // namespace

int QtMessageBoxes::show(QWidget *parent, const QString &text, int flags, const QString &title)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setIcon(iconOf(flags));
    // Names and reasons from the databases are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(flags);
    for (QMessageBox::StandardButton button : buttons)
        box.addButton(button);
    box.setDefaultButton(buttons.first());
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked) {
        // Closed without a button: what Esc would have pressed.
        clicked = box.escapeButton();
    }
    return clicked ? resultOf(box.standardButton(clicked)) : resultOf(buttons.last());
}

} // namespace exam::gui
