#pragma once
// Qt keeps named connections in a process-wide registry. Every owner (a session, a fixture, the
// benchmark) takes a name of its own and removes it again once all queries on it are gone.
#include <QString>

namespace exam {

// A registry name that no other connection of this process uses: "<what>-<n>".
QString uniqueConnectionName(const QString &what);

// Closes and forgets the named connection; nothing happens when there is none.
void removeConnection(const QString &name);

} // namespace exam
