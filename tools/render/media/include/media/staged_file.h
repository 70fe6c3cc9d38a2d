// A file written beside its final path under a temporary name and renamed into
// place only when complete, so a failed or interrupted run leaves no partial
// file and never disturbs an older file of the same name. A target that is a
// symbolic link is written through to the file it points to, as cp does; the
// target "-" is standard output, staged in the temporary folder and copied
// out once complete.
#pragma once

#include <string>
#include <vector>

namespace mellix::render {

class StagedFile {
  public:
    // Creates the temporary file next to `target` (or in TMPDIR for "-");
    // throws RenderError.
    explicit StagedFile(std::string target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& tempPath() const { return temp; }
    // As given; the file written is finalPath().
    const std::string& targetPath() const { return target; }
    const std::string& finalPath() const { return resolved; }
    bool toStandardOutput() const { return target == "-"; }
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
    std::string resolved;
    std::string temp;
    int descriptor = -1;
    int slot = -1;
    bool done = false;
};

// The outputs of one run: each finished on its own, then put in place
// together, so that a run that fails anywhere replaces none of them.
class CommitList {
  public:
    void add(StagedFile& file) { files.push_back(&file); }
    // Renames every file into place, in the order added.
    void commitAll();

  private:
    std::vector<StagedFile*> files;
};

// Removes every pending temporary file on SIGINT, SIGTERM and SIGHUP, and
// on a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT), then dies of the
// signal as it would have.
void installStagedFileCleanup();
// Removes every pending temporary file and dies of `signalNumber`.
[[noreturn]] void removeStagedFilesAndDie(int signalNumber);

// Writes `bytes` to `path` through a StagedFile.
void writeFileAtomically(const std::string& path, const void* bytes, std::size_t size);
// Writes `bytes` into `file` (not yet committed); throws RenderError.
void writeStaged(StagedFile& file, const void* bytes, std::size_t size);

// Where writing `path` lands: the file at the end of its chain of symbolic
// links (which need not exist yet), else `path` itself.
std::string writeThroughLinks(const std::string& path);

} // namespace mellix::render
