#include "app/keyboardstate.h"

// Q_OS_WIN and QT_CONFIG(xcb) come from Qt's headers: without one first, the tests below would
// silently take the "unknown" branch.
#include <QtGui/qtguiglobal.h>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#elif defined(EXAM_HAVE_X11)
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#endif

namespace exam::gui {

namespace {

#ifdef Q_OS_WIN
KeyState toggled(int key)
{
    return (GetKeyState(key) & 1) ? KeyState::On : KeyState::Off;
}
#elif defined(EXAM_HAVE_X11) && QT_CONFIG(xcb)
// Bit of the keyboard's indicator mask: Caps Lock is the first, Num Lock the second.
KeyState indicator(unsigned bit)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    unsigned state = 0;
    if (!display || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return KeyState::Unknown;
    return (state & bit) ? KeyState::On : KeyState::Off;
}
#endif

} // namespace

KeyState capsLockState()
{
#ifdef Q_OS_WIN
    return toggled(VK_CAPITAL);
#elif defined(EXAM_HAVE_X11) && QT_CONFIG(xcb)
    return indicator(0x1);
#else
    return KeyState::Unknown;
#endif
}

KeyState numLockState()
{
#ifdef Q_OS_WIN
    return toggled(VK_NUMLOCK);
#elif defined(EXAM_HAVE_X11) && QT_CONFIG(xcb)
    return indicator(0x2);
#else
    return KeyState::Unknown;
#endif
}

} // namespace exam::gui
