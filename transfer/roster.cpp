// The exam roster of the current assessment: one row per student and exam subject of the
// student's grade, rebuilt from scratch or updated so that existing scores survive.
#include "db/session.h"
#include "db/snapshot.h"
#include "db/sqlitedirect.h"
#include "db/statement.h"
#include "settings/blanks.h"
#include "settings/numeric.h"
#include "transfer/examdata.h"
#include "transfer/refusedrows.h"
#include "transfer/rosterkeys.h"
#include "transfer/texts.h"
#include "transfer/transferrun.h"
#include "transfer/transfers.h"
#include "transfer/unexportedscores.h"

#include <algorithm>
#include <array>
#include <optional>
#include <QHash>
#include <QSet>
#include <QVector>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace exam {

namespace {

using rosterkeys::appendKeyText;
using rosterkeys::Existing;
using rosterkeys::ExistingRows;
using rosterkeys::keyText;
using rosterkeys::textOfKey;

const QString Group = QStringLiteral("00");
constexpr QByteArrayView GroupUtf8("00");

struct Student
{
    QString sid;
    QString examno;
    QString name;
    QString cls;        // the exam number's first three characters
    QString seat;       // and the two after them
    int classRun = 0;   // the same for the students of one class in a row, and no others
    std::string sidKey; // sid and examno as key bytes
    std::string examnoKey;
    // their part of the hash of a roster key (ExistingRows::hashPart)
    ExistingRows::KeyHash keyHash = 0;

    // The student's values of an inserted row, encoded once for all the student's subjects and
    // kept in one block, which each row then reads in one place.
    enum Field { Sid, Cls, Seat, Examno, Name, FieldCount };
    QByteArray utf8;
    std::array<qsizetype, FieldCount + 1> bounds{};
    QByteArrayView utf8Of(Field field) const
    {
        return QByteArrayView(utf8).sliced(bounds[field], bounds[field + 1] - bounds[field]);
    }
    void encode()
    {
        const QString *texts[FieldCount] = {&sid, &cls, &seat, &examno, &name};
        for (int field = 0; field < FieldCount; ++field) {
            bounds[field] = utf8.size();
            utf8 += texts[field]->toUtf8();
        }
        bounds[FieldCount] = utf8.size();
    }
};

// The students of one grade, and whether two of them share both student and exam number.
struct Grade
{
    QVector<Student> students;
    bool twins = false;
};

using PairKey = std::pair<QString, QString>;

class RosterBuilder
{
public:
    RosterBuilder(Session &session, const Assessment &assessment, TransferRun &run)
        : m_session(session), m_exam(session.markingConnection()), m_run(run),
          m_byRowid(m_exam.driverName() == QLatin1String("QSQLITE")),
          // For students without a student number, or given one since: see readNumberless.
          m_numberlessRowsSql(QStringLiteral("select examno,sub,namec from ") +
                              assessment.rosterTable + QStringLiteral(" where sid=''")),
          m_numberGivenSql(QStringLiteral("update ") + assessment.rosterTable +
                           QStringLiteral(" set sid=?") +
                           (m_byRowid ? QStringLiteral(" where rowid=?")
                                      : QStringLiteral(" where sid='' and examno=? and sub=? and "
                                                       "examsnot='1'"))),
          m_insert(m_exam, QStringLiteral("insert into ") + assessment.rosterTable +
                               QStringLiteral("(sid,class,seat,examno,namec,sub,tchno,gro,"
                                              "examsnot,score,score1,score2,spec) "
                                              "values (?,?,?,?,?,?,?,?,'0',0,0,0,0)")),
          // The old exam number belongs in the selection too: a student number shared by two
          // students must not rewrite the other one's row. On SQLite the row id read with the
          // snapshot selects the very rows, so that a file without indexes is not searched
          // through once per row.
          m_update(m_exam, QStringLiteral("update ") + assessment.rosterTable +
                               QStringLiteral(" set examsnot='0',class=?,seat=?,examno=?,"
                                              "namec=?,tchno=?,gro=? where ") +
                               (m_byRowid ? QStringLiteral("rowid=?")
                                          : QStringLiteral("sid=? and examno=? and sub=? and "
                                                           "examsnot='1'")))
    {
    }

