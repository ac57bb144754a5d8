/*
 * Test doubles for the program's message boxes and modal dialogs. ScriptedMessageBoxes records
 * every box and answers from its queue; once the queue is empty it gives the box's cancelling
 * default. ScriptedDialogs shows each dialog without blocking, applies the next queued action and
 * then rejects whatever is still open. A test therefore never waits on a window.
 */
#include "tests/app/guitestsupport.h"

#include "transfer/transferui.h"

#include <QDialog>
#include <QDir>
#include <QTest>

namespace exam::guitest {

int ScriptedMessageBoxes::show(QWidget *parent, const QString &text, int flags,
                               const QString &title)
{
    shown.append({text, flags, title, parent});
    if (whileOpen)
        whileOpen(shown.last());
    if (!answers.isEmpty())
        return answers.takeFirst();
    // The low three bits pick the button set. Yes/No answers No, Yes/No/Cancel answers Cancel, and
    // any other set answers OK.
    switch (flags & 7) {
    case MbYesNo:
        return IdNo;
    case MbYesNoCancel:
        return IdCancel;
    default:
        return IdOk;
    }
}

QStringList ScriptedMessageBoxes::texts() const
{
    QStringList result;
    for (const Shown &box : shown)
        result.append(box.text);
    return result;
}

int ScriptedDialogs::run(QDialog &dialog)
{
    shown.append(dialog.objectName());
    // Rejected is preset, so the result stays Rejected unless the action sets another.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.activateWindow();
    // Activation is awaited so that key clicks from the action reach the dialog. If it fails, only
    // a warning is printed and the action still runs.
    if (!QTest::qWaitForWindowActive(&dialog))
        qWarning("dialog %s did not become active", qPrintable(dialog.objectName()));
    if (!m_actions.isEmpty())
        m_actions.takeFirst()(dialog);
    if (dialog.isVisible()) {
        ++leftOpen;
        dialog.reject();
    }
    return dialog.result();
}

bool writeSettings(const QString &folder, const Settings &settings)
{
    return saveSettingsFile(QDir(folder).filePath(QStringLiteral("ASSISTANT.INI")), settings);
}

} // namespace exam::guitest
