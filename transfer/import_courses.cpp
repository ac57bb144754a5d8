// The subjects each class takes in the current term with their teachers, into `course`.
#include "db/session.h"
#include "db/snapshot.h"
#include "settings/numeric.h"
#include "transfer/importrun.h"
#include "transfer/transfers.h"

namespace exam {

void importCourses(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql = QStringLiteral(
        "SELECT chocls.mano as subjno, chocls.yearclass as clsno, teasub.idno as tchno  From "
        "chocls LEFT OUTER JOIN teasub ON (chocls.yearclass=teasub.classid and "
        "chocls.sesem=teasub.sesem) AND (chocls.mano=teasub.subjid)  LEFT OUTER JOIN teabas ON "
        "(teasub.idno=teabas.idno)where chocls.schno=? and chocls.seyear=? and chocls.sesem=? "
        "ORDER BY  chocls.yearclass,chocls.mano");
    pass.bySchoolNumber = true;
    pass.sourceParams = {threeDigitYear(session.schoolYear), session.semester};
    pass.insertSql = QStringLiteral("insert into course(clsno,subjno,tchno,ratio1,ratio2,ratio3,"
                                    "ratio4,ratio5,ratio6) values (?,?,?,1,1,1,0,0,0)");
    pass.rowValues = [](const Snapshot &source, QVariantList &values) {
        // Class and subject are cut from the joined text, so a class number that is not three
        // characters long shifts the split.
        const QString key =
            source.text(QStringLiteral("clsno")) + source.text(QStringLiteral("subjno"));
        QString teacher = trimmedRightBlanks(source.text(QStringLiteral("tchno")));
        if (teacher.isEmpty())
            teacher = texts::NoTeacherNo;
        values << key.left(3) << key.mid(3, 6) << teacher;
        return true;
    };
    pass.texts = texts::Courses;
    runImport(session, ui, {QStringLiteral("delete from course"), {pass}});
}

} // namespace exam
