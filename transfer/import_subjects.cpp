// The school's subjects, into `subject`; the marking system's own "0000…" subjects stay.
#include "db/session.h"
#include "db/snapshot.h"
#include "transfer/importrun.h"
#include "transfer/transfers.h"

namespace exam {

void importSubjects(Session &session, TransferUi &ui)
{
    ImportPass pass;
    pass.sourceSql =
        QStringLiteral("SELECT subno,scname From subdat where schno=?  order by subno");
    pass.bySchoolNumber = true;
    pass.insertSql = QStringLiteral("insert into subject(class,name) values (?,?)");
    pass.rowValues = [](const Snapshot &source, QVariantList &values) {
        values << trimmedBlanks(source.text(QStringLiteral("subno")))
               << trimmedBlanks(source.text(QStringLiteral("scname")));
        return true;
    };
    // The marking system's own subjects win over a school subject with the same code: that
    // refusal loses nothing. Any other refusal of a "0000" code (too long, say) is a loss.
    pass.refusalExpected = [exam = session.markingConnection()](const QVariantList &values) {
        const QString code = values.at(0).toString();
        if (!code.startsWith(QLatin1String("0000")))
            return false;
        const std::optional<Snapshot> kept = openSnapshot(
            exam, QStringLiteral("select count(*) from subject where class=?"), {code});
        return kept && kept->size() > 0 && kept->value(0, 0).toLongLong() > 0;
    };
    pass.texts = texts::Subjects;
    runImport(session, ui,
              {QStringLiteral("delete from subject where not (class like '0000%')"), {pass}});
}

} // namespace exam
