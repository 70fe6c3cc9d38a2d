// Linked into mellix-render-stopping, a test build of the renderer that
// signals itself at one step of putting its outputs in place, as
// MELLIX_TEST_STOP says: "SIGNAL STEP NAME [batch]", as "TERM renamed
// out.wav". SIGNAL is INT, TERM or HUP. STEP is create, commit, rename or
// renamed (OutputStep), or exit (once main has returned). NAME is the file
// name of the output the step is about; for commit and exit, of an output
// this process staged. With "batch" the signal goes to the parent (the
// batch this worker runs under) as well, as Ctrl-C reaches both. It fires
// once, in the process the step matches.
#include "media/staged_file.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using mellix::render::OutputStep;

struct StopAt {
    int signal = 0;
    std::string step;
    std::string name;
    bool batch = false;
};

StopAt readStop() {
    StopAt stop;
    const char* text = std::getenv("MELLIX_TEST_STOP");
    if (text == nullptr)
        return stop;
    std::istringstream in(text);
    std::string signalName, mode;
    in >> signalName >> stop.step >> stop.name >> mode;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        if (signalName == sigabbrev_np(s))
            stop.signal = s;
    stop.batch = mode == "batch";
    return stop;
}

const StopAt stopAt = readStop();
std::set<std::string> staged; // file names this process has staged
bool fired = false;

void fire() {
    if (fired)
        return;
    fired = true;
    if (stopAt.batch)
        kill(getppid(), stopAt.signal);
    raise(stopAt.signal);
}

const char* stepName(OutputStep step) {
    switch (step) {
    case OutputStep::Create:
        return "create";
    case OutputStep::Commit:
        return "commit";
    case OutputStep::Rename:
        return "rename";
    case OutputStep::Renamed:
        return "renamed";
    }
    return "";
}

void onStep(OutputStep step, const std::string& target) {
    const std::string name = std::filesystem::path(target).filename().string();
    if (step == OutputStep::Create)
        staged.insert(name);
    if (stopAt.step != stepName(step))
        return;
    if (target.empty() ? staged.count(stopAt.name) > 0 : name == stopAt.name)
        fire();
}

extern "C" void onExit() {
    if (stopAt.step == "exit" && staged.count(stopAt.name) > 0)
        fire();
}

const bool installed = [] {
    if (stopAt.signal == 0)
        return false;
    mellix::render::setOutputStepHook(onStep);
    std::atexit(onExit);
    return true;
}();

} // namespace
