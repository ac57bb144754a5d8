// The real message boxes: buttons, icon, title and answer of each flags value. Each box is
// answered from inside its own event loop, so the test never waits for a user.
#include "app/messagebox.h"
#include "transfer/transferui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace exam;
using namespace exam::gui;

class tst_MessageBox : public QObject
{
    Q_OBJECT

private:
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QMessageBox::StandardButton> buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    // Shows the box and, once it is up, records it and presses `press` (or Esc when NoButton).
    static int showAndAnswer(int flags, QMessageBox::StandardButton press, Seen &seen)
    {
        QTimer::singleShot(0, [&seen, press] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(box->standardButton(button));
            if (box->defaultButton())
                seen.defaultButton = box->standardButton(box->defaultButton());
            if (press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(press)->click();
        });
        QtMessageBoxes boxes;
        return boxes.show(nullptr, QStringLiteral("第一行\r\n第二行"), flags,
                          QStringLiteral("小幫手"));
    }

private slots:
    void flags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QList<int>>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("result");

        using B = QMessageBox;
        QTest::newRow("0 ok") << 0 << int(B::NoIcon) << QList<int>{B::Ok} << int(B::Ok)
                              << int(IdOk);
        QTest::newRow("16 critical")
            << 16 << int(B::Critical) << QList<int>{B::Ok} << int(B::Ok) << int(IdOk);
        QTest::newRow("48 warning")
            << 48 << int(B::Warning) << QList<int>{B::Ok} << int(B::Ok) << int(IdOk);
        QTest::newRow("64 information")
            << 64 << int(B::Information) << QList<int>{B::Ok} << int(B::Ok) << int(IdOk);
        QTest::newRow("3 yes") << 3 << int(B::NoIcon) << QList<int>{B::Yes, B::No, B::Cancel}
                               << int(B::Yes) << int(IdYes);
        QTest::newRow("3 no") << 3 << int(B::NoIcon) << QList<int>{B::Yes, B::No, B::Cancel}
                              << int(B::No) << int(IdNo);
        QTest::newRow("3 cancel") << 3 << int(B::NoIcon) << QList<int>{B::Yes, B::No, B::Cancel}
                                  << int(B::Cancel) << int(IdCancel);
        QTest::newRow("3 escape") << 3 << int(B::NoIcon) << QList<int>{B::Yes, B::No, B::Cancel}
                                  << int(B::NoButton) << int(IdCancel);
        QTest::newRow("52 yes") << 52 << int(B::Warning) << QList<int>{B::Yes, B::No} << int(B::Yes)
                                << int(IdYes);
        QTest::newRow("52 no") << 52 << int(B::Warning) << QList<int>{B::Yes, B::No} << int(B::No)
                               << int(IdNo);
        QTest::newRow("52 escape")
            << 52 << int(B::Warning) << QList<int>{B::Yes, B::No} << int(B::NoButton) << int(IdNo);
    }

    void flags()
    {
        QFETCH(int, flags);
        QFETCH(int, icon);
        QFETCH(QList<int>, buttons);
        QFETCH(int, press);
        QFETCH(int, result);

        Seen seen;
        QCOMPARE(showAndAnswer(flags, QMessageBox::StandardButton(press), seen), result);
        QCOMPARE(seen.title, QStringLiteral("小幫手"));
        QCOMPARE(seen.text, QStringLiteral("第一行\n第二行"));
        QCOMPARE(int(seen.icon), icon);
        QList<int> shown;
        for (QMessageBox::StandardButton button : seen.buttons)
            shown.append(int(button));
        std::sort(shown.begin(), shown.end());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(shown, buttons);
        // The first button is the default, as Enter expects.
        QCOMPARE(int(seen.defaultButton),
                 (flags & 7) != 0 ? int(QMessageBox::Yes) : int(QMessageBox::Ok));
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
