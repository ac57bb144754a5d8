#pragma once
// What the ODBC driver manager knows about a data source before connecting to it, and the
// connection set-up that follows from it.
#include "db/connstring.h"

#include <QSqlDatabase>
#include <QString>

namespace exam {

// The driver of the named data source (compared without regard to case) as the driver manager
// lists it: its name and, where the manager gives them, its attributes (the library file among
// them). Empty when there is no such data source.
QString driverOfDataSource(const QString &dataSource);

// The school database's connection text for `settings`, in the dialect of the data source's driver.
OdbcConnectionText schoolConnectionFor(const Settings &settings);

// Sets up `db` (a QODBC connection, not yet open) so that Qt sends `connection` unchanged.
// Returns why that cannot be done (nothing is set then), or an empty text.
QString setUpOdbcConnection(QSqlDatabase &db, const OdbcConnectionText &connection);

} // namespace exam