    // Reads the teachers and, for an update, the rows that already exist, once for the whole
    // run. A rebuild empties the roster: it needs no rows.
    bool loadSnapshots(const Assessment &assessment, bool existingRows)
    {
        const auto courses =
            openSnapshot(m_exam, QStringLiteral("select clsno,subjno,tchno from course"));
        if (!courses)
            return false;
        std::optional<Snapshot> keys = Snapshot();
        if (existingRows) {
            const QString keysSql = QStringLiteral("select sid,examno,sub") +
                                    (m_byRowid ? QStringLiteral(",rowid") : QString()) +
                                    QStringLiteral(" from ") + assessment.rosterTable;
            // The whole roster: read straight into the table of existing rows where it can be.
            if (auto cursor = SqliteCursor::open(m_exam, keysSql)) {
                std::string parts[3];
                while (cursor->next()) {
                    bool nullKey = false;
                    for (int column = 0; column < 3; ++column) {
                        parts[column].clear();
                        const QByteArrayView ascii = cursor->asciiText(column);
                        if (!ascii.isNull())
                            parts[column].append(ascii.data(), size_t(ascii.size()));
                        else if (cursor->isNull(column))
                            nullKey = true;
                        else
                            appendKeyText(parts[column], cursor->text(column));
                    }
                    addExisting(nullKey, parts[0], parts[1], parts[2],
                                m_byRowid ? cursor->number(3) : 0);
                }
                if (cursor->failed())
                    return false;
            } else {
                keys = openSnapshot(m_exam, keysSql);
            }
        }
        if (!keys)
            return false;
        if (keys->size() > 0)
            m_allRowids.reserve(keys->size());
        for (int row = 0; row < keys->size(); ++row) {
            const QVariant sid = keys->value(row, 0);
            const QVariant examno = keys->value(row, 1);
            const QVariant sub = keys->value(row, 2);
            addExisting(sid.isNull() || examno.isNull() || sub.isNull(), keyText(sid.toString()),
                        keyText(examno.toString()), keyText(sub.toString()),
                        m_byRowid ? keys->value(row, 3).toLongLong() : 0);
        }
        m_continued.assign(size_t(m_allRowids.size()), false);
        for (int row = 0; row < courses->size(); ++row) {
            const QVariant cls = courses->value(row, 0);
            const QVariant subject = courses->value(row, 1);
            if (cls.isNull() || subject.isNull())
                continue;
            // The first row of a class and subject is the one that counts.
            const PairKey key{cls.toString(), subject.toString()};
            if (!m_teachers.contains(key))
                m_teachers.insert(key, textOf(courses->value(row, 2)));
        }
        return true;
    }

    // One row of the roster as it was, its key as key bytes; `nullKey` when its sid, examno or
    // sub is Null.
    void addExisting(bool nullKey, std::string_view sid, std::string_view examno,
                     std::string_view sub, qint64 rowid)
    {
        if (m_byRowid)
            m_allRowids.append(rowid);
        if (nullKey)
            return; // no statement could select it again
        m_anyNumberlessRow = m_anyNumberlessRow || sid.empty();
        Existing &existing = m_existing.add(sid, examno, sub);
        if (m_byRowid)
            (existing.first < 0 ? existing.first : existing.more.emplace_back()) =
                m_allRowids.size() - 1;
    }

    // Writes the rows of one subject for the students of one grade. False when the students
    // could not be read.
    bool writeSubject(const QString &grade, const QString &subno)
    {
        const Grade *found = studentsOf(grade);
        if (!found)
            return false;
        const QVector<Student> &students = found->students;
        m_metStudents = m_metStudents || !students.isEmpty();
        // A grade and subject listed twice in the settings (or two grades that match the same
        // exam numbers) meet the same students again, as does a student listed twice in `name`;
        // each student and subject gets one row. Only then is each row looked up among the rows
        // already written for the subject.
        QStringList &earlierGrades = m_gradesOfSubject[subno];
        if (earlierGrades.contains(grade))
            return true; // every one of them has the row already
        std::optional<QSet<PairKey>> produced;
        bool shared = found->twins;
        for (const QString &earlier : std::as_const(earlierGrades))
            shared = shared || shareStudents(grade, earlier);
        if (shared) {
            produced.emplace();
            for (const QString &earlier : std::as_const(earlierGrades)) {
                for (const Student &student : m_students.constFind(earlier)->students)
                    produced->insert({student.sid, student.examno});
            }
        }
        earlierGrades.append(grade);
        m_teacherClassRun = 0;
        m_subnoUtf8 = subno.toUtf8();
        const std::string subKey = keyText(subno);
        for (qsizetype i = 0; i < students.size(); ++i) {
            const Student &student = students.at(i);
            bool written = false;
            if (produced) {
                const qsizetype before = produced->size();
                produced->insert({student.sid, student.examno});
                written = produced->size() == before;
            }
            if (!written)
                writeStudent(student, subno, subKey);
            if (m_readFailed)
                return false;
            if (i + 1 < students.size())
                m_run.ui().pumpEvents();
        }
        return true;
    }

    // On SQLite an update marks stale only the rows it did not continue, once it has written
    // its rows (markStale), rather than every row before: a run that continues every row then
    // rewrites each of them once. Elsewhere every row is marked first, and a row is selected
    // again by its key and stale mark.
    bool marksStaleAtEnd() const { return m_byRowid; }

