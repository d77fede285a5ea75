// What the version forms do when the system's name cannot be read: made to
// happen with a seccomp filter, which Linux alone has.
#include <errno.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "cli/usage.h"
#include "cli/version.h"
#include "platform/failure.h"

namespace {

// From here on, every uname call of the calling thread fails with EPERM;
// false when the filter cannot be set.
bool makeUnameFail() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, nr))),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(__NR_uname), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The long forms need the system's name and fail with the system's error
// text when it cannot be read; the short form never asks for it. The filter
// holds for the thread that sets it, which ends with the test.
TEST(VersionTextLinuxTest, FailedUnameFailsTheLongFormsWithItsError) {
    std::thread([] {
        ASSERT_TRUE(makeUnameFail());
        for (VersionForm form : {VersionForm::Long, VersionForm::LongWithLicence}) {
            try {
                versionText(form);
                ADD_FAILURE() << "the system's name was read";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.message, std::strerror(EPERM));
            }
        }
        EXPECT_EQ(versionText(VersionForm::Short), std::string("vindle ") + vindleVersion + "\n");
    }).join();
}

}  // namespace
