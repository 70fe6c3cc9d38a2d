// A file written beside its final path under a temporary name and renamed into
// place only when complete, so a failed or interrupted run leaves no partial
// file and never disturbs an older file of the same name.
#pragma once

#include <string>

namespace mellix::render {

class StagedFile {
  public:
    // Creates the temporary file next to `target`; throws RenderError.
    explicit StagedFile(std::string target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& tempPath() const { return temp; }
    const std::string& targetPath() const { return target; }
    // The open descriptor of the temporary file (closed by commit or discard).
    int fd() const { return descriptor; }
    // Closes the descriptor early, for writers that reopen the file by name.
    void closeFd();

    // Moves the finished file onto the target; throws RenderError.
    void commit();
    // Removes the temporary file; also what destruction without commit does.
    void discard();

  private:
    std::string target;
    std::string temp;
    int descriptor = -1;
    int slot = -1;
    bool done = false;
};

// Removes every pending temporary file on SIGINT, SIGTERM and SIGHUP, and
// on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), then dies of the
// signal as it would have.
void installStagedFileCleanup();

// Writes `bytes` to `path` through a StagedFile.
void writeFileAtomically(const std::string& path, const void* bytes, std::size_t size);

} // namespace mellix::render
