// The process source through libkvm on the running system: the records it
// converts and the argument vectors it reads.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/param.h>
#include <unistd.h>

#include <string>

#include "platform/process_source.h"

namespace {

// The first record with `pid`, or null when none matches.
const ProcessRecord* find(const ProcessSnapshot& snapshot, pid_t pid) {
    for (const ProcessRecord& record : snapshot.records)
        if (record.pid == pid) return &record;
    return nullptr;
}

TEST(KvmSourceTest, ReadsThisProcessAndInitAsTheKernelListsThem) {
    const ProcessSource source = openProcessSource();
    // Only the real uid is asked for; this source fills every member anyway.
    const ProcessSnapshot snapshot = readProcesses(*source, {.realUid = true});
    const ProcessRecord* self = find(snapshot, getpid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->ppid, getppid());
    EXPECT_EQ(self->shown.realUid(), getuid());
    EXPECT_FALSE(self->kernel);
    EXPECT_TRUE(self->start());
    // The kernel keeps at most MAXCOMLEN characters of the name, so the expected one is cut
    // likewise.
    EXPECT_STREQ(self->name, std::string(getprogname()).substr(0, MAXCOMLEN).c_str());
    const ProcessRecord* init = find(snapshot, 1);
    ASSERT_NE(init, nullptr);
    EXPECT_FALSE(init->kernel);  // P_SYSTEM, but no kernel process
    // Pid 0 may be absent; when listed, it must count as a kernel process.
    if (const ProcessRecord* kernel = find(snapshot, 0)) EXPECT_TRUE(kernel->kernel);

    const ArgumentVector vector = readArguments(*source, getpid(), ArgumentExtent::all);
    ASSERT_FALSE(vector.text.empty());
    // The title, the first word, need only contain the program name, as a path may precede it.
    const std::string title(WordReader(vector.text).next());
    EXPECT_NE(title.find(getprogname()), std::string::npos) << title;
}

}  // namespace
