// A file written beside its final path under a temporary name and renamed into
// place only when complete, so a failed or interrupted run leaves no partial
// file and never disturbs an older file of the same name. A target that is a
// symbolic link is written through to the file it points to, as cp does; the
// target "-" is standard output, and an existing target that is no regular
// file (a device such as /dev/null, a named pipe) is written into, never
// replaced: both are staged in the temporary folder and copied out once
// complete.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace mellix::render {

class StagedFile {
  public:
    // Creates the temporary file next to `target` (or in TMPDIR for "-");
    // throws RenderError, also for an existing target the user may not
    // write (see checkReplaceable).
    explicit StagedFile(std::string target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::string& tempPath() const { return temp; }
    // As given; the file written is finalPath().
    const std::string& targetPath() const { return target; }
    const std::string& finalPath() const { return resolved; }
    bool toStandardOutput() const { return target == "-"; }
    // Copied into its target once complete rather than renamed over it.
    bool streamed() const { return stream; }
    // The open descriptor of the temporary file (closed by commit or discard).
    int fd() const { return descriptor; }
    // Closes the descriptor early, for writers that reopen the file by name.
    void closeFd();

    // Moves the finished file onto the target; throws RenderError.
    void commit();
    // Removes the temporary file; also what destruction without commit does.
    void discard();

  private:
    friend class CommitList;
    // The rename alone, with the stop signals held back by the caller.
    void moveIntoPlace();
    void copyToStream();

    std::string target;
    std::string resolved;
    std::string temp;
    int descriptor = -1;
    int slot = -1;
    bool stream = false;
    bool done = false;
};

// The outputs of one run: each finished on its own, then put in place
// together, so that a run that fails anywhere replaces none of them.
class CommitList {
  public:
    void add(StagedFile& file) { files.push_back(&file); }
    // Renames every file into place, in the order added, with the stop
    // signals held back meanwhile: a stop lands before the first rename or
    // after the last, never between. Standard output is copied out after.
    void commitAll();

  private:
    std::vector<StagedFile*> files;
};

// Refuses an existing `path` that the user may not write (throws
// RenderError), as cp refuses it, instead of letting the rename replace it
// (which asks only the folder). Root may write any file, except one that no
// one may write (no write permission bit at all, as mode 0444): that is
// refused for root too.
void checkReplaceable(const std::string& path);

// On SIGINT, SIGTERM and SIGHUP, and on a crash (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT): removes every pending temporary file, says on standard
// error which files this process had already put in place (every other is
// as it was), then dies of the signal as it would have. Stays in force to
// the process's exit; installing it again takes over from another handler.
void installStagedFileCleanup();
// Whether the stop signal (SIGINT, SIGTERM, SIGHUP) was ignored when this
// program started, as nohup or a shell's `trap '' HUP` leave it: such a stop
// stays ignored, by the batch and its workers too.
bool stopIgnoredByCaller(int signalNumber);

// What that report says first: a batch's count of the files its workers
// put in place ("3 of 8 files rendered into out (a.wav, ...)").
void setStopContext(const std::string& text);

// For a batch worker: a stop signal that lands once its outputs are all in
// place ends it with exit status 0 (its file is rendered, which is what the
// batch counts), and a stop is reported by the batch, not by the worker.
void leaveStopReportsToBatch();

// Holds SIGINT, SIGTERM and SIGHUP back in this thread for its lifetime; a
// stop that arrives meanwhile is handled once it ends.
class StopSignalsHeld {
  public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

  private:
    sigset_t previous;
};

// Writes `bytes` to `path` through a StagedFile.
void writeFileAtomically(const std::string& path, const void* bytes, std::size_t size);
// Writes `bytes` into `file` (not yet committed); throws RenderError.
void writeStaged(StagedFile& file, const void* bytes, std::size_t size);

// Where writing `path` lands: the file at the end of its chain of symbolic
// links (which need not exist yet), else `path` itself.
std::string writeThroughLinks(const std::string& path);

// The steps of putting a run's outputs in place, for a test build of the
// renderer that stops itself at each. Unset, as in the shipped program,
// the hook costs a test of a null pointer per step.
enum class OutputStep {
    Create,  // before the temporary file for `target` is made
    Commit,  // every staged file complete, before any rename (no target)
    Rename,  // before `target` is renamed into place
    Renamed, // just after the rename, before the run has counted it
};
using OutputStepHook = void (*)(OutputStep step, const std::string& target);
void setOutputStepHook(OutputStepHook hook);

} // namespace mellix::render
