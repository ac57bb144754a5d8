#pragma once
// Shared pieces of the bad-input tests: the hostile values, a school database of each kind kept
// for the whole test program (emptied before each case), and snapshots of both databases that
// show whether a run touched anything it must not.
#include "tests/support/testsupport.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <map>

namespace exam::test::hostile {

inline const QString SchoolNo = QStringLiteral("123456");

// A value that breaks naive code, under a name for the test row. `Long` stands for a value as long
// as the school column holds, which is longer than many marking columns.
struct Value
{
    const char *name;
    QVariant value;
};

inline const QString LongMarker = QStringLiteral("\x01long");

inline const QList<Value> &values()
{
    static const QList<Value> list{
        {"apostrophe", QStringLiteral("O'Neil")},
        {"double quotes", QStringLiteral("\"雙\"")},
        {"backslashes", QStringLiteral("C:\\a\\'")},
        {"statement", QStringLiteral("'); delete from name; --")},
        {"tautology", QStringLiteral("' or '1'='1")},
        {"null", QVariant()},
        {"empty", QStringLiteral("")},
        {"blanks", QStringLiteral("  x  ")},
        {"too long", LongMarker},
        {"not a number", QStringLiteral("abc")},
        {"wildcards", QStringLiteral("%_[")},
        {"unpaired reference", QStringLiteral("王&#22531;&#")},
        {"references only", QStringLiteral("&#1;&#;")},
        {"not in code page 950", QStringLiteral("\u0E01")},
        {"comma and line break", QStringLiteral("7,8\r\n9")},
    };
    return list;
}

// What the school column of `width` characters holds of `value`: Null stays Null, the long marker
// becomes a quote and a run of X, anything else is cut to `width` characters (whole code points).
inline QVariant fitted(const QVariant &value, int width)
{
    if (value.isNull())
        return value;
    const QString text = value.toString();
    if (text == LongMarker)
        return QString(QLatin1Char('\'') + QString(width - 1, QLatin1Char('X')));
    const QList<uint> points = text.toUcs4();
    if (points.size() <= width)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), width);
}

// A value as text, Null giving the empty text, as the transfers read a column.
inline QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// What the rules make of the texts these tests feed them, written out, so that no expectation is
// computed by the rule it checks. A text a table does not list fails the test and is named, except
// where `plain` says the rule leaves such a text as it is.
inline QString ruled(const QHash<QString, QString> &table, const char *rule, const QString &in,
                     bool plain = false)
{
    const auto it = table.constFind(in);
    if (it != table.cend())
        return *it;
    if (plain)
        return in;
    const QString missing =
        QStringLiteral("<no %1 literal for \"%2\">").arg(QLatin1String(rule), in);
    QTest::qFail(qPrintable(missing), __FILE__, __LINE__);
    return missing;
}

inline bool blankAtAnEnd(const QString &s)
{
    return s.startsWith(QLatin1Char(' ')) || s.endsWith(QLatin1Char(' '));
}

// Blanks at the end removed (the name columns of classes, class groups, departments, teachers).
inline QString trimRight(const QString &s)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("  x  "), QStringLiteral("  x")},
        {QStringLiteral("' or "), QStringLiteral("' or")},
    };
    return ruled(table, "trimRight", s, !blankAtAnEnd(s));
}

// Blanks at both ends removed (subject codes and names, teacher accounts).
inline QString trimBoth(const QString &s)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("  x  "), QStringLiteral("x")},
    };
    return ruled(table, "trimBoth", s, !blankAtAnEnd(s));
}

// Characters as the marking database's width checks count them (code points).
inline int width(const QString &s)
{
    return int(s.toUcs4().size());
}

inline void addRows(const char *transfer)
{
    QTest::addColumn<QString>("school");
    QTest::addColumn<QVariant>("value");
    for (const SchoolKind kind : {SchoolKind::Sqlite, SchoolKind::Postgres}) {
        for (const Value &v : values()) {
            const QByteArray tag =
                QByteArray(transfer) + '/' + schoolKindName(kind).toLatin1() + '/' + v.name;
            QTest::newRow(tag.constData()) << schoolKindName(kind) << v.value;
        }
    }
}