    // Marks stale every row of the snapshot that no update of this run continued; `anyStale`
    // tells whether there was one. False when a row could not be marked.
    bool markStale(const Assessment &assessment, bool *anyStale)
    {
        *anyStale = false;
        std::optional<Statement> mark;
        for (qsizetype row = 0; row < m_allRowids.size(); ++row) {
            if (m_continued[size_t(row)])
                continue;
            const qint64 rowid = m_allRowids.at(row);
            *anyStale = true;
            if (!mark)
                mark.emplace(m_exam, QStringLiteral("update ") + assessment.rosterTable +
                                         QStringLiteral(" set examsnot='1' where rowid=?"));
            if (!mark->exec({rowid}))
                return false;
        }
        return true;
    }

    int refused() const { return m_refused.count(); }
    const RefusedRows &refusedRows() const { return m_refused; }
    // Some grade of the run had students in `name`.
    bool metStudents() const { return m_metStudents; }

    // The rows still marked stale that carry a score, an absent mark or an export state: what the
    // final removal would take with it. Nothing when they cannot be counted.
    std::optional<int> staleRowsWithMarks(const Assessment &assessment) const
    {
        return count(QStringLiteral("select count(*) from ") + assessment.rosterTable +
                     QStringLiteral(" where examsnot='1' and (score<>0 or score1<>0 or "
                                    "score2<>0 or spec<>0 or abs<>0 or upload<>0)"));
    }

    // Of those, the rows whose score or absent mark has not reached the school database: ready
    // for the export, or marked and not exported yet. Their removal loses what the marking
    // program holds alone.
    std::optional<int> staleRowsNotExported(const Assessment &assessment) const
    {
        return count(QStringLiteral("select count(*) from ") + assessment.rosterTable +
                     QStringLiteral(" where examsnot='1' and (") + notExportedCondition() +
                     QLatin1Char(')'));
    }

    // The same over the whole roster, which a rebuild empties.
    std::optional<int> rowsNotExported(const Assessment &assessment) const
    {
        return count(QStringLiteral("select count(*) from ") + assessment.rosterTable +
                     QStringLiteral(" where ") + notExportedCondition());
    }

private:
    // The single number that `sql` selects; nothing when it cannot be read.
    std::optional<int> count(const QString &sql) const
    {
        const auto result = openSnapshot(m_exam, sql);
        if (!result || result->size() != 1)
            return std::nullopt;
        return result->value(0, 0).toInt();
    }

    // Whether a student of one grade, by student and exam number, is also one of the other's: a
    // subject of both is then written once for them. Grades apart, as nearly always, need no set
    // of the students written for each subject. Both grades have been read.
    bool shareStudents(const QString &grade, const QString &other)
    {
        const PairKey key = grade < other ? PairKey{grade, other} : PairKey{other, grade};
        const auto known = m_sharing.constFind(key);
        if (known != m_sharing.constEnd())
            return known.value();
        QSet<PairKey> ids;
        for (const Student &student : m_students.constFind(other)->students)
            ids.insert({student.sid, student.examno});
        bool shared = false;
        for (const Student &student : m_students.constFind(grade)->students)
            shared = shared || ids.contains({student.sid, student.examno});
        m_sharing.insert(key, shared);
        return shared;
    }

    // The students whose exam number begins with `grade`; read once per grade, since the
    // student table does not change during the run.
    const Grade *studentsOf(const QString &grade)
    {
        auto found = m_students.constFind(grade);
        if (found != m_students.constEnd())
            return &found.value();
        // LIKE only narrows the search: a "%", "_" or "[" in the grade is a character to match,
        // not a pattern, and LIKE ignores case; the exact prefix test below decides.
        QString pattern = grade;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            if (pattern.at(i) == u'%' || pattern.at(i) == u'_' || pattern.at(i) == u'[') {
                pattern.truncate(i);
                break;
            }
        }
        const auto rs = openSnapshot(
            m_exam,
            QStringLiteral("select sid,examno,name from name where examno like ? order by examno"),
            {pattern + QLatin1Char('%')});
        if (!rs)
            return nullptr;
        Grade students;
        students.students.reserve(rs->size());
        QSet<PairKey> seen;
        for (int row = 0; row < rs->size(); ++row) {
            if (!textOf(rs->value(row, 1)).startsWith(grade))
                continue;
            Student student;
            student.sid = trimmedRightBlanks(textOf(rs->value(row, 0)));
            student.examno = trimmedRightBlanks(textOf(rs->value(row, 1)));
            student.name = textOf(rs->value(row, 2));
            student.cls = student.examno.left(3);
            student.seat = student.examno.mid(3, 2);
            student.sidKey = keyText(student.sid);
            student.examnoKey = keyText(student.examno);
            student.keyHash = ExistingRows::hashPart(
                ExistingRows::hashPart(ExistingRows::HashStart, student.sidKey), student.examnoKey);
            student.encode();
            // Sorted by exam number, a class's students come one after another.
            if (students.students.isEmpty() || students.students.constLast().cls != student.cls)
                ++m_classRuns;
            student.classRun = m_classRuns;
            const qsizetype before = seen.size();
            seen.insert({student.sid, student.examno});
            students.twins = students.twins || seen.size() == before;
            students.students.append(std::move(student));
        }
        return &m_students.insert(grade, std::move(students)).value();
    }

