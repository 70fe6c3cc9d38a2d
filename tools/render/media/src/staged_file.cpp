#include "media/staged_file.h"

#include "render/render_error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mellix::render {

namespace {

namespace fs = std::filesystem;

// The files of this process a signal handler must know of: the temporary
// ones to remove, and those already renamed into place, to report. Fixed
// storage: the handler can only use async-signal-safe calls, so no
// allocation, no locks. A slot stays taken once its file is in place, for
// the report; a run has a handful of outputs.
constexpr int kSlots = 16;
constexpr std::size_t kPathCapacity = 4096;
enum SlotState : int { kFree, kFilling, kStaged, kInPlace };
struct Slot {
    std::array<char, kPathCapacity> temp;
    std::array<char, kPathCapacity> target; // as given, for the report
};
std::array<Slot, kSlots> slots{};
std::array<std::atomic<int>, kSlots> slotStates{};
// Beyond this many links in a chain, as the kernel's own limit.
constexpr int kMaxLinks = 40;

std::atomic<const char*> stopContext{nullptr};
std::atomic<bool> batchWorker{false};
OutputStepHook stepHook = nullptr;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV,
                                   SIGBUS, SIGFPE,  SIGILL, SIGABRT};
// strsignal's words, copied while it may still be called.
std::array<std::array<char, 64>, NSIG> signalNames{};

void announce(OutputStep step, const std::string& target) {
    if (stepHook != nullptr)
        stepHook(step, target);
}

bool isStop(int signalNumber) {
    return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP;
}

int registerPending(const std::string& temp, const std::string& target) {
    if (temp.size() >= kPathCapacity || target.size() >= kPathCapacity)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (!slotStates[i].compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(slots[i].temp.data(), temp.c_str(), temp.size() + 1);
        std::memcpy(slots[i].target.data(), target.c_str(), target.size() + 1);
        slotStates[i].store(kStaged);
        return i;
    }
    return -1;
}

void setSlot(int slot, SlotState state) {
    if (slot >= 0)
        slotStates[slot].store(state);
}

// The handler's report, built in fixed storage and written with write(2).
class Report {
  public:
    void add(const char* text) {
        while (*text != '\0') {
            if (used == buffer.size())
                flush();
            buffer[used++] = *text++;
        }
    }
    void flush() {
        std::size_t done = 0;
        while (done < used) {
            const ssize_t n = write(STDERR_FILENO, buffer.data() + done, used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        used = 0;
    }

  private:
    std::array<char, 16384> buffer{};
    std::size_t used = 0;
};
Report report; // the handler does not nest: it holds every handled signal

[[noreturn]] void removeStagedFilesAndDie(int signalNumber) {
    int staged = 0, inPlace = 0;
    for (int i = 0; i < kSlots; ++i) {
        const int state = slotStates[i].load();
        if (state == kStaged) {
            unlink(slots[i].temp.data());
            ++staged;
        }
        inPlace += state == kInPlace ? 1 : 0;
    }
    const bool stop = isStop(signalNumber);
    // A worker whose file is in place has rendered it: that is what its
    // batch counts, and the batch says what a stop left.
    if (batchWorker.load() && stop && inPlace > 0 && staged == 0)
        _exit(0);
    if (!(batchWorker.load() && stop)) {
        const char* context = stopContext.load();
        report.add("mellix-render: ");
        report.add(stop ? "stopped by " : "crashed (");
        report.add(signalNames[static_cast<std::size_t>(signalNumber)].data());
        report.add(stop ? "" : ")");
        if (context != nullptr) {
            report.add(": ");
            report.add(context);
        }
        bool first = true;
        for (int i = 0; i < kSlots; ++i) {
            if (slotStates[i].load() != kInPlace)
                continue;
            report.add(!first ? ", " : context != nullptr ? "; wrote " : " after writing ");
            report.add(slots[i].target.data());
            first = false;
        }
        report.add(context != nullptr ? "; the others are left as they were\n"
                   : inPlace > 0      ? "; every other file is left as it was\n"
                                      : "; every file is left as it was\n");
        report.flush();
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signalNumber, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber); // a signal that does not end the process
}

extern "C" void removePendingAndDie(int signalNumber) {
    // A stop that the kernel hands to a plug-in's thread goes to the main
    // thread, which holds the stops back while it renames the outputs.
    if (isStop(signalNumber) && gettid() != getpid()) {
        const int saved = errno;
        tgkill(getpid(), getpid(), signalNumber);
        errno = saved;
        return;
    }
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
// Copies the staged file into `out` (standard output, or a device or pipe
// opened for writing), named `what` in messages.
void copyOut(const std::string& temp, int out, const std::string& what) {
    const int in = open(temp.c_str(), O_RDONLY);
    if (in < 0)
        throw RenderError(std::string("cannot read back the output: ") + std::strerror(errno));
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(in);
            throw RenderError(std::string("cannot read back the output: ") + std::strerror(error));
        }
        if (n == 0)
            break;
        try {
            writeAll(out, buffer.data(), static_cast<std::size_t>(n), what);
        } catch (...) {
            close(in);
            throw;
        }
    }
    close(in);
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signalNumber : kStopSignals)
        sigaddset(&set, signalNumber);
    return set;
}

} // namespace

StopSignalsHeld::StopSignalsHeld() {
    const sigset_t stops = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
}

