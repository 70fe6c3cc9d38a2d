#include "app/batch.h"

#include "app/open_plugin.h"
#include "app/plot.h"
#include "app/render.h"
#include "app/self_path.h"
#include "render/render_error.h"

#include "media/preset_io.h"
#include "media/staged_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace mellix::render {

namespace {

struct Job {
    std::string input;
    std::string output;
    std::string plot;
};

// The workers running now, for the signal handler: fixed storage, since a
// handler may touch nothing else. A slot holds 0 when free.
constexpr std::size_t kMaxWorkers = 256;
std::array<std::atomic<pid_t>, kMaxWorkers> workerPids{};
volatile std::sig_atomic_t stopSignal = 0;

// Ctrl-C, SIGTERM or SIGHUP stops the whole batch: every worker is told to
// stop (each removes its staged file), and the loop below waits for them.
extern "C" void stopBatch(int signalNumber) {
    const int saved = errno;
    stopSignal = signalNumber;
    for (const std::atomic<pid_t>& pid : workerPids)
        if (const pid_t p = pid.load(); p > 0)
            kill(p, SIGTERM);
    errno = saved;
}

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = stopBatch;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: waitpid returns to look at the flag
    for (int s : kStopSignals)
        if (!stopIgnoredByCaller(s))
            sigaction(s, &action, nullptr);
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals)
        sigaddset(&set, s);
    return set;
}

void rememberWorker(pid_t pid) {
    for (std::atomic<pid_t>& slot : workerPids) {
        pid_t expected = 0;
        if (slot.compare_exchange_strong(expected, pid))
            return;
    }
}

void forgetWorker(pid_t pid) {
    for (std::atomic<pid_t>& slot : workerPids) {
        pid_t expected = pid;
        if (slot.compare_exchange_strong(expected, 0))
            return;
    }
}

// A worker is this program again, on one file: the batch's options except
// --save-preset (written once, here), with the file's own plot, and told
// that it is a worker (its exit status says whether its file is in place).
std::vector<std::string> workerArguments(const RenderOptions& options, const Job& job,
                                         bool progress) {
    RenderOptions worker = options;
    worker.presetOut.clear();
    worker.plotPath = job.plot;
    worker.progress = progress;
    worker.batchWorker = true;
    std::vector<std::string> args{executablePath()};
    const std::vector<std::string> rest = renderArguments(worker);
    args.insert(args.end(), rest.begin(), rest.end());
    args.insert(args.end(), {"--", job.input, job.output});
    return args;
}

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    // The stop signals wait until the new worker is in the table, so that a
    // stop reaches it too.
    const sigset_t stops = stopSignalSet();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &stops, &previous);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        for (int s : kStopSignals)
            if (!stopIgnoredByCaller(s))
                std::signal(s, SIG_DFL);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
#if defined(__linux__)
        // A worker dies with the batch, however the batch dies (SIGKILL
        // too): SIGTERM makes it remove its staged file before it could
        // replace any output. The batch may have died before this line.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(128 + SIGTERM);
#endif
        execv(argv[0], argv.data());
        std::fprintf(stderr, "mellix-render: cannot start a worker: %s\n", std::strerror(errno));
        _exit(127);
    }
    const int error = errno;
    if (pid > 0)
        rememberWorker(pid);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        throw RenderError(std::string("cannot start a worker: ") + std::strerror(error));
    return pid;
}

std::string statusText(int status) {
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("killed by signal ") + strsignal(WTERMSIG(status));
    return "ended abnormally";
}