    // The teacher of a student's class in the subject being written; the students come class by
    // class, so the last class's answer is kept.
    const QString &teacherOf(const Student &student, const QString &subno)
    {
        if (m_teacherClassRun != student.classRun) {
            m_teacherClassRun = student.classRun;
            m_teacher = lookUpTeacher(student.cls, subno);
            m_teacherUtf8 = m_teacher.toUtf8();
        }
        return m_teacher;
    }

    QString lookUpTeacher(const QString &cls, const QString &subno) const
    {
        const auto found = m_teachers.constFind({cls, subno});
        if (found == m_teachers.constEnd() || m_session.dedicatedOperator > 0)
            return texts::NoTeacherNo;
        const QString teacher = trimmedRightBlanks(found.value());
        return teacher.isEmpty() ? texts::NoTeacherNo : teacher;
    }

    // The existing rows that this student's row of the subject continues, taken out of reach of
    // other students. First the rows under the student's own number and exam number; otherwise
    // rows under the student's number whose exam number nobody with that number holds any more:
    // the student changed class or seat, and the row's marks follow. Rows written without a
    // number go to the student they were decided for: see readNumberless.
    ExistingRows::Entry *takeExistingRow(const Student &student, const std::string &subKey)
    {
        if (m_existing.entries().empty())
            return nullptr; // a rebuild, or an empty roster
        const ExistingRows::KeyHash hash = ExistingRows::hashPart(student.keyHash, subKey);
        ExistingRows::Entry *own =
            m_existing.findInOrder(hash, student.sidKey, student.examnoKey, subKey);
        if (!student.sid.isEmpty()) {
            if (own && !own->rows.taken) {
                own->rows.taken = true;
                return own;
            }
            for (const qint32 index : entriesOf(student.sidKey, subKey)) {
                ExistingRows::Entry &row = m_existing.entries()[size_t(index)];
                if (row.rows.taken)
                    continue;
                const std::optional<bool> held =
                    holds(student.sid, textOfKey(m_existing.examno(row)));
                if (!held)
                    return nullptr; // the run fails: see writeSubject
                if (!*held) {
                    row.rows.taken = true;
                    return &row;
                }
            }
        }
        if (!m_anyNumberlessRow || !readNumberless())
            return nullptr; // when the rows could not be read, the run fails: see writeSubject
        const auto found =
            m_numberlessOwners.find(pairKey(pairKey(student.sidKey, student.examnoKey), subKey));
        if (found == m_numberlessOwners.end())
            return nullptr;
        ExistingRows::Entry &row = m_existing.entries()[size_t(found->second)];
        if (row.rows.taken)
            return nullptr;
        row.rows.taken = true;
        return &row;
    }

