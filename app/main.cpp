// The exam assistant: moves data between the school database and the marking database.
#include "app/dialogrunner.h"
#include "app/mainwindow.h"
#include "app/messagebox.h"
#include "app/screenshots.h"
#include "app/windowhelpers.h"
#include "buildversion.h" // generated at every build
#include "db/sqlitedirect.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

int main(int argc, char *argv[])
{
    exam::configureSqliteLibrary();
    QApplication::setApplicationName(QStringLiteral("exam-assistant"));
    QApplication::setApplicationVersion(QStringLiteral(EXAM_BUILD_VERSION));

    // Development aids: another program folder (a demo folder), and pictures of the windows.
    // Help and version are options of our own, so that their descriptions are Chinese too (Qt's
    // built-in ones are worded before any translation can be installed).
    QCommandLineParser options;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("顯示這份說明。"));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("顯示版本資訊。"));
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("放置 exam.mdb 與 ASSISTANT.INI 的程式資料夾 (也可由環境變數 "
                       "EXAM_ASSISTANT_FOLDER 指定)。"),
        QStringLiteral("DIR"));
    const QCommandLineOption screenshotsOption(
        QStringLiteral("screenshots"),
        QStringLiteral("以示範資料將各視窗的畫面存入資料夾 DIR, 然後結束。"), QStringLiteral("DIR"));
    options.addOption(helpOption);
    options.addOption(versionOption);
    options.addOption(folderOption);
    options.addOption(screenshotsOption);

    // --version is answered before the application object exists, so that it needs no display.
    // Arguments this parser does not know (Qt's own, such as -platform) leave it to process().
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (options.parse(arguments) && options.isSet(versionOption))
        options.showVersion();

    QApplication app(argc, argv);
    exam::gui::installChineseTexts();
    options.process(app);
    if (options.isSet(helpOption))
        options.showHelp(0);

    if (options.isSet(screenshotsOption)) {
        QString error;
        if (!exam::gui::writeScreenshots(options.value(screenshotsOption), &error)) {
            QTextStream(stderr) << error << Qt::endl;
            return 1;
        }
        return 0;
    }

    QString folder = options.value(folderOption);
    if (folder.isEmpty())
        folder = qEnvironmentVariable("EXAM_ASSISTANT_FOLDER");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();

    exam::gui::QtMessageBoxes messages;
    exam::gui::ModalDialogRunner dialogs;
    exam::gui::MainWindow window(messages, dialogs, folder);
    // Start-up closes dialogs while the main window is still hidden; that must not end the
    // program before it has begun.
    app.setQuitOnLastWindowClosed(false);
    if (!window.startUp())
        return 0;
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}
