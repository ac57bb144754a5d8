// The school's teacher accounts, into `teacher`, plus the placeholder teacher "ZZZZ".
#include "db/session.h"
#include "db/snapshot.h"
#include "settings/scramble.h"
#include "transfer/importrun.h"
#include "transfer/transfers.h"

namespace exam {

void importTeachers(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql = QStringLiteral(
        "SELECT aclidt.idno, aclidt.account, aclidt.passwd, teabas.name, teabas.tea_level From "
        "aclidt LEFT OUTER JOIN teabas ON (aclidt.idno=teabas.idno) where aclidt.schno=?");
    pass.bySchoolNumber = true;
    pass.insertSql = QStringLiteral("insert into teacher(tchno,name,idno,passwd) values (?,?,?,?)");
    pass.rowValues = [](const Snapshot &source, QVariantList &values) {
        const QString account = source.text(QStringLiteral("account"));
        const QString idNo = source.text(QStringLiteral("idno"));
        // A row without an account or identity number is skipped: it is counted in the progress
        // but neither inserted nor listed as refused.
        if (trimmedRightBlanks(account).isEmpty() || trimmedRightBlanks(idNo).isEmpty())
            return false;
        // Identity numbers and passwords are never stored in plain text.
        values << trimmedBlanks(account) << trimmedBlanks(source.text(QStringLiteral("name")))
               << encodeSetting(trimmedBlanks(idNo))
               << encodeSetting(trimmedBlanks(source.text(QStringLiteral("passwd"))));
        return true;
    };
    // Runs only when the source had rows; the placeholder goes through the writer, so a refusal of
    // it is listed like any other row.
    pass.afterRows = [](RowWriter &writer) {
        // The placeholder number is the one courses get when no teacher is joined, so such courses
        // still match a teacher row.
        writer.insert(
            {texts::NoTeacherNo, texts::NoTeacherName, QStringLiteral(""), QStringLiteral("")});
        // Runs inside the run's transaction after the inserts; RowWriter::execute ignores its
        // failure.
        writer.execute(QStringLiteral("delete from teacher where (tchno='' or tchno is null)"));
    };
    // Teachers are read back sorted by tchno, and equal neighbours are reported with their names.
    pass.check = DuplicateCheck{QStringLiteral("select tchno,name from teacher order by tchno"),
                                QStringLiteral("tchno"),
                                QStringLiteral("----------"),
                                {QStringLiteral("name")},
                                texts::DuplicateTeacher};
    pass.texts = texts::Teachers;
    // Every teacher row goes, the old placeholder included, before the new ones are written.
    runImport(session, ui, {QStringLiteral("delete from teacher"), {pass}});
}

} // namespace exam
