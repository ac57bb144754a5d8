#pragma once
// The login decision against the school database's accounts (basnet), shared by the login
// dialog and the batch front-end.
#include "db/snapshot.h"

#include <QString>
#include <optional>

namespace exam {

class Session;

// AccountsUnreadable: the account table could not be read at all (no such table, no right to
// read it, a lost connection), which is not the same as an empty one.
enum class LoginResult { Succeeded, NoAccounts, NoSuchUser, WrongPassword, AccountsUnreadable };

// "SELECT saccount as account, spasswd as passwd From basnet" on the school connection;
// nothing, with the driver's reason in `error`, when it cannot be read.
std::optional<Snapshot> openAccounts(Session &session, QString *error = nullptr);

// Decides one attempt: user name trimmed and found without regard to case or to trailing blanks
// of the stored account; passwords compared trimmed and
// without regard to case, a Null password counting as empty.
LoginResult checkLogin(std::optional<Snapshot> &accounts, const QString &userName,
                       const QString &password);

} // namespace exam
