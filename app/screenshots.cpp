/*
 * Renders the main window, one pulled-down menu, the progress display, two message boxes and the
 * login, settings and about dialogs to PNG files, from demo session values and with message boxes
 * and dialogs that answer at once. writeScreenshots runs the sequence: each widget is shown,
 * events are processed, it is grabbed and saved, then hidden before the next. The window's session
 * must be filled and its menus unlocked before the first grab. The first save that fails ends the
 * run, with its reason in `error`.
 */
#include "app/screenshots.h"

#include "app/aboutdialog.h"
#include "app/apptitle.h"
#include "app/dialogrunner.h"
#include "app/logindialog.h"
#include "app/mainwindow.h"
#include "app/messagebox.h"
#include "app/settingsdialog.h"
#include "app/windowui.h"
#include "db/session.h"
#include "transfer/texts.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>

namespace exam::gui {

namespace {

// Nothing is asked while taking pictures.
class SilentMessageBoxes : public MessageBoxes
{
public:
    // Returns without a modal loop, so any box the windows raise while being pictured passes at
    // once.
    int show(QWidget *, const QString &, int, const QString &) override { return IdOk; }
};

class NoDialogs : public DialogRunner
{
public:
    // The dialog is never executed; 0 is QDialog::Rejected.
    int run(QDialog &) override { return 0; }
};

// fillExamNames runs last so that session.examNames, which the exam menu captions and the
// assessment list of the settings dialog read, is filled.
void fillDemoSettings(Session &session)
{
    session.appPath = QDir::tempPath();
    session.dataSourceName = QStringLiteral("school");
    session.databaseName = QStringLiteral("junior");
    session.databaseUser = QStringLiteral("kvt5830");
    session.databasePassword = QStringLiteral("secret");
    session.adminPassword = QStringLiteral("5209");
    session.schoolYear = QStringLiteral("94");
    session.semester = QStringLiteral("1");
    session.examNumber = QStringLiteral("2");
    session.examName = QStringLiteral("定期評量二");
    session.fillExamNames();
}

QImage picture(QWidget &widget)
{
    // Processing events lets layout and painting happen before the grab.
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage();
}

// QImage::save picks the format from the file suffix.
bool save(const QImage &image, const QString &folder, const QString &name, QString *error)
{
    const QString file = QDir(folder).filePath(name);
    if (image.save(file))
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(file));
    return false;
}

// The window with one of its menus pulled down, drawn as the user sees it.
QImage withOpenMenu(MainWindow &window, QMenu *menu)
{
    QImage image = picture(window);
    // The bottom-left of the menu's title in the menu bar, in window coordinates, so the popup
    // opens right under it.
    const QRect item = window.menuBar()->actionGeometry(menu->menuAction());
    const QPoint at = window.menuBar()->mapTo(&window, item.bottomLeft());
    menu->popup(window.mapToGlobal(at));
    QApplication::processEvents();
    const QImage popup = menu->grab().toImage();
    // Hidden again so the popup does not hang over later pictures.
    menu->hide();
    // The canvas is in device pixels while `at` is logical: with ratio 2, at.x 40 and a popup 300
    // pixels wide it needs 380 pixels, growing wherever the popup hangs past the window.
    const qreal ratio = image.devicePixelRatio();
    QImage canvas(QSize(qMax(image.width(), int(at.x() * ratio) + popup.width()),
                        qMax(image.height(), int(at.y() * ratio) + popup.height())),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(QPoint(0, 0), image);
    painter.drawImage(at, popup);
    return canvas;
}

} // namespace

bool writeScreenshots(const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    SilentMessageBoxes messages;
    NoDialogs dialogs;

    // startUp is never called, so no database is looked for and no login is asked.
    MainWindow window(messages, dialogs, QDir::tempPath());
    fillDemoSettings(window.session());
    window.versionLabel->setText(QStringLiteral("Version:") + versionText());
    window.refreshExamMenuCaptions();
    // Unlocked as after a login, so the menus are drawn enabled.
    window.enableTopMenus();
    if (!save(picture(window), folder, QStringLiteral("mainwindow.png"), error))
        return false;
    if (!save(withOpenMenu(window, window.examDataMenu), folder,
              QStringLiteral("mainwindow-menu.png"), error))
        return false;

    WindowUi &ui = window.windowUi();
    ui.setProgressVisible(true);
    // flush applies the values before the grab; the bar is hidden again afterwards so the window
    // returns to its idle look.
    ui.setProgress(1234, 4821);
    ui.flush();
    const QImage running = picture(window);
    ui.setProgressVisible(false);
    if (!save(running, folder, QStringLiteral("mainwindow-progress.png"), error))
        return false;

    // Two boxes as a run shows them: the roster question and a long duplicate report.
    const QString term = window.session().termPrefix();
    const std::unique_ptr<QMessageBox> question =
        makeMessageBox(&window, term + texts::RosterQuestion, MbYesNoCancel, appTitle());
    if (!save(picture(*question), folder, QStringLiteral("question.png"), error))
        return false;
    question->hide();
    QString report;
    // Forty-five lines, more than MaxUnscrolledLines, so the box shows its text in a scroll area.
    // Seat 7 becomes "07" and exam number "10107".
    for (int seat = 1; seat <= 45; ++seat) {
        const QString examNo = QStringLiteral("101%1").arg(seat, 2, 10, QLatin1Char('0'));
        report += QStringLiteral("[101%1王小明] 與 [101%1李小華] 有相同班級座號 - %2!\r\n")
                      .arg(seat, 2, 10, QLatin1Char('0'))
                      .arg(examNo);
    }
    const std::unique_ptr<QMessageBox> duplicates =
        makeMessageBox(&window, report + texts::PleaseCheck, MbCritical, appTitle());
    if (!save(picture(*duplicates), folder, QStringLiteral("duplicates.png"), error))
        return false;
    duplicates->hide();

    LoginDialog login(nullptr, messages, &window);
    login.userNameEdit->setText(QStringLiteral("admin"));
    login.passwordEdit->setText(QStringLiteral("secret"));
    if (!save(picture(login), folder, QStringLiteral("login.png"), error))
        return false;
    login.hide();

    // The dialog's showEvent fills its fields from the session, so the picture carries the demo
    // settings.
    SettingsDialog settings(window.session(), messages, &window);
    if (!save(picture(settings), folder, QStringLiteral("parameters.png"), error))
        return false;
    settings.hide();

    AboutDialog about(messages, &window);
    if (!save(picture(about), folder, QStringLiteral("about.png"), error))
        return false;
    about.hide();
    window.hide();
    return true;
}

} // namespace exam::gui
