// The enrolled students with their class, seat and exam number of the current term, into `name`.
#include "db/session.h"
#include "db/snapshot.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/importrun.h"
#include "transfer/namecleaning.h"
#include "transfer/transfers.h"

namespace exam {

void importStudents(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql = QStringLiteral(
        "SELECT stdno,year,name,year11,year12,year21,year22,year31,year32 from student where "
        "schno=? and (del='在籍' or del='轉入')");
    pass.sourceParams = {session.schoolNumber};
    pass.insertSql =
        QStringLiteral("insert into name(class,seat,name,sid,examno,gro) values (?,?,?,?,?,?)");
    const QString semester = session.semester;
    pass.rowValues = [semester](const Snapshot &source, QVariantList &values) {
        const QString grade =
            wholeNumberText(leadingNumber(source.text(QStringLiteral("year"))), 1);
        // A grade and semester that name no class-and-seat column count as a missing code.
        const QString termColumn = QStringLiteral("year") + grade + semester;
        QString examNo = grade;
        if (source.columnIndex(termColumn) >= 0)
            examNo += source.text(termColumn);
        values << examNo.left(3) << examNo.mid(3, 2)
               << replaceCharacterReferences(source.text(QStringLiteral("name")))
               << source.text(QStringLiteral("stdno")) << examNo << QStringLiteral("00");
        return true;
    };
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
