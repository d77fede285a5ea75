/*
 * Checks whyNoAccount against a table of errno values: the five that may only mean a missing entry
 * map to noEntry, and ordinary failures such as EIO, EMFILE, ENOMEM and EINTR map to lookupFailed.
 */
#include "users/user_database.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(AccountLookupTest, TheErrorsThatMayMeanNoEntryAreNoFailure) {
    struct Case {
        int error;
        MissingAccount meaning;
    };
    const Case cases[] = {
        {0, MissingAccount::noEntry},           {ENOENT, MissingAccount::noEntry},
        {ESRCH, MissingAccount::noEntry},       {EBADF, MissingAccount::noEntry},
        {EPERM, MissingAccount::noEntry},       {EIO, MissingAccount::lookupFailed},
        {EMFILE, MissingAccount::lookupFailed}, {ENFILE, MissingAccount::lookupFailed},
        {ENOMEM, MissingAccount::lookupFailed}, {ERANGE, MissingAccount::lookupFailed},
        {EINTR, MissingAccount::lookupFailed},
    };
    // Each expectation carries strerror's text, so a failing case names its errno.
    for (const Case& c : cases)
        EXPECT_EQ(whyNoAccount(c.error), c.meaning) << std::strerror(c.error);
}

}  // namespace