StopSignalsHeld::~StopSignalsHeld() {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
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

void checkReplaceable(const std::string& path) {
    struct stat existing {};
    if (path == "-" || stat(path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return;
    // The effective user, as open(2) would judge it; and for root, whom
    // that always lets through, the mode bits alone.
    int error = 0;
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        error = errno;
    else if ((existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        error = EACCES;
    if (error != 0)
        throw RenderError("cannot write " + path + ": " + std::strerror(error));
}

StagedFile::StagedFile(std::string targetPath) : target(std::move(targetPath)) {
    announce(OutputStep::Create, target);
    fs::path dir;
    std::string name;
    if (!toStandardOutput()) {
        resolved = writeThroughLinks(target);
        checkReplaceable(target);
        struct stat existing {};
        // A device or a pipe is written into: renaming over it would put a
        // plain file where /dev/null was.
        stream = stat(resolved.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
                 !S_ISDIR(existing.st_mode);
    }
    if (toStandardOutput() || stream) {
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        name = "mellix-render-stdout";
    } else {
        const fs::path path(resolved);
        dir = path.has_parent_path() ? path.parent_path() : ".";
        name = path.filename().string();
    }
    std::string pattern = (dir / ("." + name + ".part-XXXXXX")).string();
    int createError = 0;
    {
        // A stop signal between creating the file and registering it for
        // the handler would leave it behind: hold the signals back meanwhile.
        const StopSignalsHeld held;
        descriptor = mkstemp(pattern.data());
        createError = errno;
        if (descriptor >= 0) {
            slot = registerPending(pattern, target);
            if (slot < 0) {
                // Unknown to the handler, it could neither be removed nor
                // reported: refuse it.
                unlink(pattern.c_str());
                close(descriptor);
                descriptor = -1;
                createError = pattern.size() < kPathCapacity ? EMFILE : ENAMETOOLONG;
            }
        }
    }
    if (descriptor < 0)
        throw RenderError("cannot create a file in " + dir.string() + ": " +
                          std::strerror(createError));
    temp = pattern;
    // mkstemp creates the file private; the result should look like any
    // other, or keep the mode of the file it replaces, as cp does.
    struct stat existing {};
    const bool replaces = !toStandardOutput() && !stream &&
                          stat(resolved.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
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
    CommitList single;
    single.add(*this);
    single.commitAll();
}

void StagedFile::moveIntoPlace() {
    if (done)
        return;
    closeFd();
    announce(OutputStep::Rename, target);
    if (std::rename(temp.c_str(), resolved.c_str()) != 0) {
        const int error = errno;
        discard();
        throw RenderError("cannot write " + target + ": " + std::strerror(error));
    }
    announce(OutputStep::Renamed, target);
    done = true;
    setSlot(slot, kInPlace);
}

void StagedFile::copyToStream() {
    if (done)
        return;
    closeFd();
    int out = STDOUT_FILENO;
    try {
        if (!toStandardOutput()) {
            out = open(resolved.c_str(), O_WRONLY | O_CLOEXEC);
            if (out < 0)
                throw RenderError("cannot write " + target + ": " + std::strerror(errno));
        }
        copyOut(temp, out, toStandardOutput() ? "the standard output" : target);
    } catch (...) {
        if (out != STDOUT_FILENO)
            close(out);
        discard();
        throw;
    }
    if (out != STDOUT_FILENO)
        close(out);
    discard();
}

void StagedFile::discard() {
    if (done)
        return;
    closeFd();
    const StopSignalsHeld held;
    unlink(temp.c_str());
    done = true;
    setSlot(slot, kFree);
}

void CommitList::commitAll() {
    announce(OutputStep::Commit, "");
    {
        const StopSignalsHeld held;
        for (StagedFile* file : files)
            if (!file->streamed() && !file->toStandardOutput())
                file->moveIntoPlace();
    }
    // Not held back: a reader that stops reading must not make the run
    // unstoppable.
    for (StagedFile* file : files)
        if (file->streamed() || file->toStandardOutput())
            file->copyToStream();
    files.clear();
}

bool stopIgnoredByCaller(int signalNumber) {
    // Read once, before this program installs a handler of its own.
    static const std::array<bool, NSIG> ignored = [] {
        std::array<bool, NSIG> at{};
        for (int s : kStopSignals) {
            struct sigaction current {};
            at[static_cast<std::size_t>(s)] =
                sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
        }
        return at;
    }();
    return signalNumber > 0 && signalNumber < NSIG &&
           ignored[static_cast<std::size_t>(signalNumber)];
}

void installStagedFileCleanup() {
    for (int signalNumber : kHandledSignals) {
        const char* name = strsignal(signalNumber);
        std::strncpy(signalNames[static_cast<std::size_t>(signalNumber)].data(),
                     name != nullptr ? name : "a signal", signalNames[0].size() - 1);
    }
    // Crashes too: a plug-in that faults or fails an assertion mid-render.
    struct sigaction action {};
    action.sa_handler = removePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kHandledSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : kHandledSignals)
        if (!stopIgnoredByCaller(signalNumber))
            sigaction(signalNumber, &action, nullptr);
}

void setStopContext(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    const StopSignalsHeld held;
    delete[] stopContext.exchange(copy);
}

void leaveStopReportsToBatch() {
    batchWorker.store(true);
}

void setOutputStepHook(OutputStepHook hook) {
    stepHook = hook;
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
