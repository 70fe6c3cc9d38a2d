#include "media/staged_file.h"

#include "render/render_error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace mellix::render {

namespace {

// Temporary paths a signal handler may have to remove. Fixed storage: the
// handler can only use async-signal-safe calls, so no allocation, no locks.
constexpr int kSlots = 8;
constexpr std::size_t kPathCapacity = 4096;
std::array<std::array<char, kPathCapacity>, kSlots> pendingPaths{};
std::array<std::atomic<bool>, kSlots> pendingUsed{};

int registerPending(const std::string& path) {
    if (path.size() >= kPathCapacity)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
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
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i].load())
            unlink(pendingPaths[i].data());
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

mode_t creationMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

StagedFile::StagedFile(std::string targetPath) : target(std::move(targetPath)) {
    const std::filesystem::path path(target);
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    const std::string name = path.filename().string();
    std::string pattern = (dir / ("." + name + ".part-XXXXXX")).string();
    descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        throw RenderError("cannot create a file in " + dir.string() + ": " + std::strerror(errno));
    temp = pattern;
    slot = registerPending(temp);
    // mkstemp creates the file private; the result should look like any other.
    fchmod(descriptor, creationMode());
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
    closeFd();
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        discard();
        throw RenderError("cannot write " + target + ": " + std::strerror(error));
    }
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

void installStagedFileCleanup() {
    // Crashes too: a plug-in that faults or fails an assertion mid-render.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signalNumber, removePendingAndDie);
}

void writeFileAtomically(const std::string& path, const void* bytes, std::size_t size) {
    StagedFile file(path);
    const auto* data = static_cast<const char*>(bytes);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(file.fd(), data + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw RenderError("cannot write " + path + ": " + std::strerror(errno));
        written += static_cast<std::size_t>(n);
    }
    file.commit();
}

} // namespace mellix::render
