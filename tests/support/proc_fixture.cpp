/*
 * Builds a throwaway directory laid out like /proc, writes status, stat and cmdline for each added
 * process, and reads it back through the Linux process source into a process table. The fixture
 * owns the directory and every source opened on it. snapshot opens a fresh source on each call, so
 * lastSource is the one that the latest snapshot or open used.
 */
#include "support/proc_fixture.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/linux/proc_directory.h"
#include "support/options_of.h"
#include "support/proc_texts.h"

namespace fs = std::filesystem;

namespace {

// A memory file system where there is one: fixtures of tens of thousands of
// small files are made and removed far faster there than on disk.
fs::path fixtureBase() {
    std::error_code error;
    const fs::path memory = "/dev/shm";
    // The directory must exist and allow writing and searching, since mkdtemp creates the fixture
    // inside it.
    if (fs::is_directory(memory, error) && access(memory.c_str(), W_OK | X_OK) == 0) return memory;
    return fs::temp_directory_path();
}

}  // namespace

ProcFixture::ProcFixture() {
    std::string pattern = (fixtureBase() / "vindle-proc-XXXXXX").string();
    // mkdtemp replaces the trailing X's in place, so pattern then holds the path it created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    rootPath = pattern;
}

ProcFixture::~ProcFixture() {
    std::error_code ignored;
    // Giving the owner full access to the root first lets remove_all enter it even if its
    // permissions were taken away. Errors are ignored, as the destructor must not throw.
    fs::permissions(rootPath, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(rootPath, ignored);
}

void ProcFixture::add(const MemoryProcess& process) {
    const std::string pid = std::to_string(process.pid);
    writeFile(pid + "/status", statusText(process, process.kthreadLine));
    writeFile(pid + "/stat", statText(process));
    writeFile(pid + "/cmdline", cmdlineText(process));
}

void ProcFixture::writeFile(const std::string& relativePath, const std::string& content) {
    fs::path path = fs::path(rootPath) / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

SourceHandle& ProcFixture::open() {
    sources.push_back(openProcDirectory(rootPath.c_str()));
    return *sources.back();
}

ProcessTable ProcFixture::snapshot(const OptionWords& words) {
    return snapshotForest(open(), words);
}

ProcessTable snapshotForest(SourceHandle& source, const OptionWords& words) {
    const RunOptions options = optionsOf(words);
    // makeTable passes the needs that it works out to this reader, which reads them from the
    // source each time it is called.
    return makeTable([&](const RecordNeeds& needs) { return readProcesses(source, needs); },
                     options.table);
}
