#include "app/batch.h"

#include "app/plot.h"
#include "app/render.h"
#include "app/self_path.h"
#include "hosting/hosted_plugin.h"
#include "render/render_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace mellix::render {

namespace {

struct Job {
    std::string input;
    std::string output;
    std::string plot;
};

// A worker is this program again, on one file: the batch's options except
// --save-preset (written once, here) and with the file's own plot.
std::vector<std::string> workerArguments(const RenderOptions& options, const Job& job, bool quiet) {
    RenderOptions worker = options;
    worker.presetOut.clear();
    worker.plotPath = job.plot;
    worker.quiet = quiet;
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
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        std::fprintf(stderr, "mellix-render: cannot start a worker: %s\n", std::strerror(errno));
        _exit(127);
    }
    if (pid < 0)
        throw RenderError(std::string("cannot start a worker: ") + std::strerror(errno));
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

} // namespace

bool runBatch(const RenderOptions& options, const std::vector<std::string>& inputs,
              const std::string& dir, int jobs) {
    const std::vector<Job> plan = planJobs(options, inputs, dir);
    {
        // Check the plug-in, the preset and the settings once, here, rather
        // than in every worker; this writes --save-preset too. No audio
        // passes through this instance, so the workers' counters are not
        // touched (and each worker is a new process anyway).
        const std::unique_ptr<HostedPlugin> plugin = openPlugin(options.pluginPath);
        configurePlugin(*plugin, options);
        checkCanProcess(*plugin, options.doublePrecision);
    }
    const bool quiet = options.quiet || jobs > 1; // one bar per terminal
    std::map<pid_t, std::size_t> running;
    std::vector<std::string> failed;
    std::size_t next = 0;
    while (next < plan.size() || !running.empty()) {
        while (next < plan.size() && running.size() < static_cast<std::size_t>(jobs)) {
            running.emplace(spawn(workerArguments(options, plan[next], quiet)), next);
            ++next;
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            throw RenderError(std::string("waiting for workers: ") + std::strerror(errno));
        }
        const auto it = running.find(pid);
        if (it == running.end())
            continue;
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            const std::string& input = plan[it->second].input;
            std::fprintf(stderr, "mellix-render: FAILED %s (%s)\n", input.c_str(),
                         statusText(status).c_str());
            failed.push_back(input);
        }
        running.erase(it);
    }
    std::string report = "rendered " + std::to_string(plan.size() - failed.size()) + " of " +
                         std::to_string(plan.size()) + " files into " + dir + "\n";
    if (!failed.empty()) {
        report += "failed:";
        for (const std::string& f : failed)
            report += " " + f;
        report += "\n";
        std::fputs(report.c_str(), stderr);
        return false;
    }
    printText(report);
    return true;
}

} // namespace mellix::render