std::vector<Job> planJobs(const RenderOptions& options, const std::vector<std::string>& inputs,
                          const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error))
        throw RenderError("-o " + dir + " is not a directory");
    fs::create_directories(dir, error);
    if (error)
        throw RenderError("cannot create the output directory " + dir + ": " + error.message());
    std::string plotExtension;
    if (!options.plotPath.empty()) {
        checkPlotPath(options.plotPath);
        plotExtension = fs::path(options.plotPath).extension().string();
    }
    std::vector<Job> jobs;
    std::map<std::string, std::string> taken; // output name -> input
    std::map<std::string, std::string> plots; // plot name -> input
    for (const std::string& input : inputs) {
        if (input == "-")
            throw UsageError("-o " + dir +
                             ": standard input (-) has no name to render to; give "
                             "IN OUT for it instead");
        const fs::path name = fs::path(input).filename();
        Job job{input, (fs::path(dir) / name).string(), ""};
        if (!plotExtension.empty())
            job.plot = (fs::path(dir) / name.stem()).string() + plotExtension;
        const auto [at, fresh] = taken.emplace(name.string(), input);
        if (!fresh)
            throw RenderError("inputs " + at->second + " and " + input + " would both render to " +
                              job.output);
        // a.wav and a.flac render apart but draw the same a.png.
        if (!job.plot.empty()) {
            const auto [drawn, freshPlot] = plots.emplace(job.plot, input);
            if (!freshPlot)
                throw RenderError("inputs " + drawn->second + " and " + input +
                                  " would both draw " + job.plot);
        }
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// "3 of 8 files rendered into out (a.wav, c.wav, d.wav)": what a stop
// reports, naming the files when some are not rendered.
std::string renderedText(const std::vector<Job>& plan, const std::vector<bool>& rendered,
                         std::size_t count, const std::string& dir) {
    std::string text = std::to_string(count) + " of " + std::to_string(plan.size()) +
                       " files rendered into " + dir;
    if (count == 0 || count == plan.size())
        return text;
    const char* separator = " (";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (!rendered[i])
            continue;
        text += separator + std::filesystem::path(plan[i].output).filename().string();
        separator = ", ";
    }
    return text + ")";
}

} // namespace

bool runBatch(const RenderOptions& options, const std::vector<std::string>& inputs,
              const std::string& dir, int jobs) {
    const std::vector<Job> plan = planJobs(options, inputs, dir);
    std::vector<std::uint8_t> preset;
    {
        // Check the plug-in, the preset and the settings once, here, rather
        // than in every worker, and take --save-preset's bytes; a file staged
        // and dropped checks that its folder takes files. It is written once
        // every file has rendered, so that a batch killed outright leaves no
        // temporary file of its own. No audio passes through this instance,
        // so the workers' counters are not touched (and each worker is a new
        // process anyway).
        const std::unique_ptr<HostedPlugin> plugin = openPlugin(options.pluginPath);
        configurePlugin(*plugin, options);
        checkCanProcess(*plugin, options.doublePrecision);
        if (!options.presetOut.empty()) {
            preset = presetFileBytes(*plugin, options.presetOut);
            StagedFile probe(options.presetOut);
        }
    }
    installStopHandlers();
    const bool progress = options.progress && jobs == 1; // one bar per terminal
    std::map<pid_t, std::size_t> running;
    std::vector<std::string> failed;
    std::vector<bool> rendered(plan.size(), false);
    std::size_t next = 0;
    while (next < plan.size() || !running.empty()) {
        while (stopSignal == 0 && next < plan.size() &&
               running.size() < static_cast<std::size_t>(jobs)) {
            running.emplace(spawn(workerArguments(options, plan[next], progress)), next);
            ++next;
        }
        if (stopSignal != 0 && running.empty())
            break;
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            throw RenderError(std::string("waiting for workers: ") + std::strerror(errno));
        }
        forgetWorker(pid);
        const auto it = running.find(pid);
        if (it == running.end())
            continue;
        // A worker exits 0 once its file is in place, even when stopped.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            rendered[it->second] = true;
        } else {
            const std::string& input = plan[it->second].input;
            if (stopSignal == 0)
                std::fprintf(stderr, "mellix-render: FAILED %s (%s)\n", input.c_str(),
                             statusText(status).c_str());
            failed.push_back(input);
        }
        running.erase(it);
    }
    const auto count = static_cast<std::size_t>(std::count(rendered.begin(), rendered.end(), true));
    {
        // Every worker has ended: from here to the exit this process's own
        // handler answers a stop again, with the count, and names
        // --save-preset once it is in place. A stop that came during the
        // batch ends it now, the same way.
        const StopSignalsHeld held;
        setStopContext(renderedText(plan, rendered, count, dir));
        installStagedFileCleanup();
        if (stopSignal != 0)
            raise(stopSignal);
    }
    std::string report = "rendered " + std::to_string(count) + " of " +
                         std::to_string(plan.size()) + " files into " + dir + "\n";
    if (!failed.empty()) {
        report += "failed:";
        for (const std::string& f : failed)
            report += " " + f;
        report += "\n";
        std::fputs(report.c_str(), stderr);
        return false;
    }
    // Every file rendered: the preset goes in place with them.
    if (!options.presetOut.empty())
        writeFileAtomically(options.presetOut, preset.data(), preset.size());
    if (!options.quiet)
        printText(report);
    return true;
}

} // namespace mellix::render
