#pragma once
// How the main window shows its modal dialogs. The program runs them in their own event loop;
// tests act on them in place, so that nothing ever waits for a user.
class QDialog;

namespace exam::gui {

class DialogRunner
{
public:
    virtual ~DialogRunner() = default;
    // Shows `dialog` modally and returns its result once it is closed.
    virtual int run(QDialog &dialog) = 0;
};

class ModalDialogRunner : public DialogRunner
{
public:
    int run(QDialog &dialog) override;
};

} // namespace exam::gui
