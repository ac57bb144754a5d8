// The classes of the current term, into `class`.
#include "db/session.h"
#include "db/snapshot.h"
#include "settings/numeric.h"
#include "transfer/importrun.h"
#include "transfer/transfers.h"

namespace exam {

void importClasses(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql = QStringLiteral("SELECT classid,classname from bascls where schno=? and "
                                    "seyear=? and sesem=? ORDER BY classid");
    pass.bySchoolNumber = true;
    // Bound after the school number that bySchoolNumber puts first, matching schno, seyear and
    // sesem in order.
    pass.sourceParams = {threeDigitYear(session.schoolYear), session.semester};
    pass.insertSql = QStringLiteral("insert into class(class,name,dep,yy) values(?,?,?,?)");
    pass.rowValues = [](const Snapshot &source, QVariantList &values) {
        const QString classId = source.text(QStringLiteral("classid"));
        // Values follow the insert's columns: the class id, its name without trailing blanks,
        // department "00", and the id's first character as yy, so class "301" gets yy "3".
        values << classId << trimmedRightBlanks(source.text(QStringLiteral("classname")))
               << QStringLiteral("00") << classId.left(1);
        return true;
    };
    // Classes are read back sorted by code, and equal neighbours are reported with their names.
    pass.check = DuplicateCheck{QStringLiteral("select class,name from class order by class"),
                                QStringLiteral("class"),
                                QStringLiteral("---"),
                                {QStringLiteral("name")},
                                texts::DuplicateClass};
    pass.texts = texts::Classes;
    // The whole table is emptied first.
    runImport(session, ui, {QStringLiteral("delete from class"), {pass}});
}

} // namespace exam