    // Reads, at the first question, the roster rows written without a student number and decides
    // once, whatever order the students come in, whose rows they are (m_numberlessOwners):
    // - the student without a number at the row's exam number who bears its name;
    // - otherwise the one student who can be it: bearing its name, either at its exam number with
    //   a number given since (when nobody without a number holds that exam number), or without a
    //   number at another exam number that has no row of that name (two such students changed
    //   places, or one moved to a free seat);
    // - otherwise the one student without a number at its exam number, who had the name
    //   corrected, unless that student already has a row of the subject by name.
    // A row that two students could be, or a student whom two rows could be, goes to nobody: it
    // stays stale, and its marks are asked about or counted as the update's other stale rows are.
    // False when the rows or `name` cannot be read.
    bool readNumberless()
    {
        if (m_numberlessRead)
            return true;
        if (!holds(QString(), QString()).has_value()) // reads `name`
            return false;
        const auto rows = openSnapshot(m_exam, m_numberlessRowsSql);
        if (!rows) {
            m_readFailed = true;
            return false;
        }
        m_numberlessRead = true;
        struct Row
        {
            qint32 entry;
            QString examno; // right blanks removed, as the students' are
            std::string sub;
            QString name;
        };
        std::vector<Row> numberless;
        std::unordered_map<std::string, QString> nameAt; // exam number and subject -> name
        for (int row = 0; row < rows->size(); ++row) {
            const QString examno = textOf(rows->value(row, 0));
            const std::string examnoKey = keyText(examno);
            const std::string sub = keyText(textOf(rows->value(row, 1)));
            const ExistingRows::KeyHash hash = ExistingRows::hashPart(
                ExistingRows::hashPart(ExistingRows::hashPart(ExistingRows::HashStart, {}),
                                       examnoKey),
                sub);
            const ExistingRows::Entry *entry = m_existing.find(hash, {}, examnoKey, sub);
            if (!entry)
                continue; // a Null key: never selected again
            Row r{qint32(entry - m_existing.entries().data()), trimmedRightBlanks(examno), sub,
                  trimmedRightBlanks(textOf(rows->value(row, 2)))};
            nameAt[pairKey(keyText(r.examno), sub)] = r.name;
            numberless.push_back(std::move(r));
        }

        std::unordered_map<std::string, qint32> owners;
        std::unordered_set<std::string> contested; // students whom two rows could be
        const auto give = [&](const QString &sid, const QString &examno, const Row &row) {
            const std::string student = pairKey(pairKey(keyText(sid), keyText(examno)), row.sub);
            if (contested.count(student))
                return;
            const auto [owner, added] = owners.emplace(student, row.entry);
            if (!added && owner->second != row.entry) {
                owners.erase(student);
                contested.insert(student);
            }
        };
        std::vector<const Row *> corrected;
        for (const Row &row : numberless) {
            const QList<std::pair<QString, QString>> here = m_studentsAt.value(row.examno);
            const auto numberlessHere = std::count_if(
                here.begin(), here.end(), [](const auto &s) { return s.first.isEmpty(); });
            if (std::any_of(here.begin(), here.end(), [&](const auto &s) {
                    return s.first.isEmpty() && s.second == row.name;
                })) {
                give(QString(), row.examno, row);
                continue;
            }
            QList<std::pair<QString, QString>> candidates; // sid and exam number
            if (numberlessHere == 0) {
                for (const auto &[sid, name] : here) {
                    if (name == row.name)
                        candidates.append({sid, row.examno});
                }
            }
            for (const QString &examno : m_numberlessStudents.value(row.name)) {
                const auto at = nameAt.find(pairKey(keyText(examno), row.sub));
                if (examno != row.examno && (at == nameAt.end() || at->second != row.name))
                    candidates.append({QString(), examno});
            }
            if (candidates.size() == 1)
                give(candidates.first().first, candidates.first().second, row);
            else if (candidates.isEmpty() && numberlessHere == 1)
                corrected.push_back(&row);
        }
        // A corrected name only where the student has no row of the subject by name, and no
        // student with a number who bears the row's name lacks a row of the subject: that one
        // may be the row's student, given a number and moved since.
        for (const Row *row : corrected) {
            const std::string student =
                pairKey(pairKey(std::string_view(), keyText(row->examno)), row->sub);
            if (owners.count(student) || contested.count(student))
                continue;
            const QList<std::pair<QString, QString>> named = m_studentsNamed.value(row->name);
            if (std::none_of(named.begin(), named.end(), [&](const auto &s) {
                    return !s.first.isEmpty() && entriesOf(keyText(s.first), row->sub).empty();
                }))
                give(QString(), row->examno, *row);
        }
        m_numberlessOwners = std::move(owners);
        return true;
    }

    // Gives the rows of `entry`, written without a student number, the student's number.
    bool giveNumber(const Student &student, const ExistingRows::Entry &entry)
    {
        if (!m_numberGiven)
            m_numberGiven.emplace(m_exam, m_numberGivenSql);
        if (!m_byRowid)
            return m_numberGiven->exec({student.sid, textOfKey(m_existing.examno(entry)),
                                        textOfKey(m_existing.sub(entry))});
        for (qsizetype i = -1; i < entry.rows.more.size(); ++i) {
            const qsizetype row = i < 0 ? entry.rows.first : entry.rows.more.at(i);
            if (row >= 0 && !m_numberGiven->exec({student.sid, m_allRowids.at(row)}))
                return false;
        }
        return true;
    }

    // Whether a row of `name` has this student and exam number. Only a student who changed class
    // or seat asks, and readNumberless, so `name` is read at the first question. Nothing when it
    // cannot be read.
    std::optional<bool> holds(const QString &sid, const QString &examno)
    {
        if (!m_heldRead) {
            const auto holders =
                openSnapshot(m_exam, QStringLiteral("select sid,examno,name from name"));
            if (!holders) {
                m_readFailed = true;
                return std::nullopt;
            }
            m_heldRead = true;
            for (int row = 0; row < holders->size(); ++row) {
                const QString sid = trimmedRightBlanks(textOf(holders->value(row, 0)));
                const QString examno = trimmedRightBlanks(textOf(holders->value(row, 1)));
                const QString name = trimmedRightBlanks(textOf(holders->value(row, 2)));
                m_held.insert({sid, examno});
                // A student listed twice in `name` is one student here.
                QList<std::pair<QString, QString>> &here = m_studentsAt[examno];
                if (!here.contains({sid, name})) {
                    here.append({sid, name});
                    m_studentsNamed[name].append({sid, examno});
                }
                if (sid.isEmpty() && !m_numberlessStudents[name].contains(examno))
                    m_numberlessStudents[name].append(examno);
            }
        }
        return m_held.contains({sid, examno});
    }

