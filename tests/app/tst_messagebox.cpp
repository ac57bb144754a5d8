// The real message boxes: buttons, icon, title and answer of each flags value. Each box is
// answered from inside its own event loop, so the test never waits for a user.
#include "app/messagebox.h"
#include "transfer/transferui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

using namespace exam;
using namespace exam::gui;

// Every test shows a real box through QtMessageBoxes and lets a zero-delay timer read and answer
// it.
class tst_MessageBox : public QObject
{
    Q_OBJECT

private:
    // What showAndAnswer reads off the live box. captions pairs with buttons by index, and
    // geometry is the frame, used for the screen-fit and centring checks. scrolls is true when any
    // QScrollArea lies inside the box, and defaultButton stays NoButton when the box has none.
    struct Seen
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QMessageBox::StandardButton> buttons;
        QStringList captions; // in the order of `buttons`
        QRect geometry;
        bool scrolls = false;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    // Shows the box and, once it is up, records it and presses `press` (or Esc when NoButton).
    static int showAndAnswer(int flags, QMessageBox::StandardButton press, Seen &seen,
                             const QString &text = QStringLiteral("第一行\r\n第二行"),
                             QWidget *parent = nullptr)
    {
        // The zero timer is queued before show and fires from the box's own modal loop, once the
        // box is the active modal widget. seen can be captured by reference because show returns
        // only after the box has been answered and closed.
        QTimer::singleShot(0, [&seen, press] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            // Buttons and captions are appended in the same pass, so index i of each list names
            // the same button.
            for (QAbstractButton *button : box->buttons()) {
                seen.buttons.append(box->standardButton(button));
                seen.captions.append(button->text());
            }
            seen.geometry = box->frameGeometry();
            seen.scrolls = box->findChild<QScrollArea *>() != nullptr;
            if (box->defaultButton())
                seen.defaultButton = box->standardButton(box->defaultButton());
            // NoButton stands for Esc. The data expects Esc to answer IdCancel on a Yes/No/Cancel
            // box and IdNo on a Yes/No box.
            if (press == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(press)->click();
        });
        QtMessageBoxes boxes;
        // The return is the Id value matching the button pressed, which flags compares with the
        // result column.
        return boxes.show(parent, text, flags, QStringLiteral("小幫手"));
    }

private slots:
    // Reading the rows: the low bits choose the buttons (0 for OK, 3 for Yes/No/Cancel, 4 for
    // Yes/No as in 52), 16, 48 and 64 add an icon, and 256 makes the second button the default. 52
    // is 48 plus 4, and 308 is 52 plus 256.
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
        // The second button as the default: the same buttons and answers.
        QTest::newRow("308 no") << 308 << int(B::Warning) << QList<int>{B::Yes, B::No}
                                << int(B::No) << int(IdNo);
        QTest::newRow("308 yes") << 308 << int(B::Warning) << QList<int>{B::Yes, B::No}
                                 << int(B::Yes) << int(IdYes);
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
        // The CR LF pair in the default text must reach the box as a single line feed.
        QCOMPARE(seen.text, QStringLiteral("第一行\n第二行"));
        QCOMPARE(int(seen.icon), icon);
        QList<int> shown;
        for (QMessageBox::StandardButton button : seen.buttons)
            shown.append(int(button));
        // Both lists are sorted, so only the set of buttons is compared, not the order the box
        // lists them in.
        std::sort(shown.begin(), shown.end());
        std::sort(buttons.begin(), buttons.end());
        QCOMPARE(shown, buttons);
        // Chinese buttons, the words the questions name ("選擇[是]..."), in any locale.
        const QHash<int, QString> chinese{{QMessageBox::Ok, QStringLiteral("確定")},
                                          {QMessageBox::Cancel, QStringLiteral("取消")},
                                          {QMessageBox::Yes, QStringLiteral("是")},
                                          {QMessageBox::No, QStringLiteral("否")}};
        // captions and buttons run in step, so each caption is looked up by its own button; the
        // captions must be these words whatever the locale.
        for (qsizetype i = 0; i < seen.buttons.size(); ++i)
            QCOMPARE(seen.captions.at(i), chinese.value(int(seen.buttons.at(i))));
        // The first button is the default, as Enter expects, unless the flags name the second.
        const int firstDefault = (flags & 7) != 0 ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        // Worked: 3 & 7 is 3 and 52 & 7 is 4, so Yes is the default. 0, 16, 48 and 64 give 0, so
        // Ok is. 308 has the 256 bit set, so No is.
        QCOMPARE(int(seen.defaultButton), (flags & 256) ? int(QMessageBox::No) : firstDefault);
    }

    // The switch to scrolling lies between 15 and 16 lines. 45 and 2700 lines check that much
    // longer texts still scroll.
    void longTextScrollsInsideTheBox_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("15 lines as they are") << 15 << false;
        QTest::newRow("16 lines scroll") << 16 << true;
        QTest::newRow("45 lines") << 45 << true;
        QTest::newRow("2700 lines") << 2700 << true;
    }

    void longTextScrollsInsideTheBox()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QStringList report; // and 請檢查! as the last line
        // The loop makes lines − 1 report lines and the closing line adds one more, so 16 gives
        // exactly 16 lines.
        for (int i = 1; i < lines; ++i)
            report.append(
                QStringLiteral("[%1王小明] 與 [%1李小華] 有相同班級座號 - 10101!").arg(i));
        const QString text = report.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n請檢查!");
        Seen seen;
        QCOMPARE(showAndAnswer(MbCritical, QMessageBox::Ok, seen, text), int(IdOk));
        QCOMPARE(seen.scrolls, scrolls);
        // Same box: title, icon, button and the whole text.
        QCOMPARE(seen.title, QStringLiteral("小幫手"));
        // A scrolling box keeps the critical icon and the single OK button.
        QCOMPARE(int(seen.icon), int(QMessageBox::Critical));
        QCOMPARE(seen.captions, QStringList{QStringLiteral("確定")});
        QString expected = text;
        // The box holds the whole text, with each CR LF turned into a line feed, even when it
        // scrolls.
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QCOMPARE(seen.text, expected);
        // The box, and so its button, fits on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Measured against the available geometry of the primary screen, so even the 2700-line box
        // must stay within it.
        QVERIFY2(seen.geometry.height() <= screen.height(),
                 qPrintable(QString::number(seen.geometry.height())));
        QVERIFY2(seen.geometry.width() <= screen.width(),
                 qPrintable(QString::number(seen.geometry.width())));
    }

    void boxOpensOverTheMiddleOfItsWindow_data()
    {
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<int>("lines");
        QTest::newRow("hidden window, short text") << false << 2;
        QTest::newRow("shown window, short text") << true << 2;
        QTest::newRow("shown window, scrolling text") << true << 40;
    }

    void boxOpensOverTheMiddleOfItsWindow()
    {
        QFETCH(bool, windowShown);
        QFETCH(int, lines);
        // A fixed size and place, so the expected middle comes from the test and not from where
        // the window manager would put the window.
        QWidget window;
        window.resize(560, 360);
        window.move(150, 120);
        if (windowShown) {
            // The hidden-window row skips this: the box must centre on the window's geometry even
            // when the window is not on screen.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("第 %1 行").arg(i + 1));
        Seen seen;
        showAndAnswer(MbOk, QMessageBox::Ok, seen, text.join(QLatin1Char('\n')), &window);
        // The frame's centre, the same measure as the box's recorded frame geometry.
        const QPoint middle = window.frameGeometry().center();
        // The two centres may differ by at most 4 pixels in Manhattan distance.
        QVERIFY2((seen.geometry.center() - middle).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("box at %1,%2, window middle %3,%4")
                                .arg(seen.geometry.center().x())
                                .arg(seen.geometry.center().y())
                                .arg(middle.x())
                                .arg(middle.y())));
    }
};

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
