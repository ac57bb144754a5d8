#include "db/login.h"

#include "db/session.h"
#include "settings/blanks.h"

namespace exam {

std::optional<Snapshot> openAccounts(Session &session, QString *error)
{
    return openSnapshot(session.schoolConnection(),
                        QStringLiteral("SELECT saccount as account, spasswd as passwd From basnet"),
                        {}, error);
}

LoginResult checkLogin(std::optional<Snapshot> &accounts, const QString &userName,
                       const QString &password)
{
    if (!accounts)
        return LoginResult::AccountsUnreadable;
    if (accounts->size() < 1)
        return LoginResult::NoAccounts;
    const QString user = trimmedBlanks(userName);
    // A quote would have broken the account search; such a name is never an account.
    if (user.contains(QLatin1Char('\'')))
        return LoginResult::NoSuchUser;
    // The search the school's server does: letter case and trailing blanks of the stored
    // account do not matter. A row without an account (Null) names no one, so an empty name
    // never logs in through it.
    const int accountColumn = accounts->columnIndex(QStringLiteral("account"));
    accounts->toFirst();
    while (!accounts->atEnd()) {
        const QVariant account = accounts->value(accounts->position(), accountColumn);
        if (!account.isNull() &&
            trimmedRightBlanks(account.toString()).compare(user, Qt::CaseInsensitive) == 0)
            break;
        accounts->next();
    }
    if (accounts->atEnd())
        return LoginResult::NoSuchUser;
    const QString stored = trimmedBlanks(accounts->text(QStringLiteral("passwd"))).toUpper();
    if (stored != trimmedBlanks(password).toUpper())
        return LoginResult::WrongPassword;
    return LoginResult::Succeeded;
}

} // namespace exam