    // The existing keys under a student number and subject, in the order read. Only a student
    // without a row under the own exam number asks, so they are gathered at the first such
    // question.
    const std::vector<qint32> &entriesOf(const std::string &sidKey, const std::string &subKey)
    {
        if (!m_entriesBuilt) {
            m_entriesBuilt = true;
            const std::vector<ExistingRows::Entry> &entries = m_existing.entries();
            for (size_t i = 0; i < entries.size(); ++i) {
                const std::string_view sid = m_existing.sid(entries[i]);
                if (!sid.empty())
                    m_entriesOf[pairKey(sid, m_existing.sub(entries[i]))].push_back(qint32(i));
            }
        }
        static const std::vector<qint32> none;
        const auto found = m_entriesOf.find(pairKey(sidKey, subKey));
        return found == m_entriesOf.end() ? none : found->second;
    }

    // Two key texts as one, told apart by the first one's length.
    static std::string pairKey(std::string_view first, std::string_view second)
    {
        const quint32 size = quint32(first.size());
        std::string key(reinterpret_cast<const char *>(&size), sizeof size);
        key.append(first).append(second);
        return key;
    }

    void writeStudent(const Student &student, const QString &subno, const std::string &subKey)
    {
        const QString &teacher = teacherOf(student, subno);
        bool ok;
        const Statement *last = &m_insert;
        if (ExistingRows::Entry *existing = takeExistingRow(student, subKey)) {
            last = &m_update;
            int affected = 0;
            ok = !m_existing.sid(*existing).empty() || student.sid.isEmpty() ||
                 giveNumber(student, *existing);
            if (!ok)
                last = &*m_numberGiven; // prepared by giveNumber
            else
                ok = update(student, teacher, subno, *existing, &affected);
            // The row is gone after all: the student still needs one.
            if (ok && affected == 0) {
                last = &m_insert;
                ok = insert(student);
            }
        } else {
            if (m_readFailed)
                return;
            ok = insert(student);
        }
        if (!ok)
            m_refused.add(student.examno + QLatin1Char(' ') + student.name + QLatin1Char(' ') +
                              subno,
                          last->lastError());
    }

    // Refreshes the existing rows of `entry` (the student's number, its exam number and `subno`)
    // with the student's values and the teacher last looked up: `teacher`, which on SQLite is
    // bound as the UTF-8 that teacherOf() kept with it. `affected` counts the rows.
    bool update(const Student &student, const QString &teacher, const QString &subno,
                const ExistingRows::Entry &entry, int *affected)
    {
        *affected = 0;
        const Existing &existing = entry.rows;
        if (!m_byRowid) {
            const std::string_view oldExamnoKey = m_existing.examno(entry);
            const QString oldExamno =
                oldExamnoKey == student.examnoKey ? student.examno : textOfKey(oldExamnoKey);
            // One list for every row of the run, its values replaced in place; the class, teacher
            // and group only when they change.
            QVariantList &values = m_values;
            if (values.size() != 9) {
                values.resize(9);
                values[5] = Group;
            }
            setText(values[0], student.cls);
            values[1] = student.seat;
            values[2] = student.examno;
            values[3] = student.name;
            setText(values[4], teacher);
            values[6] = student.sid;
            values[7] = oldExamno;
            values[8] = subno;
            const bool ok = m_update.exec(values);
            *affected = m_update.rowsAffected();
            return ok;
        }
        // Every row under the key, as the keyed statement would take them.
        EncodedValue values[] = {student.utf8Of(Student::Cls),
                                 student.utf8Of(Student::Seat),
                                 student.utf8Of(Student::Examno),
                                 student.utf8Of(Student::Name),
                                 m_teacherUtf8,
                                 GroupUtf8,
                                 qint64(0)};
        for (qsizetype i = -1; i < existing.more.size(); ++i) {
            const qsizetype row = i < 0 ? existing.first : existing.more.at(i);
            if (row < 0)
                break;
            values[6] = EncodedValue(m_allRowids.at(row));
            if (!m_update.execEncoded(values))
                return false;
            *affected += m_update.rowsAffected();
            if (m_update.rowsAffected() > 0)
                m_continued[size_t(row)] = true;
        }
        return true;
    }

    // Inserts the student's row of the subject being written, with the teacher last looked up.
    bool insert(const Student &student)
    {
        const EncodedValue values[] = {student.utf8Of(Student::Sid),
                                       student.utf8Of(Student::Cls),
                                       student.utf8Of(Student::Seat),
                                       student.utf8Of(Student::Examno),
                                       student.utf8Of(Student::Name),
                                       m_subnoUtf8,
                                       m_teacherUtf8,
                                       GroupUtf8};
        return m_insert.execEncoded(values);
    }

