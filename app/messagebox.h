#pragma once
// Every message box of the windows goes through one seam, so that tests can answer them without
// a modal loop and see exactly what the user would have seen.
#include <memory>
#include <QString>

class QMessageBox;
class QWidget;

namespace exam::gui {

class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // A modal box with the buttons and icon of `flags` (MbOk, MbCritical, ... of transferui.h).
    // Returns the button pressed (IdOk, IdCancel, IdYes, IdNo).
    virtual int show(QWidget *parent, const QString &text, int flags, const QString &title) = 0;
};

// The box QtMessageBoxes shows, built but not shown (also for pictures of it).
std::unique_ptr<QMessageBox> makeMessageBox(QWidget *parent, const QString &text, int flags,
                                            const QString &title);

// The real boxes, with QMessageBox.
class QtMessageBoxes : public MessageBoxes
{
public:
    int show(QWidget *parent, const QString &text, int flags, const QString &title) override;
};

} // namespace exam::gui
