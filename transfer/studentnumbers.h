#pragma once
// The ready rows of the exports by student number. The roster keeps apart two exam numbers that
// share a student number, and students without one; the exports, whose records and file lines go
// by student number, count where two such rows land in one place.
#include <QHash>
#include <QString>
#include <QVector>
#include <vector>

namespace exam {

// Numbers the distinct student numbers of the ready rows in order of first appearance. The rows
// come subject by subject, each subject's students in class and seat order, so a row's student is
// nearly always the one after the previous row's: that guess is tried first, the hash only when
// it fails.
class StudentNumbers
{
public:
    // The student number of the guess; the empty text when there is none.
    const QString &guess() const
    {
        static const QString none;
        return m_next < m_students.size() ? m_students.at(m_next) : none;
    }

    int numberOf(const QString &student)
    {
        if (m_next < m_students.size()) {
            const QString &guessed = m_students.at(m_next);
            if (student.isSharedWith(guessed) || student == guessed)
                return int(m_next++);
        }
        auto found = m_numbers.constFind(student);
        if (found == m_numbers.constEnd()) {
            found = m_numbers.insert(student, int(m_students.size()));
            m_students.append(student);
        }
        m_next = found.value() + 1;
        return found.value();
    }

private:
    QVector<QString> m_students; // by number
    QHash<QString, int> m_numbers;
    qsizetype m_next = 0; // the guess for the next row
};

// Whether an earlier row had the same student number and subject: its score and the later one
// go into one place, and the later one stays. The rows come subject by subject; `subjectRun`
// counts the runs of one subject from 1.
class SamePlaces
{
public:
    bool seenBefore(int student, int subjectRun)
    {
        if (size_t(student) >= m_lastRun.size())
            m_lastRun.resize(size_t(student) + 1, 0);
        int &last = m_lastRun[size_t(student)];
        const bool seen = last == subjectRun;
        last = subjectRun;
        return seen;
    }

private:
    std::vector<int> m_lastRun; // by student: the subject run it was last seen in, 0 for none
};

} // namespace exam