    // Sets a value to a text unless it holds that very text already.
    static void setText(QVariant &value, const QString &text)
    {
        if (value.metaType().id() != QMetaType::QString ||
            !static_cast<const QString *>(value.constData())->isSharedWith(text))
            value = text;
    }

    Session &m_session;
    QSqlDatabase m_exam;
    TransferRun &m_run;
    const bool m_byRowid; // rows are selected by SQLite's row id
    const QString m_numberlessRowsSql; // see readNumberless
    const QString m_numberGivenSql;    // see giveNumber
    Statement m_insert;
    Statement m_update;
    std::optional<Statement> m_numberGiven; // see giveNumber, prepared when first needed
    ExistingRows m_existing;       // the rows that were there, by key
    QVector<qint64> m_allRowids;   // on SQLite: the row id of every row that was there
    std::vector<bool> m_continued; // in the same order: those this run updated
    // sid and sub -> their keys with a student number, in the order read, when asked
    std::unordered_map<std::string, std::vector<qint32>> m_entriesOf;
    bool m_entriesBuilt = false;
    QVariantList m_values; // of the statement being run
    QSet<PairKey> m_held;  // sid and examno of every row of `name`, when asked
    QHash<QString, QStringList> m_numberlessStudents; // read with m_held: name -> exam numbers
    QHash<QString, QList<std::pair<QString, QString>>> m_studentsAt;    // examno -> sid and name
    QHash<QString, QList<std::pair<QString, QString>>> m_studentsNamed; // name -> sid and examno
    bool m_anyNumberlessRow = false; // a roster row was written without a student number
    // Read with m_held (see readNumberless): the student (sid, examno and sub as one key) that
    // each such row goes to, by its entry.
    bool m_numberlessRead = false;
    std::unordered_map<std::string, qint32> m_numberlessOwners;
    bool m_heldRead = false;
    bool m_readFailed = false;          // `name` could not be read: the run fails
    QHash<PairKey, QString> m_teachers; // clsno and subjno -> tchno
    QHash<QString, Grade> m_students;
    QHash<QString, QStringList> m_gradesOfSubject; // subno -> grades written for it, in order
    QHash<PairKey, bool> m_sharing;                // two grades -> whether they share students
    int m_classRuns = 0;                           // the class runs numbered so far
    int m_teacherClassRun = 0; // the class run whose teacher was looked up last; 0 for none
    QString m_teacher;
    QByteArray m_teacherUtf8;
    QByteArray m_subnoUtf8; // of the subject being written
    RefusedRows m_refused;
    bool m_metStudents = false;
};

QString sourceSql(const Assessment &assessment)
{
    return QStringLiteral("SELECT nieset.seyear,nieset.sesem,nieset.year,nieset.subno,nieset.s1,"
                          "nieset.s2,nieset.s3,subdat.scname FROM nieset LEFT OUTER JOIN subdat "
                          "ON (nieset.subno=subdat.subno) WHERE subdat.scname IS NOT NULL AND "
                          "nieset.seyear=? AND nieset.") +
           assessment.flagColumn + QStringLiteral("='1' ORDER BY nieset.year,nieset.subno");
}

// How one attempt of a roster run ended: with its last message shown, or stopped before an
// update would remove rows not exported yet (`notExported` of them), nothing written.
struct RosterAttempt
{
    bool finished = true;
    int notExported = 0;
};

