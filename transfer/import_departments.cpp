// The class groups and then the departments, both into `dep`.
#include "db/snapshot.h"
#include "settings/numeric.h"
#include "transfer/importrun.h"
#include "transfer/transfers.h"

namespace exam {

void importDepartments(Session &session, TransferUi &ui)
{
    // Both passes share this insert, so groups and departments share one key space in dep.
    const QString insertSql = QStringLiteral("insert into dep(class,name) values(?,?)");

    ImportPass groups;
    groups.sourceSql = QStringLiteral("SELECT * From z_ugroup");
    groups.insertSql = insertSql;
    groups.rowValues = [](const Snapshot &source, QVariantList &values) {
        // The group code is a number written as text: " 7" and "7" both become "07".
        values << wholeNumberText(leadingNumber(source.text(QStringLiteral("類組碼"))), 2)
               << trimmedRightBlanks(source.text(QStringLiteral("類組名稱")));
        return true;
    };
    groups.texts = texts::ClassGroups;

    ImportPass departments;
    // This is a text comparison: codes sorting at or below '00', "00" itself included, are left
    // out.
    departments.sourceSql =
        QStringLiteral("SELECT * from z_dept where 科別簡碼>'00' order by 科別簡碼");
    departments.insertSql = insertSql;
    departments.rowValues = [](const Snapshot &source, QVariantList &values) {
        // Unlike the group code, the department code goes in as read, neither padded nor trimmed.
        values << source.text(QStringLiteral("科別簡碼"))
               << trimmedRightBlanks(source.text(QStringLiteral("科別中文名")));
        return true;
    };
    departments.texts = texts::Departments;

    // Groups are written before departments, after a single delete; without a duplicate check,
    // each pass ends with its own completion box.
    runImport(session, ui, {QStringLiteral("delete from dep"), {groups, departments}});
}

} // namespace exam
