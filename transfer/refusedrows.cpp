/*
 * Collects refused rows as key and reason, each reduced to one line, with reasons reworded by
 * describedRefusal. report hands every line to the UI and builds a message with the count and at
 * most ShownInMessage lines; it then calls writeFile, whose path or error ends the message.
 * StoredRowCheck turns a simple insert statement into a count query over the same columns and
 * values, so holds can ask whether an equal row exists.
 */
#include "transfer/refusedrows.h"

#include "db/statement.h"

#include "transfer/refusalreason.h"
#include "transfer/texts.h"
#include "transfer/transferui.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace exam {

namespace {

const QString Crlf = QStringLiteral("\r\n");

// One line of text: a driver's reason may span several.
QString oneLine(const QString &text)
{
    // simplified() also collapses inner runs of whitespace into single spaces.
    return text.simplified();
}

// A file name made of `text`: characters that Windows refuses in a name become "_".
QString fileNamePart(const QString &text)
{
    QString name = text;
    for (QChar &c : name) {
        // Control characters below U+0020 and the nine characters Windows forbids become "_"; for
        // example "a/b:c" gives "a_b_c".
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    return name.trimmed();
}

} // namespace

QString transferOf(const QString &completion)
{
    QString name = completion;
    // Only the exact ending "完成!" (three characters) is cut; other texts come back whole.
    if (name.endsWith(QStringLiteral("完成!")))
        name.chop(3);
    return name;
}

void RefusedRows::add(const QString &key, const QString &reason)
{
    const QString why = oneLine(reason);
    // A reason that is empty after simplifying gets the fixed no-reason text rather than passing
    // an empty string to describedRefusal.
    m_rows.append({oneLine(key), why.isEmpty() ? texts::RefusedNoReason : describedRefusal(why)});
}

QStringList RefusedRows::lines() const
{
    QStringList result;
    result.reserve(m_rows.size());
    for (const RefusedRow &row : m_rows)
        result.append(row.key + QStringLiteral(": ") + row.reason);
    return result;
}

QString RefusedRows::writeFile(const QString &folder, const QString &transfer, const QDateTime &at,
                               QString *error) const
{
    const QString stem = fileNamePart(transfer) + QLatin1Char('_') + texts::RefusedFileWord +
                         QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString content =
        texts::RefusedFileHeading.arg(transfer, at.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")))
            .arg(count()) +
        Crlf;
    for (const QString &line : lines())
        content += line + Crlf;
    // With the byte-order mark, Notepad on older Windows also reads the file as UTF-8.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + content.toUtf8();

    // A second run within the same second gets a file of its own.
    QString lastError;
    // NewOnly fails when the name exists; the next suffix is then tried, up to "-100". Any other
    // open failure stops at once, keeping its error.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString name = stem +
                             (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt)) +
                             QStringLiteral(".txt");
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            lastError = file.errorString();
            if (file.exists())
                continue;
            break;
        }
        // A short write or failed flush removes the partial file, so no truncated list is left
        // behind, and no path is returned.
        if (file.write(bytes) == bytes.size() && file.flush()) {
            file.close();
            return path;
        }
        lastError = file.errorString();
        file.close();
        file.remove();
        break;
    }
    if (error)
        *error = lastError;
    return QString();
}

QString RefusedRows::report(TransferUi &ui, const QString &folder, const QString &transfer) const
{
    if (isEmpty())
        return QString();
    ui.listRefusedRows(lines());
    QString text = texts::RowsRefused.arg(count());
    const QStringList all = lines();
    // With 25 rows the message shows 20 lines, then RefusedMore with 5.
    for (qsizetype i = 0; i < qMin<qsizetype>(all.size(), ShownInMessage); ++i)
        text += Crlf + all.at(i);
    if (count() > ShownInMessage)
        text += Crlf + texts::RefusedMore.arg(count() - ShownInMessage);
    QString error;
    const QString file = writeFile(folder, transfer, QDateTime::currentDateTime(), &error);
    if (file.isEmpty()) {
        // Then the message is all the user has: it names the folder and why.
        text += Crlf + texts::RefusedFileFailed.arg(QDir::toNativeSeparators(folder), error);
    } else {
        text += Crlf + texts::RefusedFileWritten.arg(QDir::toNativeSeparators(file));
    }
    return text;
}

StoredRowCheck::StoredRowCheck(QSqlDatabase db, const QString &insertSql) : m_db(db)
{
    static const QRegularExpression shape(
        QStringLiteral(
            "^\\s*insert\\s+into\\s+(\\w+)\\s*\\(([^)]*)\\)\\s*values\\s*\\(([^)]*)\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(insertSql);
    if (!match.hasMatch())
        return;
    // Split at each comma; when columns and values differ in count, m_sql stays empty and holds
    // answers false.
    const QStringList columns = match.captured(2).split(QLatin1Char(','));
    const QStringList values = match.captured(3).split(QLatin1Char(','));
    if (columns.size() != values.size())
        return;
    // Names and constants of the program's own insert statement; every value stays bound.
    QStringList insertConditions;
    for (qsizetype i = 0; i < columns.size(); ++i)
        insertConditions.append(columns.at(i).trimmed() + QLatin1Char('=') +
                                values.at(i).trimmed());
    const QString insertTable = match.captured(1);
    m_sql = QStringLiteral("select count(*) from ") + insertTable + QStringLiteral(" where ") +
            insertConditions.join(QStringLiteral(" and "));
    // The count of "?" values lets holds reject a value list of the wrong size.
    m_placeholders = int(std::count_if(values.cbegin(), values.cend(), [](const QString &value) {
        return value.trimmed() == QLatin1String("?");
    }));
}

bool StoredRowCheck::holds(const QVariantList &values) const
{
    // A Null is equal to nothing in SQL: such a row is never found, and counts as lost.
    if (m_sql.isEmpty() || values.size() != m_placeholders ||
        std::any_of(values.cbegin(), values.cend(), [](const QVariant &v) { return v.isNull(); }))
        return false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(m_sql))
        return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), bindableValue(values.at(i))); // as the insert bound them
    // True only when execution succeeds, a row is read and its count exceeds zero; any failure
    // counts as not held.
    return query.exec() && query.next() && query.value(0).toLongLong() > 0;
}

} // namespace exam