// One roster run, written in one transaction. A run that would remove more than
// `removableNotExported` rows whose scores were never exported stops short of it.
RosterAttempt writeRoster(Session &session, TransferRun &run, const Assessment &assessment,
                          bool rebuild, int removableNotExported)
{
    const QString prefix = session.termPrefix();
    const QSqlDatabase exam = session.markingConnection();
    const auto source = openSnapshot(session.schoolConnection(), sourceSql(assessment),
                                     {threeDigitYear(session.schoolYear)});
    if (!source) {
        run.message(prefix + texts::RosterFailed + unreachableSchoolReason(session), MbCritical);
        return {};
    }
    run.ui().pumpEvents();
    run.showProgress();
    if (source->size() < 1) {
        run.message(prefix + texts::RosterEmpty, MbInformation);
        return {};
    }

    // The whole run is one transaction: a failure, a refused lock or a killed program leaves the
    // roster exactly as it was. The marking database is read inside it, so that the rows the run
    // decides on are the rows it writes.
    Transaction transaction(exam);
    RosterBuilder builder(session, assessment, run);
    if (!transaction.isActive() || !builder.loadSnapshots(assessment, !rebuild)) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::RosterFailed, MbCritical);
        return {};
    }
    // A rebuild asks before it empties a roster that holds scores not exported yet: the roster
    // question's default answer is the rebuild.
    int clearedNotExported = 0;
    if (rebuild) {
        const std::optional<int> notExported = builder.rowsNotExported(assessment);
        if (!notExported) {
            transaction.rollback(); // the box must not keep the database locked
            run.message(prefix + texts::RosterFailed, MbCritical);
            return {};
        }
        if (*notExported > removableNotExported) {
            transaction.rollback();
            return {false, *notExported};
        }
        clearedNotExported = *notExported;
    }
    const bool markFirst = rebuild || !builder.marksStaleAtEnd();
    const QString modeSql = rebuild ? QStringLiteral("delete from ") + assessment.rosterTable
                                    : QStringLiteral("update ") + assessment.rosterTable +
                                          QStringLiteral(" set examsnot='1'");
    if (markFirst && !execute(exam, modeSql)) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::RosterFailed, MbCritical);
        return {};
    }
    const int yearColumn = source->columnIndex(QStringLiteral("year"));
    const int subnoColumn = source->columnIndex(QStringLiteral("subno"));
    run.startPass(source->size());
    bool complete = true;
    for (int row = 0; row < source->size(); ++row) {
        const QString subno = trimmedRightBlanks(textOf(source->value(row, subnoColumn)));
        if (subno.size() == 6 &&
            !builder.writeSubject(textOf(source->value(row, yearColumn)), subno)) {
            complete = false;
            break;
        }
        run.step();
    }

    // An update that met no student at all (an empty student table) would take the whole roster
    // with it: it changes nothing, its stale marks included.
    if (!rebuild && complete && !builder.metStudents()) {
        transaction.rollback();
        run.message(prefix + texts::RosterNoStudents, MbExclamation);
        return {};
    }
    bool anyStale = !rebuild;
    const bool marked = markFirst || !complete || builder.markStale(assessment, &anyStale);
    // Stale rows go only when every row of the run was written: otherwise a refused row would
    // take the scores of its earlier version with it.
    const bool removeStale = !rebuild && complete && builder.refused() == 0 && anyStale;
    // Rows whose scores exist nowhere else are removed only when the user said so: the question
    // is asked with the roster as it was, and a Yes runs the update again.
    if (removeStale) {
        const std::optional<int> notExported = builder.staleRowsNotExported(assessment);
        if (notExported && *notExported > removableNotExported) {
            transaction.rollback();
            return {false, *notExported};
        }
        complete = complete && notExported.has_value();
    }
    const std::optional<int> removedWithMarks =
        removeStale ? builder.staleRowsWithMarks(assessment) : std::optional<int>(0);
    if (!complete || !marked || !removedWithMarks ||
        (removeStale && !execute(exam, QStringLiteral("delete from ") + assessment.rosterTable +
                                           QStringLiteral(" where examsnot='1'"))) ||
        !transaction.commit()) {
        transaction.rollback(); // the box must not keep the database locked
        run.message(prefix + texts::RosterFailed, MbCritical);
        return {};
    }
    // Rows cleared after the user's Yes are said once more, for whoever reads a batch run's log.
    const QString done = prefix + texts::RosterDone +
                         (clearedNotExported > 0
                              ? QStringLiteral("\r\n") +
                                    texts::UnexportedRowsCleared.arg(clearedNotExported)
                              : QString());
    if (builder.refused() > 0) {
        run.message(done + QStringLiteral("\r\n") +
                        builder.refusedRows().report(run.ui(), session.appPath,
                                                     prefix + transferOf(texts::RosterDone)),
                    MbCritical);
        return {};
    }
    if (*removedWithMarks > 0) {
        run.message(done + QStringLiteral("\r\n") +
                        texts::RowsWithMarksRemoved.arg(*removedWithMarks),
                    MbExclamation);
        return {};
    }
    run.message(done, clearedNotExported > 0 ? MbExclamation : MbOk);
    return {};
}

} // namespace

void importRosterFromSettings(Session &session, TransferUi &ui)
{
    const auto assessment = requireAssessment(session, ui);
    if (!assessment)
        return;
    const int answer = ui.message(texts::RosterQuestion, MbYesNoCancel);
    if (answer != IdYes && answer != IdNo)
        return;
    const bool rebuild = answer == IdYes;

    TransferRun run(ui);
    const QString prefix = session.termPrefix();
    int removable = 0;
    for (;;) {
        const RosterAttempt attempt = writeRoster(session, run, *assessment, rebuild, removable);
        if (attempt.finished)
            return;
        // Enter keeps the scores: No is the default.
        const QString &question =
            rebuild ? texts::RebuildUnexportedQuestion : texts::UnexportedRowsQuestion;
        if (run.message(prefix + question.arg(attempt.notExported),
                        MbYesNoExclamation | MbDefaultButton2) != IdYes) {
            run.message(prefix + (rebuild ? texts::RebuildCancelled : texts::UnexportedRowsKept),
                        MbExclamation);
            return;
        }
        // Asked again should more such rows appear before the second attempt.
        removable = attempt.notExported;
    }
}

} // namespace exam
