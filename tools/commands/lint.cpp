// lint [options] FILE...: design checks with compiler-style diagnostics, checked in parallel
// and printed in the order of the arguments.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <iomanip>

#include "commands/CommandSupport.h"
#include "commands/ParallelWork.h"
#include "commands/ProcessBoundary.h"
#include "gen/TypeMap.h"
#include "lint/CheckCatalog.h"
#include "lint/DiagnosticWriters.h"
#include "lint/KnownDiagnostics.h"
#include "lint/Linter.h"
#include "output/OutputFile.h"

namespace TarvoHwDb {
namespace Tool {
namespace {

// Lints files on up to jobs threads (the caller's included); the caller takes the results in
// argument order, each as soon as it and every file before it are done. A file whose lint threw
// (memory ran out) rethrows in take(), and no file after it is started.
class ParallelLint {
public:
    // files, settings and types are captured by reference or pointer and used from worker threads,
    // so they must outlive this object. m_results gets its full size here; growing it later would
    // move elements while workers write to them.
    ParallelLint(const std::vector<std::string>& files, const CheckSettings& settings,
                 bool withSourceLines, unsigned jobs, const TypeMap* types = nullptr,
                 bool withSubjects = false)
        : m_results(files.size()),
          m_work(files.size(), arenasFor(jobs, files.size()),
                 [&files, &settings, withSourceLines, types, withSubjects, this](std::size_t i) {
                     // Each index writes its own element and no other, so the vector needs no
                     // lock; take() reads an element after waitFor() has returned for it.
                     m_results[i] = lintFile(files[i], settings, withSourceLines, nullptr, types,
                                             withSubjects);
                 }) {}
    // Hands out a reference into m_results, which the caller may move from; a second take() of the
    // same index would then find an emptied result.
    FileDiagnostics& take(std::size_t i) {
        m_work.waitFor(i);
        return m_results[i];
    }

private:
    // Each thread that may lint a file has an arena of its own.
    static unsigned arenasFor(unsigned jobs, std::size_t files) {
        // No more threads than files: 8 jobs and 3 files give 3. The minimum is taken as size_t
        // and never exceeds jobs, so the cast back to unsigned loses nothing.
        const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, files));
        // Runs while the arguments of m_work are being evaluated, hence before ParallelWork exists
        // to start a thread.
        allowArenas(threads);
        return threads;
    }

