// exam-icons DIR SIZE...: the program's picture as square PNG icons in the freedesktop.org theme
// layout, DIR/<size>x<size>/apps/exam-assistant.png. Run at build time for the install rules.
#include "app/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    QTextStream errors(stderr);
    if (arguments.size() < 3) {
        errors << "usage: exam-icons DIR SIZE..." << Qt::endl;
        return 2;
    }
    const QDir root(arguments.at(1));
    for (const QString &sizeText : arguments.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size < 16 || size > 1024) {
            errors << "exam-icons: no icon size: " << sizeText << Qt::endl;
            return 2;
        }
        // The sheet is taller than wide: full height, centred on a transparent square.
        const QPixmap sheet = exam::gui::answerSheetPicture(size);
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter(&icon).drawPixmap((size - sheet.width()) / 2, 0, sheet);

        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = root.filePath(folder + QStringLiteral("/exam-assistant.png"));
        if (!root.mkpath(folder) || !icon.save(file, "PNG")) {
            errors << "exam-icons: cannot write " << file << Qt::endl;
            return 1;
        }
    }
    return 0;
}
