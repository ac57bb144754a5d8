#pragma once
// The keys of the roster's existing rows (student number, exam number, subject) as compact bytes
// in one flat hash table: the roster update looks one up for every row it writes, and tens of
// thousands of keys then cost a few allocations, not several each.
#include <algorithm>
#include <cstring>
#include <QString>
#include <QStringView>
#include <QVector>
#include <string>
#include <string_view>
#include <vector>

namespace exam::rosterkeys {

// A text as the bytes of a roster key: plain ASCII as itself, anything else as 0xFF and its
// UTF-16 units. Two texts are equal exactly when their bytes are, and the codes and numbers of
// a key, nearly always ASCII, need no allocation of their own.
inline void appendKeyText(std::string &out, QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    bool ascii = true;
    for (qsizetype i = 0; ascii && i < size; ++i)
        ascii = units[i] < 0x80;
    if (ascii) {
        for (qsizetype i = 0; i < size; ++i)
            out.push_back(char(units[i]));
        return;
    }
    out.push_back('\xff');
    out.append(reinterpret_cast<const char *>(units), size_t(size) * sizeof(char16_t));
}

inline std::string keyText(QStringView text)
{
    std::string bytes;
    appendKeyText(bytes, text);
    return bytes;
}

inline QString textOfKey(std::string_view bytes)
{
    if (bytes.empty() || bytes.front() != '\xff')
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    // The units follow the marker at an odd place: copied, not read in place.
    QString text((bytes.size() - 1) / sizeof(char16_t), Qt::Uninitialized);
    std::memcpy(text.data(), bytes.data() + 1, size_t(text.size()) * sizeof(char16_t));
    return text;
}

// The existing rows under one key, and whether a student of this run has taken them.
struct Existing
{
    // On SQLite: the rows' places in the list of row ids read with the keys; nearly always just
    // one. Elsewhere none: the rows are found by their key.
    qsizetype first = -1;
    QVector<qsizetype> more;
    bool taken = false;
};

// The keys of the roster as it was, sid, examno and sub: one roster row. Two rows of `name` are
// one student only when both their student number and exam number agree, so an empty or shared
// student number never merges two students. Looked up once a row written, so it keeps the
// keys' bytes in one block and its slots in one array: tens of thousands of keys cost a few
// allocations, not several each.
// Every key is added before the first lookup: an add may move the entries and the bytes, so the
// entries, pointers and views handed out stay valid only until the next add.
class ExistingRows
{
public:
    // 64 bits on every platform: the upper half is kept in the slots.
    using KeyHash = quint64;

    struct Entry
    {
        KeyHash hash;
        quint32 offset; // of the sid's bytes in m_bytes; examno and sub follow
        quint32 sidSize;
        quint32 examnoSize;
        quint32 subSize;
        Existing rows;
    };

    // The hash of a key, computed in two steps: a student's own part once, the subject per row.
    static KeyHash hashPart(KeyHash hash, std::string_view part)
    {
        for (const char c : part)
            hash = (hash ^ quint8(c)) * 1099511628211ULL;
        return (hash ^ 0x100u) * 1099511628211ULL; // "ab","c" apart from "a","bc"
    }
    static constexpr KeyHash HashStart = 14695981039346656037ULL;

    // The entry of a key, made when it is new. One walk along the slots either finds the key or
    // ends at the free slot that the new entry takes.
    Existing &add(std::string_view sid, std::string_view examno, std::string_view sub)
    {
        const KeyHash hash = hashPart(hashPart(hashPart(HashStart, sid), examno), sub);
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        const quint32 fragment = quint32(hash >> 32);
        size_t slot = size_t(hash) & mask;
        for (; m_slots[slot].index >= 0; slot = (slot + 1) & mask) {
            const Slot &candidate = m_slots[slot];
            if (candidate.fragment != fragment)
                continue;
            Entry &entry = m_entries[size_t(candidate.index)];
            if (matches(entry, hash, sid, examno, sub))
                return entry.rows;
        }
        m_entries.push_back({hash,
                             quint32(m_bytes.size()),
                             quint32(sid.size()),
                             quint32(examno.size()),
                             quint32(sub.size()),
                             {}});
        m_bytes.append(sid).append(examno).append(sub);
        m_slots[slot] = {qint32(m_entries.size() - 1), fragment};
        return m_entries.back().rows;
    }

    // `hash` is hashPart of sid, examno and sub in that order.
    Entry *find(KeyHash hash, std::string_view sid, std::string_view examno, std::string_view sub)
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        const quint32 fragment = quint32(hash >> 32);
        for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const Slot &candidate = m_slots[slot];
            if (candidate.index < 0)
                return nullptr;
            // The entries lie far apart in memory: only a likely one is visited.
            if (candidate.fragment != fragment)
                continue;
            Entry &entry = m_entries[size_t(candidate.index)];
            if (matches(entry, hash, sid, examno, sub))
                return &entry;
        }
    }

    // The same as find(), trying first the entry after the one found last: a roster is mostly
    // asked for in the order its rows were read, and the next entry costs no visit to the slots.
    Entry *findInOrder(KeyHash hash, std::string_view sid, std::string_view examno,
                       std::string_view sub)
    {
        if (m_next < m_entries.size() && matches(m_entries[m_next], hash, sid, examno, sub))
            return &m_entries[m_next++];
        Entry *entry = find(hash, sid, examno, sub);
        if (entry)
            m_next = size_t(entry - m_entries.data()) + 1;
        return entry;
    }

    std::string_view sid(const Entry &entry) const
    {
        return std::string_view(m_bytes).substr(entry.offset, entry.sidSize);
    }
    std::string_view examno(const Entry &entry) const
    {
        return std::string_view(m_bytes).substr(entry.offset + entry.sidSize, entry.examnoSize);
    }
    std::string_view sub(const Entry &entry) const
    {
        return std::string_view(m_bytes).substr(entry.offset + entry.sidSize + entry.examnoSize,
                                                entry.subSize);
    }
    // In the order their keys were first read.
    std::vector<Entry> &entries() { return m_entries; }

private:
    bool matches(const Entry &entry, KeyHash hash, std::string_view sid, std::string_view examno,
                 std::string_view sub) const
    {
        return entry.hash == hash && entry.sidSize == sid.size() &&
               entry.examnoSize == examno.size() && this->sid(entry) == sid &&
               this->examno(entry) == examno && this->sub(entry) == sub;
    }

    struct Slot
    {
        qint32 index = -1;    // in m_entries; -1 when free
        quint32 fragment = 0; // the upper half of the entry's hash
    };

    void place(qint32 index)
    {
        const size_t mask = m_slots.size() - 1;
        const KeyHash hash = m_entries[size_t(index)].hash;
        size_t slot = size_t(hash) & mask;
        while (m_slots[slot].index >= 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = {index, quint32(hash >> 32)};
    }

    void grow()
    {
        m_slots.assign(std::max<size_t>(1024, m_slots.size() * 2), Slot());
        for (size_t i = 0; i < m_entries.size(); ++i)
            place(qint32(i));
    }

    std::string m_bytes;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // a power of two of them
    size_t m_next = 0;         // the entry after the one findInOrder found last
};

} // namespace exam::rosterkeys
