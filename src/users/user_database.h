// The user database: the uid of an account by its name, and the names that
// labels show by uid. It reports what it found (or a Failure when the
// database could not be read); the messages of a run are the caller's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

// What a password-database lookup that found no entry means.
enum class MissingAccount : std::uint8_t {
    noEntry,       // the database has no such user
    lookupFailed,  // the database could not be read; errno says why
};

// Why getpwnam or getpwuid gave no entry, by the errno they left (set to 0
// before the call). POSIX lets them report a name or id that simply has no
// entry with ENOENT, ESRCH, EBADF or EPERM as well as with 0, and glibc's
// database modules do so (ENOENT when a database file is missing): those
// mean no entry. Any other error is a failed lookup.
MissingAccount whyNoAccount(int error);

// The uid of the account `name`; none when the database has no such user.
// Throws a Failure (errno's text) when the lookup fails.
std::optional<uid_t> uidOfAccount(const std::string& name);

// The names of the users that labels show, each looked up and encoded once.
class UserNames {
  public:
    // The password-database name of `uid`, or the uid in decimal when it
    // has no entry. A name comes from the user database, which a directory
    // service may fill: it is encoded (visEncode) like every other text, in
    // the locale in force at its first look-up.
    const std::string& nameOf(uid_t uid);

  private:
    std::unordered_map<uid_t, std::string> names;
};
