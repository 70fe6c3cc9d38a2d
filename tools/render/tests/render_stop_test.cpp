// A run stopped at each step of putting its outputs in place, from before the
// first file is written to after the last rename, by a build of the renderer
// that signals itself there (stop_at_step.cpp): every stop exits 128 + N,
// leaves no temporary file, and names exactly the files it put in place;
// those hold the complete render, and every other file is as it was.
#include "render_test_support.h"
#include "support/module_paths.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace mellix::render::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::set<std::string>;
namespace fs = std::filesystem;

const Bytes kOld{'o', 'l', 'd'};

struct StopCase {
    const char* at; // MELLIX_TEST_STOP after the signal: step, file, [batch]
    Names inPlace;  // the outputs this stop leaves replaced
};

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t comma = list.find(", ", from);
        parts.push_back(list.substr(from, comma - from));
        if (comma == std::string::npos)
            return parts;
        from = comma + 2;
    }
}

class StopAtEachStep : public ::testing::TestWithParam<int> {
  protected:
    // The files the report on standard error says this run put in place,
    // relative to the scratch folder: those it names itself, and for a
    // batch's "K of N files rendered into DIR (a.wav, ...)" each file's
    // output and plot. The report is the last line, and the only one: any
    // before it are warnings on the level.
    Names reported(const std::string& err, const std::vector<std::string>& inputs) const {
        const std::string start = std::string("mellix-render: stopped by ") + strsignal(GetParam());
        const std::size_t line =
            err.size() < 2 ? std::string::npos : err.rfind('\n', err.size() - 2);
        const std::string last = line == std::string::npos ? err : err.substr(line + 1);
        if (!startsWith(last, start) || err.find("stopped by") != err.rfind("stopped by")) {
            ADD_FAILURE() << "not one stop report: " << err;
            return {};
        }
        std::string rest = last.substr(start.size());
        if (rest == "; every file is left as it was\n")
            return {};
        // What lies between `open` and `close`, when the rest has them.
        const auto between = [&](const std::string& open, const std::string& close,
                                 std::string& inside) {
            if (!startsWith(rest, open) || !endsWith(rest, close) ||
                rest.size() < open.size() + close.size())
                return false;
            inside = rest.substr(open.size(), rest.size() - open.size() - close.size());
            return true;
        };
        const std::string wrote = "; wrote ";
        std::string written, context;
        Names files;
        if (between(" after writing ", "; every other file is left as it was\n", written)) {
        } else if (between(": ", "; the others are left as they were\n", context)) {
            if (const std::size_t at = context.find(wrote); at != std::string::npos) {
                written = context.substr(at + wrote.size());
                context.erase(at);
            }
            const std::string into = " files rendered into " + (dir / "out");
            const std::size_t of = context.find(" of ");
            const std::size_t at = context.find(into);
            if (of == std::string::npos || at == std::string::npos) {
                ADD_FAILURE() << "no count: " << err;
                return {};
            }
            const std::size_t count = std::stoul(context.substr(0, of));
            EXPECT_EQ(context.substr(of + 4, at - of - 4), std::to_string(inputs.size())) << err;
            std::vector<std::string> names;
            if (count == inputs.size())
                names = inputs;
            else if (count > 0 && endsWith(context, ")"))
                names = split(
                    context.substr(at + into.size() + 2, context.size() - at - into.size() - 3));
            EXPECT_EQ(names.size(), count) << err;
            for (const std::string& name : names) {
                files.insert("out/" + name);
                files.insert("out/" + fs::path(name).stem().string() + ".png");
            }
        } else {
            ADD_FAILURE() << "not a stop report: " << err;
            return {};
        }
        if (!written.empty())
            for (const std::string& path : split(written)) {
                EXPECT_TRUE(startsWith(path, dir.path + "/")) << path;
                files.insert(path.substr(dir.path.size() + 1));
            }
        return files;
    }

    // Each case from the outputs' old contents: the stop's status, its
    // report, and the files against the reference render in ref/.
    void stopAtEach(const std::vector<StopCase>& cases, const std::vector<std::string>& args,
                    const Names& outputs, const std::vector<std::string>& inputs) {
        for (const StopCase& c : cases) {
            SCOPED_TRACE(c.at);
            for (const std::string& file : outputs)
                writeBytes(dir / file, kOld);
            const ToolResult r = runProgram(
                MELLIX_RENDER_STOPPING_PATH, args,
                {std::string("MELLIX_TEST_STOP=") + sigabbrev_np(GetParam()) + " " + c.at});
            EXPECT_EQ(r.status, 128 + GetParam()) << r.err;
            const Names claimed = reported(r.err, inputs);
            EXPECT_EQ(claimed, c.inPlace) << r.err;
            for (const std::string& file : outputs) {
                const Bytes bytes = readBytes(dir / file);
                if (claimed.count(file) > 0)
                    EXPECT_EQ(bytes, readBytes(dir / ("ref/" + file)))
                        << file << " is not the render";
                else
                    EXPECT_EQ(bytes, kOld) << file << " changed";
            }
            for (const auto& entry : fs::recursive_directory_iterator(dir.path))
                EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos)
                    << entry.path();
        }
    }

    ScratchDir dir;
    const std::string plugin = mellix::test::pluginPath();
};

