#include "db/login.h"

#include "db/session.h"
#include "settings/blanks.h"

namespace exam {

std::optional<Recordset> openAccounts(Session &session)
{
    return OpenRecordset(session.SchoolConnection(),
                         QStringLiteral("SELECT saccount as account, spasswd as passwd From basnet"));
}

LoginResult checkLogin(std::optional<Recordset> &accounts, const QString &userName,
                       const QString &password)
{
    if (!accounts || accounts->RecordCount() < 1)
        return LoginResult::NoAccounts;
    const QString user = trimmedBlanks(userName);
    // A quote would have broken the account search; such a name is never an account.
    if (user.contains(QLatin1Char('\'')))
        return LoginResult::NoSuchUser;
    accounts->MoveFirst();
    // A row without an account (Null) names no one: an empty name must not log in through it.
    bool found = accounts->Find(QStringLiteral("account"), user);
    while (found && accounts->isNull(QStringLiteral("account"))) {
        accounts->MoveNext();
        found = accounts->Find(QStringLiteral("account"), user);
    }
    if (!found)
        return LoginResult::NoSuchUser;
    const QString stored = trimmedBlanks(accounts->text(QStringLiteral("passwd"))).toUpper();
    if (stored != trimmedBlanks(password).toUpper())
        return LoginResult::WrongPassword;
    return LoginResult::Succeeded;
}

} // namespace exam
