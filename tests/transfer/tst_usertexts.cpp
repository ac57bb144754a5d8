// Every outcome text the transfers show, written out here once: each row brings its outcome
// about on real databases and compares the text and the icon the run shows with the literal.
// Other tests may build their expectations from texts.h; this table is what pins those texts.
#include "tests/support/testsupport.h"
#include "tools/devdata/generator.h"
#include "transfer/transfers.h"

#include <functional>
#include <QDir>
#include <QTest>

using namespace exam;
using namespace exam::test;

namespace {

using Transfer = std::function<void(Session &, TransferUi &)>;

// What the school database holds when the run starts.
enum class Source {
    Filled, // a small school of the term; for the exports, the term imported and scored
    Empty,  // the school row only
    Broken, // as Filled, then every table but the school row's dropped
};

struct Fixture
{
    std::unique_ptr<SchoolDb> school;
    MarkingFolder marking;
    std::unique_ptr<Session> session;
};

} // namespace
Q_DECLARE_METATYPE(Transfer)
Q_DECLARE_METATYPE(Source)

class TestUserTexts : public QObject
{
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
};

void TestUserTexts::outcomes_data()
{
    QTest::addColumn<Transfer>("transfer");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QStringList>("texts"); // every message in order; %1 the program folder
    QTest::addColumn<int>("flags");         // of the last

    const auto add = [](const char *name, const Transfer &transfer, Source source,
                        std::initializer_list<const char *> texts, int flags) {
        QStringList list;
        for (const char *text : texts)
            list.append(QString::fromUtf8(text));
        QTest::newRow(name) << transfer << source << list << flags;
    };
    add("departments failed", importDepartments, Source::Broken, {"類組資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("departments empty", importDepartments, Source::Empty,
        {"沒有可供匯入的類組資料!", "沒有可供匯入的科別資料!"}, MbInformation);
    add("departments done", importDepartments, Source::Filled,
        {"類組資料匯入完成!", "科別資料匯入完成!"}, MbOk);
    add("classes failed", importClasses, Source::Broken, {"班級資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("classes empty", importClasses, Source::Empty, {"沒有可供匯入的班級資料!"}, MbInformation);
    add("classes done", importClasses, Source::Filled, {"班級資料匯入完成!"}, MbOk);
    add("students failed", importStudents, Source::Broken, {"學生資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("students empty", importStudents, Source::Empty, {"沒有可供匯入的學生資料!"},
        MbInformation);
    add("students done", importStudents, Source::Filled, {"學生資料匯入完成!"}, MbOk);
    add("subjects failed", importSubjects, Source::Broken, {"科目資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("subjects empty", importSubjects, Source::Empty, {"沒有可供匯入的科目資料!"},
        MbInformation);
    add("subjects done", importSubjects, Source::Filled, {"科目資料匯入完成!"}, MbOk);
    add("teachers failed", importTeachers, Source::Broken, {"教師資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("teachers empty", importTeachers, Source::Empty, {"沒有可供匯入的教師資料!"},
        MbInformation);
    add("teachers done", importTeachers, Source::Filled, {"教師資料匯入完成!"}, MbOk);
    add("courses failed", importCourses, Source::Broken, {"考試科目資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("courses empty", importCourses, Source::Empty, {"沒有可供匯入的考試科目資料!"},
        MbInformation);
    add("courses done", importCourses, Source::Filled, {"考試科目資料匯入完成!"}, MbOk);

    // The roster import asks first; the rows answer "yes" (rebuild).
    add("roster failed", importRosterFromSettings, Source::Broken,
        {"選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開",
         "94學年第1學期定期評量一考試科目資料匯入失敗, 請重新執行!"},
        MbCritical);
    add("roster empty", importRosterFromSettings, Source::Empty,
        {"選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開",
         "94學年第1學期定期評量一沒有可供匯入的考試科目資料!"},
        MbInformation);
    add("roster done", importRosterFromSettings, Source::Filled,
        {"選擇[是]清除所有資料重新轉入, 選擇[否]更新資料, 選擇[取消]離開",
         "94學年第1學期定期評量一考試科目資料匯入完成!"},
        MbOk);

    // The export that failed having changed nothing shows the information icon: nothing is lost.
    add("export failed", exportScoresToSchool, Source::Broken,
        {"94學年第1學期定期評量一考試科目成績資料匯出錯誤!\r\n"
         "校務行政資料庫的成績沒有任何變更, 所有成績仍待匯出!"},
        MbInformation);
    add("export empty", exportScoresToSchool, Source::Empty,
        {"94學年第1學期定期評量一沒有可供匯出的成績資料!"}, MbInformation);
    add("export done", exportScoresToSchool, Source::Filled,
        {"94學年第1學期定期評量一考試科目成績資料匯出完成!"}, MbOk);
    add("file empty", exportScoresToFile, Source::Empty,
        {"94學年第1學期定期評量一沒有可供匯出檔案的成績資料!"}, MbInformation);
    add("file done", exportScoresToFile, Source::Filled,
        {"94學年第1學期定期評量一考試科目成績資料匯出檔案完成!\r\n檔案%1/09411.csv"}, MbOk);
}

void TestUserTexts::outcomes()
{
    QFETCH(Transfer, transfer);
    QFETCH(Source, source);
    QFETCH(QStringList, texts);
    QFETCH(int, flags);

    Fixture f;
    QString whyNot;
    f.school = SchoolDb::create(SchoolKind::Sqlite, &whyNot);
    if (!f.school)
        EXAM_SET_UP_FAILED(SchoolKind::Sqlite, whyNot);
    QVERIFY(f.marking.isValid());
    const devdata::DemoTerm term;
    if (source == Source::Empty) {
        QVERIFY(f.school->insert(QStringLiteral("basbas"),
                                 {QStringLiteral("schno"), QStringLiteral("schname")},
                                 {term.schoolNo, term.schoolName}));
    } else {
        QVERIFY2(devdata::generateSchool(f.school->db(), devdata::SchoolSize{1, 1, 3, 2}, term, 1,
                                         &whyNot),
                 qPrintable(whyNot));
    }
    f.session = openSession(*f.school, f.marking);
    QVERIFY(f.session);

    // The exports need the term imported and scores ready to send.
    const QByteArray tag(QTest::currentDataTag());
    if ((tag.startsWith("export") || tag.startsWith("file")) && source != Source::Empty) {
        RecordingUi setUp;
        setUp.answers = {IdYes};
        for (const Transfer step :
             {importDepartments, importClasses, importStudents, importSubjects, importTeachers,
              importCourses, importRosterFromSettings})
            step(*f.session, setUp);
        QVERIFY(f.marking.exec(QStringLiteral("update periodical1 set score2=80, upload=1")));
        QVERIFY(f.marking.rows(QStringLiteral("select count(*) from periodical1")) !=
                QVector<QStringList>{{QStringLiteral("0")}});
    }
    if (source == Source::Broken) {
        for (const QStringList &table : f.school->rows(QStringLiteral(
                 "select name from sqlite_master where type='table' and name<>'basbas'")))
            QVERIFY(f.school->exec(QStringLiteral("DROP TABLE ") + table.value(0)));
    }

    RecordingUi ui;
    ui.answers = {IdYes}; // the roster import asks first: rebuild
    transfer(*f.session, ui);
    QStringList expected;
    for (const QString &text : texts)
        expected.append(text.contains(QLatin1String("%1"))
                            ? text.arg(QDir::toNativeSeparators(f.marking.path()))
                            : text);
    QCOMPARE(ui.texts(), expected);
    QCOMPARE(ui.lastFlags(), flags);
}

QTEST_GUILESS_MAIN(TestUserTexts)
#include "tst_usertexts.moc"
