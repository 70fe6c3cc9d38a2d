/*
 * Writes output files so that a failure or a stop signal leaves no half-written result. A
 * StagedFile writes to a hidden temporary file beside its target. commit() then renames it over
 * the target, or copies it to standard output, and discard(), also run by the destructor, deletes
 * it. Each temporary path is also entered in a fixed table, which the signal handlers from
 * installStagedFileCleanup() walk to unlink what is pending. The `done` flag lets commit() or
 * discard() take effect once, and later calls do nothing.
 */
#include "media/staged_file.h"

#include "render/render_error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mellix::render {

namespace {

namespace fs = std::filesystem;

// Temporary paths a signal handler may have to remove. Fixed storage: the
// handler can only use async-signal-safe calls, so no allocation, no locks.
constexpr int kSlots = 8;
// A path must be shorter than this, because the slot also holds its terminating zero.
constexpr std::size_t kPathCapacity = 4096;
std::array<std::array<char, kPathCapacity>, kSlots> pendingPaths{};
std::array<std::atomic<bool>, kSlots> pendingUsed{};
// Beyond this many links in a chain, as the kernel's own limit.
constexpr int kMaxLinks = 40;

// Claims a free slot and copies the path into it. Returns -1 when the path is too long or all
// slots are taken; the file is then still written, but a signal handler does not know of it.
int registerPending(const std::string& path) {
    if (path.size() >= kPathCapacity)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        // The exchange succeeds for one caller only, so two threads cannot take the same slot.
        if (pendingUsed[i].load() || !pendingUsed[i].compare_exchange_strong(expected, true))
            continue;
        std::memcpy(pendingPaths[i].data(), path.c_str(), path.size() + 1);
        return i;
    }
    return -1;
}

void releasePending(int slot) {
    if (slot >= 0)
        pendingUsed[slot].store(false);
}

extern "C" void removePendingAndDie(int signalNumber) {
    removeStagedFilesAndDie(signalNumber);
}

// umask() can only be read by setting it, so the old value is put back at once. A mask of 022
// gives 0666 & ~022 = 0644.
mode_t creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped, and starts
// again when a signal interrupted the call.
void writeAll(int fd, const void* bytes, std::size_t size, const std::string& name) {
    const auto* data = static_cast<const char*>(bytes);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw RenderError("cannot write " + name + ": " + std::strerror(errno));
        written += static_cast<std::size_t>(n);
    }
}

// Copies the finished temporary file to standard output.
void copyToStandardOutput(const std::string& temp) {
    const int in = open(temp.c_str(), O_RDONLY);
    if (in < 0)
        throw RenderError(std::string("cannot read back the output: ") + std::strerror(errno));
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close() may change errno, so the cause is saved first.
            const int error = errno;
            close(in);
            throw RenderError(std::string("cannot read back the output: ") + std::strerror(error));
        }
        if (n == 0)
            break;
        try {
            writeAll(STDOUT_FILENO, buffer.data(), static_cast<std::size_t>(n),
                     "the standard output");
        } catch (...) {
            close(in);
            throw;
        }
    }
    close(in);
}

} // namespace

void removeStagedFilesAndDie(int signalNumber) {
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i].load())
            unlink(pendingPaths[i].data());
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    _exit(128 + signalNumber); // a signal that does not end the process
}

// Follows symbolic links to the file at their end, since a rename onto a link would replace the
// link itself. A path that is missing or not a link comes back as it is, so a dangling link leads
// to the file to be created.
std::string writeThroughLinks(const std::string& path) {
    fs::path at(path);
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error)))
            return at.string();
        const fs::path next = fs::read_symlink(at, error);
        if (error)
            return at.string();
        // A relative link counts from its own directory: /a/link holding b/f leads to /a/b/f.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    throw RenderError("cannot write " + path + ": too many levels of symbolic links");
}

StagedFile::StagedFile(std::string targetPath) : target(std::move(targetPath)) {
    fs::path dir;
    std::string name;
    if (toStandardOutput()) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        name = "mellix-render-stdout";
    } else {
        resolved = writeThroughLinks(target);
        const fs::path path(resolved);
        dir = path.has_parent_path() ? path.parent_path() : ".";
        name = path.filename().string();
    }
    // The file sits in the target's directory because rename() cannot cross file systems:
    // d/out.wav gives d/.out.wav.part-XXXXXX, and mkstemp fills in the Xs in place.
    std::string pattern = (dir / ("." + name + ".part-XXXXXX")).string();
    // A stop signal between creating the file and registering it for the
    // handler would leave it behind: hold the signals back meanwhile.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signalNumber);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    descriptor = mkstemp(pattern.data());
    const int createError = errno;
    if (descriptor >= 0)
        slot = registerPending(pattern);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor < 0)
        throw RenderError("cannot create a file in " + dir.string() + ": " +
                          std::strerror(createError));
    temp = pattern;
    // mkstemp creates the file private; the result should look like any
    // other, or keep the mode of the file it replaces, as cp does.
    struct stat existing {};
    const bool replaces =
        !toStandardOutput() && stat(resolved.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    fchmod(descriptor, replaces ? existing.st_mode & 07777 : creationMode());
}

StagedFile::~StagedFile() {
    discard();
}

void StagedFile::closeFd() {
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

void StagedFile::commit() {
    if (done)
        return;
    // The descriptor is closed before the file is moved or read back by name.
    closeFd();
    if (toStandardOutput()) {
        try {
            copyToStandardOutput(temp);
        } catch (...) {
            discard();
            throw;
        }
        discard();
        return;
    }
    if (std::rename(temp.c_str(), resolved.c_str()) != 0) {
        const int error = errno;
        discard();
        throw RenderError("cannot write " + target + ": " + std::strerror(error));
    }
    // Setting this after the rename keeps the destructor from unlinking a path that is no longer
    // ours.
    done = true;
    releasePending(slot);
}

void StagedFile::discard() {
    if (done)
        return;
    closeFd();
    unlink(temp.c_str());
    done = true;
    releasePending(slot);
}

void CommitList::commitAll() {
    for (StagedFile* file : files)
        file->commit();
    files.clear();
}

void installStagedFileCleanup() {
    // Crashes too: a plug-in that faults or fails an assertion mid-render.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signalNumber, removePendingAndDie);
}

void writeStaged(StagedFile& file, const void* bytes, std::size_t size) {
    writeAll(file.fd(), bytes, size, file.targetPath());
}

void writeFileAtomically(const std::string& path, const void* bytes, std::size_t size) {
    // If the write throws, the destructor removes the temporary file and the target stays as it
    // was.
    StagedFile file(path);
    writeStaged(file, bytes, size);
    file.commit();
}

} // namespace mellix::render
