#include "db/connstring.h"

namespace exam {

QString quoteOdbcValue(const QString &value)
{
    static const QString special = QStringLiteral(";{}= \t");
    bool needsQuotes = false;
    for (const QChar c : value) {
        if (special.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

QString schoolConnectionString(const Settings &settings)
{
    QString s = QStringLiteral("DSN=") + quoteOdbcValue(settings.ServerName) +
                QStringLiteral(";UID=") + quoteOdbcValue(settings.DbUser) +
                QStringLiteral(";PWD=") + quoteOdbcValue(settings.DbPassword);
    if (!settings.DatabaseName.isEmpty())
        s += QStringLiteral(";DATABASE=") + quoteOdbcValue(settings.DatabaseName);
    return s;
}

QString connectionStringProblem(const QString &connectionString)
{
    if (connectionString.contains(QStringLiteral(".dsn"), Qt::CaseInsensitive))
        return QStringLiteral("連線設定中不可含有 \".dsn\"");
    return {};
}

QString qtOdbcDatabaseName(const QString &connectionString)
{
    // Qt's ODBC driver puts "DSN=" in front of a name that holds neither "DRIVER=" nor "SERVER=",
    // and passes any other name unchanged. Give it exactly one "DSN=" either way.
    const bool passedAsIs = connectionString.contains(QStringLiteral("DRIVER="), Qt::CaseInsensitive) ||
                            connectionString.contains(QStringLiteral("SERVER="), Qt::CaseInsensitive);
    if (!passedAsIs && connectionString.startsWith(QStringLiteral("DSN=")))
        return connectionString.mid(4);
    return connectionString;
}

} // namespace exam
