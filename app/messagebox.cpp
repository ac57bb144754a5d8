#include "app/messagebox.h"

#include "transfer/transferui.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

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

// The buttons of a flags value, the first one the default unless MbDefaultButton2.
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

// The buttons' own Chinese texts, the words the questions name ("選擇[是]..."), whatever
// translation Qt has or lacks.
QString captionOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return QStringLiteral("確定");
    case QMessageBox::Cancel:
        return QStringLiteral("取消");
    case QMessageBox::Yes:
        return QStringLiteral("是");
    case QMessageBox::No:
        return QStringLiteral("否");
    case QMessageBox::Abort:
        return QStringLiteral("中止");
    case QMessageBox::Retry:
        return QStringLiteral("重試");
    case QMessageBox::Ignore:
        return QStringLiteral("略過");
    default:
        return QString();
    }
}

// More lines than this and the text scrolls inside the box, which otherwise grows past the
// screen and pushes its buttons out of reach.
constexpr int MaxUnscrolledLines = 15;

// Puts the box's text label into a scroll area of about MaxUnscrolledLines lines, in the place
// the label had. The text itself is unchanged (box.text() still holds all of it).
void makeTextScroll(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!label || !grid)
        return;
    auto *scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("messageScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (!grid->replaceWidget(label, scroll)) {
        delete scroll;
        return;
    }
    label->setWordWrap(false);
    label->setTextInteractionFlags(label->textInteractionFlags() | Qt::TextSelectableByMouse |
                                   Qt::TextSelectableByKeyboard);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(label);
    scroll->setWidgetResizable(false);
    label->adjustSize();
    const QFontMetrics metrics = label->fontMetrics();
    int width = label->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4;
    if (const QScreen *screen = box.screen())
        width = qMin(width, screen->availableGeometry().width() * 2 / 3);
    scroll->setMinimumSize(width, metrics.lineSpacing() * MaxUnscrolledLines + 4);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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

std::unique_ptr<QMessageBox> makeMessageBox(QWidget *parent, const QString &text, int flags,
                                            const QString &title)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setIcon(iconOf(flags));
    // Names and reasons from the databases are shown as they are, never as markup.
    box->setTextFormat(Qt::PlainText);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setText(shown);
    const QList<QMessageBox::StandardButton> buttons = buttonsOf(flags);
    for (QMessageBox::StandardButton button : buttons)
        box->addButton(button)->setText(captionOf(button));
    box->setDefaultButton((flags & MbDefaultButton2) && buttons.size() > 1 ? buttons.at(1)
                                                                           : buttons.first());
    if (shown.count(QLatin1Char('\n')) + 1 > MaxUnscrolledLines)
        makeTextScroll(*box);
    return box;
}

int QtMessageBoxes::show(QWidget *parent, const QString &text, int flags, const QString &title)
{
    const std::unique_ptr<QMessageBox> box = makeMessageBox(parent, text, flags, title);
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    if (!clicked) {
        // Closed without a button: what Esc would have pressed.
        clicked = box->escapeButton();
    }
    return clicked ? resultOf(box->standardButton(clicked)) : resultOf(buttonsOf(flags).last());
}

} // namespace exam::gui
