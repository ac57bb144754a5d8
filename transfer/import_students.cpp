// The enrolled students with their class, seat and exam number of the current term, into `name`.
#include "db/session.h"
#include "db/snapshot.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/importrun.h"
#include "transfer/namecleaning.h"
#include "transfer/transfers.h"

#include <QHash>

namespace exam {

namespace {

// A student's row values from the current source row. The columns are found on the first row of
// a source and kept, rather than looked up by name for every value of every row.
class StudentValues
{
public:
    explicit StudentValues(QString semester) : m_semester(std::move(semester)) {}

    bool operator()(const Snapshot &source, QVariantList &values)
    {
        if (m_source != &source) {
            m_source = &source;
            m_year = source.columnIndex(QStringLiteral("year"));
            m_name = source.columnIndex(QStringLiteral("name"));
            m_stdno = source.columnIndex(QStringLiteral("stdno"));
            m_termColumns.clear();
        }
        const int row = source.position();
        const QString grade = wholeNumberText(leadingNumber(text(source, row, m_year)), 1);
        // A grade and semester that name no class-and-seat column count as a missing code.
        auto term = m_termColumns.constFind(grade);
        if (term == m_termColumns.constEnd())
            term = m_termColumns.insert(
                grade, source.columnIndex(QStringLiteral("year") + grade + m_semester));
        QString examNo = grade;
        if (*term >= 0)
            examNo += text(source, row, *term);
        values << examNo.left(3) << examNo.mid(3, 2)
               << replaceCharacterReferences(text(source, row, m_name))
               << text(source, row, m_stdno) << examNo << QStringLiteral("00");
        return true;
    }

private:
    // As Snapshot::text(): Null, and a column the source lacks, give the empty text.
    static QString text(const Snapshot &source, int row, int column)
    {
        const QVariant value = source.value(row, column);
        return value.isNull() ? QStringLiteral("") : value.toString();
    }

    QString m_semester;
    const Snapshot *m_source = nullptr;
    int m_year = -1;
    int m_name = -1;
    int m_stdno = -1;
    QHash<QString, int> m_termColumns; // grade -> its class-and-seat column, -1 for none
};

} // namespace

void importStudents(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql = QStringLiteral(
        "SELECT stdno,year,name,year11,year12,year21,year22,year31,year32 from student where "
        "schno=? and (del='在籍' or del='轉入')");
    pass.bySchoolNumber = true;
    pass.insertSql =
        QStringLiteral("insert into name(class,seat,name,sid,examno,gro) values (?,?,?,?,?,?)");
    pass.rowValues = StudentValues(session.semester);
    // A refused student is known by exam number and name.
    pass.rowKey = [](const QVariantList &values) {
        return textOf(values.at(4)) + QLatin1Char(' ') + textOf(values.at(2));
    };
    pass.check = DuplicateCheck{QStringLiteral("select examno,sid,name from name order by examno"),
                                QStringLiteral("examno"),
                                QStringLiteral("-----"),
                                {QStringLiteral("sid"), QStringLiteral("name")},
                                texts::DuplicateStudent};
    pass.texts = texts::Students;
    runImport(session, ui, {QStringLiteral("delete from name"), {pass}});
}

} // namespace exam
