#include "bench/plainscript.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace exam::bench {

bool runPlainScript(const FloorPlan &plan, const QString &table, QString *error)
{
    auto fail = [error](const QSqlQuery &query) {
        if (error)
            *error = query.lastQuery() + QStringLiteral(": ") + query.lastError().text();
        return false;
    };
    for (const TracedRead &read : plan.reads) {
        QSqlQuery query(read.db);
        query.setForwardOnly(true);
        if (!query.prepare(read.sql))
            return fail(query);
        for (const QVariant &value : read.params)
            query.addBindValue(value);
        if (!query.exec())
            return fail(query);
        const int columns = query.record().count();
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                query.value(i);
        }
    }
    QSqlDatabase exam = plan.db;
    if (!exam.transaction()) {
        if (error)
            *error = exam.lastError().text();
        return false;
    }
    QSqlQuery remove(exam);
    if (!remove.exec(QStringLiteral("delete from ") + table)) {
        exam.rollback();
        return fail(remove);
    }
    QSqlQuery insert(exam);
    if (!insert.prepare(plan.shapes.value(0))) {
        exam.rollback();
        return fail(insert);
    }
    for (const FloorRow &row : plan.rows) {
        for (int i = 0; i < row.values.size(); ++i)
            insert.bindValue(i, row.values.at(i));
        if (!insert.exec()) {
            exam.rollback();
            return fail(insert);
        }
    }
    insert.finish();
    if (!exam.commit()) {
        if (error)
            *error = exam.lastError().text();
        return false;
    }
    return true;
}

} // namespace exam::bench
