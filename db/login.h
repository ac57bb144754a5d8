#pragma once
// The login decision against the school database's accounts (basnet), shared by the login
// dialog and the batch front-end.
#include "db/snapshot.h"

#include <QString>
#include <optional>

namespace exam {

class Session;

enum class LoginResult { Succeeded, NoAccounts, NoSuchUser, WrongPassword };

// "SELECT saccount as account, spasswd as passwd From basnet" on the school connection.
std::optional<Snapshot> openAccounts(Session &session);

// Decides one attempt: user name trimmed and found without regard to case or to trailing blanks
// of the stored account; passwords compared trimmed and
// without regard to case, a Null password counting as empty. A missing snapshot counts as empty.
LoginResult checkLogin(std::optional<Snapshot> &accounts, const QString &userName,
                       const QString &password);

} // namespace exam
