// The school's subjects, into `subject`; the marking system's own "0000…" subjects stay.
#include "db/recordset.h"
#include "db/session.h"
#include "transfer/importrun.h"
#include "transfer/transfers.h"

namespace exam {

void ImportSubjects(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql =
        QStringLiteral("SELECT subno,scname From subdat where schno=?  order by subno");
    pass.sourceParams = {session.SchoolNo};
    pass.insertSql = QStringLiteral("insert into subject(class,name) values (?,?)");
    pass.rowValues = [](const Recordset &source, QVariantList &values) {
        values << trimmedBlanks(source.text(QStringLiteral("subno")))
               << trimmedBlanks(source.text(QStringLiteral("scname")));
        return true;
    };
    // The marking system's own subjects win over a school subject with the same code.
    pass.refusalExpected = [](const QVariantList &values) {
        return values.at(0).toString().startsWith(QLatin1String("0000"));
    };
    pass.texts = texts::Subjects;
    runImport(session, ui,
              {QStringLiteral("delete from subject where not (class like '0000%')"), {pass}});
}

} // namespace exam