TEST_P(StopAtEachStep, ASingleRender) {
    writeWav(dir / "in.wav", makeTestAudio(2, 3000, 44100, 41), false);
    const auto args = [&](const std::string& to) {
        return std::vector<std::string>{"--plugin",      plugin,
                                        "--set",         "Mellix=0.7",
                                        "--plot",        dir / (to + "p.png"),
                                        "--save-preset", dir / (to + "p.fxp"),
                                        dir / "in.wav",  dir / (to + "out.wav")};
    };
    fs::create_directory(dir / "ref");
    ASSERT_EQ(runTool(args("ref/")).status, 0);
    // Put in place in this order: the preset, the plot, OUT.
    const Names all{"p.fxp", "p.png", "out.wav"};
    stopAtEach(
        {
            {"create p.fxp", {}}, // before anything is written
            {"create out.wav", {}},
            {"create p.png", {}},
            {"commit out.wav", {}}, // every file written, none renamed
            {"rename p.fxp", all},  // from here a stop waits for the last rename
            {"renamed p.fxp", all},
            {"rename p.png", all},
            {"renamed p.png", all},
            {"rename out.wav", all},
            {"renamed out.wav", all},
            {"exit out.wav", all}, // done, as the process ends
        },
        args(""), all, {});
}

TEST_P(StopAtEachStep, ABatch) {
    const std::vector<std::string> inputs{"a.wav", "b.wav", "c.wav"};
    for (std::size_t i = 0; i < inputs.size(); ++i)
        writeWav(dir / inputs[i], makeTestAudio(2, 3000, 44100, 42 + static_cast<uint32_t>(i)),
                 false);
    const auto args = [&](const std::string& to) {
        std::vector<std::string> a{
            "--plugin",           plugin, "--quiet", "--plot", "p.png",           "--save-preset",
            dir / (to + "p.fxp"), "-j",   "1",       "-o",     dir / (to + "out")};
        for (const std::string& input : inputs)
            a.push_back(dir / input);
        return a;
    };
    fs::create_directory(dir / "ref");
    ASSERT_EQ(runTool(args("ref/")).status, 0);
    fs::create_directory(dir / "out");
    const Names a{"out/a.wav", "out/a.png"};
    const Names ab{"out/a.wav", "out/a.png", "out/b.wav", "out/b.png"};
    Names abc = ab;
    abc.insert({"out/c.wav", "out/c.png"});
    Names everything = abc;
    everything.insert("p.fxp");
    // One worker at a time; "batch": the worker signals the batch and itself,
    // as Ctrl-C does. Without, the batch stops at a step of its own.
    stopAtEach(
        {
            {"create p.fxp", {}}, // the batch checks --save-preset's folder
            {"create a.wav batch", {}},
            {"create b.wav batch", a},
            {"create b.png batch", a},
            {"commit b.wav batch", a},
            {"rename b.png batch", ab},
            {"renamed b.png batch", ab},
            {"rename b.wav batch", ab},
            {"renamed b.wav batch", ab},
            {"exit b.wav batch", ab},
            {"renamed c.wav batch", abc},
            {"commit p.fxp", abc}, // every file rendered, the preset not yet
            {"rename p.fxp", everything},
            {"renamed p.fxp", everything},
            {"exit p.fxp", everything},
        },
        args(""), everything, inputs);
}

// A stop ignored by whoever started the run (nohup, `trap '' HUP`) stays
// ignored: the run, the batch and its workers too, go on to the end.
TEST(StopIgnoredByTheCaller, TheRunGoesOn) {
    ScratchDir dir;
    const std::string plugin = mellix::test::pluginPath();
    for (const char* name : {"a.wav", "b.wav"})
        writeWav(dir / name, makeTestAudio(2, 3000, 44100, 43), false);
    fs::create_directory(dir / "ref");
    ASSERT_EQ(runTool({"--plugin", plugin, "--quiet", dir / "a.wav", dir / "ref/a.wav"}).status, 0);
    struct Case {
        const char* stop; // signal and step, as MELLIX_TEST_STOP takes them
        const char* trap; // the signal the shell ignores
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"HUP renamed out.wav", "HUP", {dir / "a.wav", dir / "out.wav"}},
        {"INT create out.wav", "INT", {dir / "a.wav", dir / "out.wav"}},
        {"TERM rename out.wav", "TERM", {dir / "a.wav", dir / "out.wav"}},
        {"HUP create b.wav batch",
         "HUP",
         {"-j", "1", "-o", dir / "out", dir / "a.wav", dir / "b.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop);
        fs::remove_all(dir / "out");
        fs::remove(dir / "out.wav");
        fs::create_directory(dir / "out");
        std::vector<std::string> args{"-c",
                                      std::string("trap '' ") + c.trap + "; exec \"$0\" \"$@\"",
                                      MELLIX_RENDER_STOPPING_PATH,
                                      "--plugin",
                                      plugin,
                                      "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolResult r =
            runProgram("/bin/sh", args, {std::string("MELLIX_TEST_STOP=") + c.stop});
        EXPECT_EQ(r.status, 0) << r.err;
        const bool batch = c.args.front() == "-j";
        EXPECT_EQ(readBytes(batch ? dir / "out/a.wav" : dir / "out.wav"),
                  readBytes(dir / "ref/a.wav"));
        if (batch) {
            EXPECT_TRUE(fs::exists(dir / "out/b.wav"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopAtEachStep, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

} // namespace
} // namespace mellix::render::test