inline const QStringList &schoolTables()
{
    static const QStringList tables{
        QStringLiteral("basbas"),    QStringLiteral("basnet"), QStringLiteral("bascls"),
        QStringLiteral("z_ugroup"),  QStringLiteral("z_dept"), QStringLiteral("student"),
        QStringLiteral("subdat"),    QStringLiteral("aclidt"), QStringLiteral("teabas"),
        QStringLiteral("chocls"),    QStringLiteral("teasub"), QStringLiteral("nieset"),
        QStringLiteral("per_niegen")};
    return tables;
}

inline const QStringList &markingTables()
{
    static const QStringList tables{QStringLiteral("class"),       QStringLiteral("dep"),
                                    QStringLiteral("name"),        QStringLiteral("subject"),
                                    QStringLiteral("teacher"),     QStringLiteral("course"),
                                    QStringLiteral("periodical1"), QStringLiteral("periodical2"),
                                    QStringLiteral("periodical3"), QStringLiteral("merge")};
    return tables;
}

// Every row of every table, each row's values joined, the rows sorted.
using TableContents = QMap<QString, QStringList>;

inline QStringList sortedRows(const QVector<QStringList> &rows)
{
    QStringList joined;
    for (const QStringList &row : rows)
        joined.append(row.join(QLatin1Char('|')));
    joined.sort();
    return joined;
}

inline TableContents snapshot(const QSqlDatabase &db, const QStringList &tables)
{
    TableContents result;
    for (const QString &table : tables) {
        QSqlQuery query(db);
        QVector<QStringList> rows;
        if (query.exec(QStringLiteral("SELECT * FROM ") + table)) {
            while (query.next()) {
                QStringList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.append(query.value(i).isNull() ? QStringLiteral("<null>")
                                                       : query.value(i).toString());
                rows.append(row);
            }
        } else {
            rows.append({QStringLiteral("<table missing>")});
        }
        result.insert(table, sortedRows(rows));
    }
    return result;
}

// Everything except `changed` is as it was.
inline bool sameExcept(const TableContents &before, const TableContents &after,
                       const QStringList &changed)
{
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (changed.contains(it.key()))
            continue;
        if (after.value(it.key()) != it.value()) {
            qWarning().noquote() << "table" << it.key() << "changed:" << it.value() << "->"
                                 << after.value(it.key());
            return false;
        }
    }
    return true;
}

// One school database per kind for the whole program: creating a PostgreSQL database per case
// would cost more than the cases.
inline std::map<SchoolKind, std::unique_ptr<SchoolDb>> &sharedSchools()
{
    static std::map<SchoolKind, std::unique_ptr<SchoolDb>> schools;
    return schools;
}

// Drops the shared databases while Qt's SQL layer still exists (call from cleanupTestCase()).
inline void releaseSharedSchools()
{
    sharedSchools().clear();
}

inline SchoolDb *sharedSchool(SchoolKind kind, QString *whyNot)
{
    auto &slot = sharedSchools()[kind];
    if (!slot)
        slot = SchoolDb::create(kind, whyNot);
    if (!slot)
        return nullptr;
    for (const QString &table : schoolTables())
        slot->exec(QStringLiteral("DELETE FROM ") + table);
    slot->insert(QStringLiteral("basbas"), {QStringLiteral("schno"), QStringLiteral("schname")},
                 {SchoolNo, QStringLiteral("測試高中")});
    return slot.get();
}

// A row in every marking table, so that a statement that reaches the wrong table shows.
inline void fillMarkingSentinels(MarkingFolder &marking)
{
    marking.exec(QStringLiteral("insert into class values('901','哨兵班','00','9')"));
    marking.exec(QStringLiteral("insert into dep values('99','哨兵科')"));
    marking.exec(QStringLiteral("insert into name values('901','01','哨兵','Z001','90101','00')"));
    marking.exec(QStringLiteral("insert into subject values('000099','保留科目')"));
    marking.exec(QStringLiteral("insert into teacher values('Z1','哨兵師','x','y')"));
    marking.exec(
        QStringLiteral("insert into course(clsno,subjno,tchno) values('901','999999','Z1')"));
    for (const char *table : {"periodical1", "periodical2", "periodical3"})
        marking.exec(QStringLiteral("insert into %1(sid,class,seat,examno,namec,sub,tchno,gro,"
                                    "examsnot,score2,upload) values('Z001','901','01','90101',"
                                    "'哨兵','999999','Z1','00','0',77,0)")
                         .arg(QLatin1String(table)));
    marking.exec(QStringLiteral("insert into merge(examno,scorea1) values('Z001',77)"));
}

} // namespace exam::test::hostile
