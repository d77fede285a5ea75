/*
 * Maps account names to uids and uids to printable names through the password database.
 * uidOfAccount sorts a null getpwnam result by its errno, returning none or throwing; UserNames
 * keeps one encoded name per uid.
 */
#include "users/user_database.h"

#include <pwd.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "text/visible_text.h"

MissingAccount whyNoAccount(int error) {
    switch (error) {
        case 0:
        case ENOENT:
        case ESRCH:
        case EBADF:
        case EPERM:
            return MissingAccount::noEntry;
        default:
            return MissingAccount::lookupFailed;
    }
}

std::optional<uid_t> uidOfAccount(const std::string& name) {
    errno = 0;
    const passwd* account = getpwnam(name.c_str());
    if (account == nullptr) {
        const int error = errno;
        if (whyNoAccount(error) == MissingAccount::noEntry) return std::nullopt;
        throw Failure{std::strerror(error)};
    }
    return account->pw_uid;
}

const std::string& UserNames::nameOf(uid_t uid) {
    // A new uid gets an empty slot that is filled at once, so each uid reaches getpwuid only once,
    // including uids with no entry, whose decimal form is kept instead.
    auto [entry, added] = names.try_emplace(uid);
    if (added) {
        const passwd* account = getpwuid(uid);
        entry->second = account != nullptr ? visEncode(account->pw_name) : std::to_string(uid);
    }
    return entry->second;
}
