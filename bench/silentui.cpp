/*
 * Answers message boxes without showing them: questions get the set answer, other boxes OK, and
 * every text is kept.
 */
#include "bench/silentui.h"

namespace exam::bench {

int answerFor(int flags, int answer)
{
    const int buttons = flags & 7;
    return buttons == MbYesNoCancel || buttons == MbYesNo ? answer : int(IdOk);
}

int SilentUi::message(const QString &text, int flags)
{
    m_messages.append(text);
    if ((flags & 0x70) == MbCritical)
        m_critical = true;
    return answerFor(flags, m_answer);
}

} // namespace exam::bench
