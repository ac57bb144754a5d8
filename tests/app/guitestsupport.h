#pragma once
// Stand-ins for the user of the windows: message boxes answered from a queue and modal dialogs
// acted on in place. Nothing here ever waits for a real user.
#include "app/dialogrunner.h"
#include "app/messagebox.h"
#include "settings/settings.h"

#include <functional>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QDialog;

namespace exam::guitest {

class ScriptedMessageBoxes : public gui::MessageBoxes
{
public:
    struct Shown
    {
        QString text;
        int flags = 0;
        QString title;
        QPointer<QWidget> parent;
    };
    QVector<Shown> shown;
    QVector<int> answers; // taken from the front; then the box's own default
    // Runs while the box would be open, for checks of what the user sees behind it.
    std::function<void(const Shown &)> whileOpen;

    int show(QWidget *parent, const QString &text, int flags, const QString &title) override;
    QStringList texts() const;
};

class ScriptedDialogs : public gui::DialogRunner
{
public:
    using Action = std::function<void(QDialog &)>;
    // What the user does in the next dialog shown. A dialog still open afterwards is closed as
    // with Esc and counted in leftOpen.
    void queue(const Action &action) { m_actions.append(action); }
    QStringList shown; // objectName of every dialog shown, in order
    int leftOpen = 0;

    int run(QDialog &dialog) override;

private:
    QVector<Action> m_actions;
};

// Writes ASSISTANT.INI into `folder` with `settings`.
bool writeSettings(const QString &folder, const Settings &settings);

// The control `name` of `parent`, of type T; null when there is none.
template <typename T> T *control(const QObject *parent, const QString &name)
{
    return parent->findChild<T *>(name);
}

} // namespace exam::guitest
