/*
 * Turns the transfers' message boxes and progress calls into console output. Each message is
 * printed to the output device as one UTF-8 block, and each question gets the answer set
 * beforehand with setQuestionAnswer. While printing, the class records whether any message carried
 * the critical icon or matched a failure text, and whether any write fell short, so the caller can
 * choose the exit status afterwards. The progress bar goes to the errors device only when
 * drawProgress is set; it is redrawn in place, no more often than the interval allows, and
 * endBarLine closes it before messages, refused rows, visibility changes and destruction.
 */
#include "batch/consoleui.h"

#include "batch/batchtexts.h"
#include "transfer/texts.h"

#include <QFileDevice>
#include <QRegularExpression>
#include <QStringList>

namespace exam::batch {

namespace {

// Number of characters between the brackets; progressBarLine scales the count to this width.
constexpr int BarWidth = 30;
// About ten redraws a second are plenty for the eye and cost nothing on a slow terminal.
constexpr qint64 RedrawIntervalMs = 100;

// Bits 0x70 hold the icon, so a question carrying the critical icon still counts; 52, the Yes/No
// warning, gives 0x30 here and is not critical.
bool isCritical(int flags)
{
    return (flags & 0x70) == MbCritical;
}

// The low four bits choose the buttons: 3 gives 3 (Yes/No/Cancel), 52 gives 4 (Yes/No), and 0, 16,
// 48 and 64 give 0 (OK).
int buttonsOf(int flags)
{
    return flags & 0x0F;
}

// `text` holds `pattern`, whose "%1" and "%2" stand for any text.
bool holdsPattern(const QString &text, const QString &pattern)
{
    // Splitting the pattern on the placeholders leaves its fixed pieces, which must appear in
    // order. For example, "A%1B" gives "A" and "B": in "xA12By", "A" is found at 1, so the search
    // resumes at 2 and finds "B" at 4. Empty pieces always match, and a pattern without
    // placeholders becomes a plain substring test.
    static const QRegularExpression placeholder(QStringLiteral("%[12]"));
    qsizetype from = 0;
    for (const QString &piece : pattern.split(placeholder)) {
        const qsizetype at = text.indexOf(piece, from);
        if (at < 0)
            return false;
        from = at + piece.size();
    }
    return true;
}

} // namespace

QByteArray formatMessage(const QString &text, int flags, const QString &answer)
{
    QString body = text;
    // CR LF is replaced first so that it becomes a single LF; only then are lone CRs turned into
    // LF.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString printed = QStringLiteral("[%1] ").arg(flags) + body;
    // The answer joins the end of the last line, before the blank line; for example, flags 3 with
    // 是 gives "[3] …取消離開 → 是" followed by two newlines.
    if (!answer.isEmpty())
        printed += QStringLiteral(" → ") + answer;
    printed += QStringLiteral("\n\n");
    return printed.toUtf8();
}

bool reportsFailure(const QString &text, int flags)
{
    if (isCritical(flags))
        return true;
    // The list is built once, on the first call, and is then shared by every later call.
    static const QStringList failures{
        exam::texts::ClassGroups.failure,
        exam::texts::Departments.failure,
        exam::texts::Classes.failure,
        exam::texts::Students.failure,
        exam::texts::Subjects.failure,
        exam::texts::Teachers.failure,
        exam::texts::Courses.failure,
        exam::texts::RosterFailed,
        // The update or rebuild asked for did not happen: it met no student, or it would have
        // removed scores not yet exported.
        exam::texts::RosterNoStudents,
        exam::texts::UnexportedRowsKept,
        exam::texts::RebuildCancelled,
        exam::texts::RowsRefused,
        exam::texts::ExportNotMarked,
        exam::texts::ExportError,
        exam::texts::ExportNoRecord,
        exam::texts::ExportUnreadable,
        exam::texts::FileError,
        exam::texts::FileUnreadable,
        exam::texts::FileTooManySubjects,
        exam::texts::FileUnencodable,
        exam::texts::FileSeparator,
        exam::texts::FileBadSemester,
        exam::texts::NoAssessmentChosen,
    };
    // A failure text anywhere in the message counts whatever the flags, so the export error shown
    // with flags 64 still sets failureShown.
    for (const QString &failure : failures) {
        if (holdsPattern(text, failure))
            return true;
    }
    return false;
}

QString answerCaption(int answer)
{
    switch (answer) {
    case IdYes:
        return QStringLiteral("是");
    case IdNo:
        return QStringLiteral("否");
    case IdCancel:
        return QStringLiteral("取消");
    // Every other id, IdOk included, is shown as 確定.
    default:
        return QStringLiteral("確定");
    }
}

QString progressBarLine(qint64 value, qint64 maximum)
{
    qint64 filled = 0;
    // With a maximum of zero or less the bar stays empty. For example, 7 of 120 fills 7*30/120 = 1
    // mark; the bound caps a value above the maximum at 30 and a negative one at 0.
    if (maximum > 0)
        filled = qBound(qint64(0), value * BarWidth / maximum, qint64(BarWidth));
    return QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
           QString(BarWidth - filled, QLatin1Char('-')) + QStringLiteral("] ") +
           progressText(value, maximum);
}

ConsoleUi::ConsoleUi(QIODevice &output, QIODevice &errors, bool drawProgress)
    : m_output(output), m_errors(errors), m_drawProgress(drawProgress)
{
}

ConsoleUi::~ConsoleUi()
{
    // Ends on a fresh line, first drawing the newest value if the bar on screen was behind.
    endBarLine();
}

int ConsoleUi::answerFor(int flags) const
{
    // Because m_questionAnswer starts as IdCancel, a run that never sets an answer cancels
    // Yes/No/Cancel questions; Yes/No questions turn anything but IdYes into IdNo.
    switch (buttonsOf(flags)) {
    case MbYesNoCancel:
        return m_questionAnswer;
    case MbYesNo:
        return m_questionAnswer == IdYes ? IdYes : IdNo;
    default:
        return IdOk;
    }
}

int ConsoleUi::message(const QString &text, int flags)
{
    // The bar stays on the terminal as a record of the pass; the message starts on a line of its
    // own.
    endBarLine();
    // The count and both flags only ever rise within a run; no message can clear them.
    ++m_messagesShown;
    if (isCritical(flags))
        m_critical = true;
    if (reportsFailure(text, flags))
        m_failure = true;
    const int answer = answerFor(flags);
    // Only a question gets " → answer" appended; an OK box is printed without it, although it
    // still returns IdOk.
    const bool question = buttonsOf(flags) != MbOk;
    print(formatMessage(text, flags, question ? answerCaption(answer) : QString()));
    return answer;
}

void ConsoleUi::print(const QByteArray &bytes)
{
    // A short write counts as lost, just like a failed one.
    bool written = m_output.write(bytes) == bytes.size();
    // Standard output is a C stream: a full disk shows only when its buffer is flushed.
    if (auto *file = qobject_cast<QFileDevice *>(&m_output))
        written = file->flush() && written;
    if (!written)
        m_outputLost = true;
}

void ConsoleUi::listRefusedRows(const QStringList &lines)
{
    endBarLine();
    // %1 is the number of rows; each row is then indented by two spaces on a line of its own.
    QString printed = texts::RefusedRowsHeading.arg(lines.size()) + QLatin1Char('\n');
    for (const QString &line : lines)
        printed += QStringLiteral("  ") + line + QLatin1Char('\n');
    print(printed.toUtf8());
}

void ConsoleUi::setProgressVisible(bool)
{
    // Shown or hidden, the next bar begins on a fresh line.
    endBarLine();
}

void ConsoleUi::setProgress(qint64 value, qint64 maximum)
{
    if (!m_drawProgress)
        return;
    m_value = value;
    m_maximum = maximum;
    // A redraw is skipped only when a bar is already open, the pass is not yet complete and less
    // than 100 ms have passed. The first bar and the final value (value >= maximum) are always
    // drawn at once; a skipped value is marked in m_behind for endBarLine.
    if (m_lineOpen && value < maximum && m_lastDraw.isValid() &&
        m_lastDraw.elapsed() < RedrawIntervalMs) {
        m_behind = true;
        return;
    }
    drawBar();
}

void ConsoleUi::drawBar()
{
    // The carriage return sends the cursor back to the start of the line, so the new bar
    // overwrites the old one; this write does not affect outputLost, which tracks only the output
    // device.
    m_errors.write(QByteArray("\r") + progressBarLine(m_value, m_maximum).toUtf8());
    m_lineOpen = true;
    m_behind = false;
    m_lastDraw.start();
}

void ConsoleUi::endBarLine()
{
    // With no bar open, nothing is written, so messages get no stray empty line before them.
    if (!m_lineOpen)
        return;
    if (m_behind)
        drawBar();
    m_errors.write("\n");
    m_lineOpen = false;
}

} // namespace exam::batch
