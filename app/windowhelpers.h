#pragma once
// What every window of the program shares: Chinese texts on Qt's own buttons, menus and dialogs,
// dialogs placed over the main window, a progress display that stays readable while its window
// is disabled, and Enter pressing the button that has the focus.
class QDialog;
class QWidget;

namespace exam::gui {

// Loads Qt's Traditional Chinese translations, and the program's own texts for whatever they
// lack, whatever the system's language. Call once, after the application object exists.
void installChineseTexts();

// Moves `window` to the middle of its screen's free area. Dialogs and message boxes open over
// the middle of their parent window, so they follow it there, also while it is still hidden.
void centreOnScreen(QWidget *window);

// `widget` keeps the colours and look of an enabled widget while its window is disabled.
void keepLookWhenDisabled(QWidget *widget);

// Enter or Return on a focused push button of `dialog` presses that button, not the default one.
void pressFocusedButtonOnEnter(QDialog *dialog);

} // namespace exam::gui
