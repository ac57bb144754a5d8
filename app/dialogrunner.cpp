/*
 * Runs the dialog in its own modal event loop and returns exec()'s result.
 */
#include "app/dialogrunner.h"

#include <QDialog>

namespace exam::gui {

int ModalDialogRunner::run(QDialog &dialog)
{
    return dialog.exec();
}

} // namespace exam::gui