    // Keep this declared before m_work: members are built in this order and destroyed in reverse,
    // so the slots exist for as long as the workers that fill them.
    std::vector<FileDiagnostics> m_results;
    ParallelWork m_work;
};

// Takes two passes, one for the longest name and one to print. Padding is counted from the plain
// name because bold() may add characters that setw() would count too: with a longest name of 20, a
// name of 12 is followed by 20 + 2 - 12 = 10 spaces.
void listChecks(std::ostream& out, const Style& style) {
    std::size_t width = 0;
    for (const CheckInfo& c : allChecks()) width = std::max(width, std::strlen(c.name));
    for (const CheckInfo& c : allChecks())
        out << style.bold(c.name) << std::string(width + 2 - std::strlen(c.name), ' ') << std::left
            << std::setw(9) << severityName(c.severity) << c.summary << "\n";
}

// run() settles options and output paths first, then takes each file's diagnostics from
// ParallelLint, passes them through KnownDiagnostics and prints them if text is wanted. The
// baseline, JSON and SARIF outputs are written after the loop, from the collected results.
class LintCommand : public Command {
public:
    const char* name() const override { return "lint"; }
    const char* summary() const override {
        return "design checks: FILE:LINE:COLUMN: severity: message [check]";
    }
    void configure(CLI::App& sub) override {
        // Not marked required(), since --list-checks works without a file; run() tests for an
        // empty list itself.
        sub.add_option("FILE", files_, "hardware descriptions");
        // Each -W takes exactly one value, so a file name after it stays a FILE, and TakeAll keeps
        // every repetition for run() to apply.
        sub.add_option("-W", warnings_,
                       "-W<check> / -Wno-<check> turn a check on or off, -Werror makes warnings "
                       "errors, -Werror=<check> one check")
            ->type_size(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        // The range starts at 1, which leaves 0 in jobs_ to mean that the option was not given.
        sub.add_option("-j,--jobs", jobs_, "files checked at once (default: the CPUs it may use)")
            ->check(CLI::Range(1u, 4096u));
        addJsonFlag(sub, json_);
        sub.add_option("--sarif", sarif_,
                       "also write a SARIF 2.1.0 log to this file ('-': "
                       "stdout, instead of the text)");
        sub.add_option("--baseline", baseline_,
                       "leave out the diagnostics this baseline holds; name its fixed entries");
        sub.add_option("--write-baseline", writeBaseline_,
                       "write a baseline of this run's diagnostics to this file ('-': stdout, "
                       "instead of the text)");
        sub.add_option("--suppressions", suppressions_,
                       "leave out the diagnostics this file suppresses (SARIF keeps them, "
                       "suppressed, with the reason)");
        sub.add_option("--type-map", typeMap_,
                       "also note the module types this gen --type-map (over the default map) "
                       "lacks [unmapped-module-type]");
        sub.add_flag("--list-checks", listChecks_,
                     "list the checks, their default severity and what each finds");
        sub.footer("Checks: --list-checks, and " + installedDocument("checks.md") +
                   ".\nJSON Schema of --json: " + installedDocument("lint.schema.json") + ".");
    }
    int run(const GlobalOptions& global) override {
        // Comes before the test for files, so the list can be printed with no FILE on the command
        // line.
        if (listChecks_) {
            listChecks(std::cout, styleFor(global));
            return EXIT_OK;
        }
        if (files_.empty())
            throw ToolError(EXIT_USAGE, "no FILE given (see tarvo-hwdb lint --help)");
        CheckSettings settings;
        // Words are applied in command-line order, and the first one that apply() refuses ends the
        // run before a description is read.
        for (const std::string& w : warnings_) {
            std::string problem;
            if (!settings.apply(w, &problem)) throw ToolError(EXIT_USAGE, problem);
        }
        // Done before any input is read or output opened, because a clash found later could
        // already have overwritten a file.
        if (!sarif_.empty() || !writeBaseline_.empty()) requireDistinctOutputs(outputs(), files_);
        KnownDiagnostics known = knownDiagnostics();
        // The map gen --dts would use: only with --type-map does lint look types up.
        std::unique_ptr<TypeMap> types;
        if (!typeMap_.empty()) {
            // Standard input can be read to its end just once, so it cannot supply both a
            // description and the map.
            if (typeMap_ == "-" && std::count(files_.begin(), files_.end(), "-") > 0)
                throw ToolError(EXIT_USAGE, "a description and --type-map cannot both be '-'");
            // Starts from a copy of the built-in map and merges the given one into it. Without
            // --type-map the pointer stays null, and lintFile() receives that null.
            types.reset(new TypeMap(TypeMap::builtIn()));
            types->merge(TypeMap::read(typeMap_));
        }
        const bool sarifToStdout = sarif_ == "-";
        const bool baselineToStdout = writeBaseline_ == "-";
        if (sarifToStdout && baselineToStdout)
            throw ToolError(EXIT_USAGE,
                            "--sarif - and --write-baseline - cannot both be "
                            "standard output");
        // Text is streamed only if none of the other formats has claimed standard output; SARIF or
        // a baseline going to a named file leaves it on.
        const bool streamText = !json_ && !sarifToStdout && !baselineToStdout;
        TextStyle text;
        text.colour = global.colour;
        text.caret = global.pretty;  // a terminal

        // Declared outside the block because the notes, the summary, JSON, SARIF and the exit
        // status all need every file's result after the linter is gone.
        std::vector<FileDiagnostics> all;
        {
            // Source lines are requested only when carets will be printed, and a jobs_ of 0 falls
            // back to allowedThreads(). The enclosing block destroys the linter before the output
            // files are written.
            ParallelLint lint(files_, settings, streamText && text.caret,
                              jobs_ ? jobs_ : allowedThreads(), types.get(), known.wanted);
            for (std::size_t i = 0; i < files_.size(); ++i) {
                // Moved, not copied, so that a file's diagnostics are held once.
                all.push_back(std::move(lint.take(i)));
                // Runs on this thread and in argument order, so the baseline and suppressions need
                // no lock and the collected keys come out in the same order whatever the thread
                // timing.
                known.take(all.back(), !writeBaseline_.empty());
                if (streamText) writeText(std::cout, all.back(), text);
            }
        }
        // The keys are moved into the writer, so known.baselineKeys must not be read after this;
        // noteWhatIsLeft() below does not use it.
        if (!writeBaseline_.empty())
            writeOutputFile(writeBaseline_, [&known](TextSink& sink) {
                writeBaseline(sink, std::move(known.baselineKeys));
            });
        // Has to follow the loop: whether an entry is stale or unused can be told only once all
        // files have been through take().
        known.noteWhatIsLeft(all);
        if (streamText && global.pretty) std::cout << summaryLine(all) << "\n";
        if (json_) writeJson(std::cout, lintJson(all), global.pretty);
        if (!sarif_.empty()) {
            writeOutputFile(sarif_, [&all](TextSink& sink) {
                writeSarifLog(sink, all, TARVOHWDB_VERSION_STRING);
            });
        }
        // Looks at the files as known.take() left them, so the status follows the diagnostics
        // after suppressions and baseline, not the raw lint result.
        const bool errors = std::any_of(all.begin(), all.end(),
                                        [](const FileDiagnostics& f) { return f.hasErrors(); });
        return errors ? EXIT_FAILED : EXIT_OK;
    }

private:
    // The baseline and suppressions of this run, and what they took out.
    struct KnownDiagnostics {
        // Passed to ParallelLint as withSubjects, so it must be settled before linting starts.
        bool wanted = false;  // either was given, or --write-baseline
        std::string baselinePath, suppressionsPath;
        bool useBaseline = false, useSuppressions = false;
        // Makes the first take() load the files and later ones reuse them.
        bool read = false;
        Baseline baseline;
        Suppressions suppressions;
        std::vector<std::string> baselineKeys;  // for --write-baseline: before the baseline

        // The files, read once the first description's tree is gone (a large baseline and
        // that tree are never held at once); ToolError(2) when one is no baseline or
        // suppression file.
        void readFiles() {
            read = true;
            std::string problem;
            if (useBaseline && !readBaseline(baselinePath, &baseline, &problem))
                throw ToolError(EXIT_USAGE, "--baseline: " + problem);
            if (useSuppressions && !readSuppressions(suppressionsPath, &suppressions, &problem))
                throw ToolError(EXIT_USAGE, "--suppressions: " + problem);
        }

        // The order matters. Keys are collected after suppressions and before the old baseline is
        // applied, so with both --baseline and --write-baseline the new file still gets the
        // entries that the old one covers.
        void take(FileDiagnostics& file, bool keepForBaseline) {
            if (!read) readFiles();
            if (useSuppressions) applySuppressions(suppressions, file);
            if (keepForBaseline) addBaselineKeys(file, baselineKeys);
            if (useBaseline) applyBaseline(baseline, file);
        }
        // The entries that held less than they did, as notes on standard error.
        void noteWhatIsLeft(const std::vector<FileDiagnostics>& files) const {
            // Standard error keeps these notes out of any JSON, SARIF or baseline on standard
            // output.
            if (useBaseline)
                for (const std::string& note : staleBaselineNotes(baseline, files))
                    std::cerr << note << "\n";
            if (useSuppressions)
                for (const std::string& note : unusedSuppressionNotes(suppressions, files))
                    std::cerr << note << "\n";
        }
    };

    // Only copies option values and derives the flags; the named files are not opened until the
    // first take(). wanted is also true for --write-baseline alone.
    KnownDiagnostics knownDiagnostics() const {
        KnownDiagnostics known;
        known.baselinePath = baseline_;
        known.suppressionsPath = suppressions_;
        known.useBaseline = !baseline_.empty();
        known.useSuppressions = !suppressions_.empty();
        known.wanted = known.useBaseline || known.useSuppressions || !writeBaseline_.empty();
        return known;
    }

    // Lists the output paths that were given, for requireDistinctOutputs(); an option left out
    // adds no entry.
    std::vector<std::string> outputs() const {
        std::vector<std::string> out;
        if (!sarif_.empty()) out.push_back(sarif_);
        if (!writeBaseline_.empty()) out.push_back(writeBaseline_);
        return out;
    }

    // Here and in sarif_ and typeMap_, an empty string means that the option was not given.
    std::string baseline_, writeBaseline_, suppressions_;
    std::vector<std::string> files_;
    std::vector<std::string> warnings_;
    unsigned jobs_ = 0;
    bool json_ = false;
    std::string sarif_;
    std::string typeMap_;
    bool listChecks_ = false;
};

}  // namespace

// LintCommand is in an unnamed namespace, so other source files obtain it through this function,
// as a Command.
std::unique_ptr<Command> makeLintCommand() {
    return std::make_unique<LintCommand>();
}

}  // namespace Tool
}  // namespace TarvoHwDb
