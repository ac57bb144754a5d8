/*
 * Supplies the shared window behaviour declared in the header: a fallback translator that answers
 * Qt's own control texts from a fixed table, a proxy style and palette that keep a widget drawn as
 * enabled, and an event filter that turns a plain Enter into a click on the focused push button.
 * installChineseTexts needs the application object, since both translators are parented to qApp.
 * The fallback table is built once, on the first lookup, and shared by every later one.
 */
#include "app/windowhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleOption>
#include <QTranslator>

namespace exam::gui {

namespace {

// The texts of Qt's own controls that the program's users meet, for a Qt without a Traditional
// Chinese translation of them. Qt's translation is asked first.
class OwnChineseTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // Looks up "context|source", for example "QPlatformTheme|Cancel"; the disambiguation and count
    // are ignored. An unknown key yields an empty string, which Qt takes as no translation and
    // shows the source text.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return texts().value(QLatin1String(context) + QLatin1Char('|') +
                             QString::fromUtf8(sourceText));
    }
    // A QTranslator with no loaded file reports itself empty; this one holds its texts in code, so
    // it answers false.
    bool isEmpty() const override { return false; }

private:
    static const QHash<QString, QString> &texts()
    {
        // A function-local static filled by a lambda: built on the first call only, and its
        // initialisation is thread-safe by the language's rules.
        static const QHash<QString, QString> table = [] {
            QHash<QString, QString> t;
            const std::pair<const char *, const char *> buttons[] = {
                {"OK", "確定"},
                {"Save", "儲存"},
                {"Save All", "全部儲存"},
                {"Open", "開啟"},
                {"&Yes", "是"},
                {"Yes to &All", "全部皆是"},
                {"&No", "否"},
                {"N&o to All", "全部皆否"},
                {"Abort", "中止"},
                {"Retry", "重試"},
                {"Ignore", "略過"},
                {"Close", "關閉"},
                {"Cancel", "取消"},
                {"Discard", "捨棄"},
                {"Help", "說明"},
                {"Apply", "套用"},
                {"Reset", "重設"},
                {"Restore Defaults", "還原預設值"},
            };
            // Dialog button texts are keyed under the QPlatformTheme context, so "&No" becomes the
            // key "QPlatformTheme|&No".
            for (const auto &[source, text] : buttons)
                t.insert(QStringLiteral("QPlatformTheme|") + QString::fromUtf8(source),
                         QString::fromUtf8(text));
            const std::pair<const char *, const char *> editing[] = {
                {"&Undo", "復原(&U)"},  {"&Redo", "重做(&R)"},
                {"Cu&t", "剪下(&T)"},   {"&Copy", "複製(&C)"},
                {"&Paste", "貼上(&P)"}, {"Delete", "刪除"},
                {"Select All", "全選"}, {"Copy &Link Location", "複製連結位置(&L)"},
            };
            // The same editing entries go in under both contexts, giving keys such as
            // "QLineEdit|&Copy" and "QWidgetTextControl|&Copy".
            for (const char *context : {"QLineEdit", "QWidgetTextControl"}) {
                for (const auto &[source, text] : editing)
                    t.insert(QLatin1String(context) + QLatin1Char('|') + QString::fromUtf8(source),
                             QString::fromUtf8(text));
            }
            t.insert(QStringLiteral("QMessageBox|Show Details..."),
                     QStringLiteral("顯示詳細資料..."));
            t.insert(QStringLiteral("QMessageBox|Hide Details..."),
                     QStringLiteral("隱藏詳細資料..."));
            return t;
        }();
        return table;
    }
};

// Draws a widget as enabled whatever its state: the progress display of a disabled window.
class EnabledLookStyle : public QProxyStyle
{
public:
    // The enabled argument is ignored and true is passed on, so item text is drawn in enabled
    // colours.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool, const QString &text, QPalette::ColorRole role) const override
    {
        QProxyStyle::drawItemText(painter, rect, flags, palette, true, text, role);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // Only progress bars are changed: a copy of their option gets the enabled state and the
        // Active colour group; every other control is drawn from the untouched option.
        if (const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option)) {
            QStyleOptionProgressBar enabled = *bar;
            enabled.state |= QStyle::State_Enabled;
            enabled.palette.setCurrentColorGroup(QPalette::Active);
            QProxyStyle::drawControl(element, &enabled, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Event filter for one dialog: a plain Enter or Return while an enabled push button of that dialog
// has the focus clicks that button and swallows the key.
class FocusedButtonOnEnter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Only the plain key: a button that handles Enter itself never lets it through.
            auto *button = qobject_cast<QPushButton *>(QApplication::focusWidget());
            // Any modifier, no focused push button, a disabled one, or a button in another window
            // lets the key pass on, so the dialog's default-button handling still runs.
            if (enter && key->modifiers() == Qt::NoModifier && button && button->isEnabled() &&
                button->window() == watched) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Qt asks the most recently installed translator first, so the fallback, installed first, is only
// reached when Qt's translation has no text.
void installChineseTexts()
{
    // Asked last: Qt's own translation, installed after it, answers first.
    QCoreApplication::installTranslator(new OwnChineseTexts(qApp));
    auto *qt = new QTranslator(qApp);
    const QString bundled =
        QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    // Qt's own translations folder is tried first, then a translations folder beside the
    // executable; when neither loads, the translator is deleted and only the fallback texts
    // answer.
    if (qt->load(QStringLiteral("qtbase_zh_TW"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qt->load(QStringLiteral("qtbase_zh_TW"), bundled))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

void centreOnScreen(QWidget *window)
{
    // A window not yet placed on a screen falls back to the primary screen; with no screen at all
    // it is left where it is.
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // For a free area of 0,0 1920×1040 and an 800×600 window, the centre (959,519) minus (400,300)
    // puts the window at (559,219).
    window->move(free.center() - QPoint(window->width() / 2, window->height() / 2));
}

void keepLookWhenDisabled(QWidget *widget)
{
    QPalette palette = widget->palette();
    // Every Disabled brush is overwritten with its Active one, so a disabled widget paints with
    // the colours it has when enabled.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Disabled, r, palette.brush(QPalette::Active, r));
    }
    widget->setPalette(palette);
    // setStyle does not take ownership; parenting the style to the widget deletes it together with
    // the widget.
    auto *style = new EnabledLookStyle;
    style->setParent(widget);
    widget->setStyle(style);
}

void pressFocusedButtonOnEnter(QDialog *dialog)
{
    // The filter is parented to the dialog, so it lives exactly as long as the dialog.
    dialog->installEventFilter(new FocusedButtonOnEnter(dialog));
}

} // namespace exam::gui
