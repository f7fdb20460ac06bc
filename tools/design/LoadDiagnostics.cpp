#include "design/LoadDiagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace TarvoHwDb {
namespace Tool {

namespace {

// The bytes of every input that cannot be read twice (standard input, a FIFO, a device), by the
// name the user gave, for the rest of the run. Each input has a lock of its own: a second use of
// a name waits for its first read, while other inputs are read at the same time.
class ReadOnceInputs {
public:
    // The load of name; read(options) loads it the first time, appending what it reads to
    // options.keptBytes.
    template <class Read>
    boost::shared_ptr<const DescriptionView> load(const std::string& name,
                                                  const DescriptionLoadOptions& options,
                                                  std::shared_ptr<const std::string>& bytes,
                                                  Read read) {
        std::shared_ptr<Input> input;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::shared_ptr<Input>& slot = m_inputs[name];
            if (!slot) slot = std::make_shared<Input>();
            input = slot;
        }
        std::lock_guard<std::mutex> lock(input->mutex);
        if (input->bytes) {
            bytes = input->bytes;
            return DescriptionView::loadBytes(bytes->data(), bytes->size(), options);
        }
        auto kept = std::make_shared<std::string>();
        DescriptionLoadOptions reading = options;
        reading.keptBytes = kept.get();
        boost::shared_ptr<const DescriptionView> view = read(reading);
        bytes = input->bytes = kept;
        return view;
    }

private:
    struct Input {
        std::mutex mutex;
        std::shared_ptr<const std::string> bytes;  // null until the first read is done
    };
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Input> > m_inputs;
};

ReadOnceInputs& readOnceInputs() {
    static ReadOnceInputs inputs;
    return inputs;
}

// Standard input, read once from where it stands (a pipe, a socket, a file at any offset), for
// every "-" of the run: its bytes, or the error that stopped the read.
struct StandardInput {
    std::shared_ptr<const std::string> bytes;
    int error = 0;
};

const StandardInput& standardInput() {
    static const StandardInput input = [] {
        StandardInput in;
        auto bytes = std::make_shared<std::string>();
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) in.error = errno;
            if (n <= 0) break;
            bytes->append(buffer, static_cast<std::size_t>(n));
        }
        in.bytes = bytes;
        return in;
    }();
    return input;
}

LoadFailure unreadable(const char* what, const std::string& name, int error) {
    LoadFailure f;
    f.unreadable = true;
    f.text = std::string(what) + " " + name + ": " + std::strerror(error);
    return f;
}

// Why the input cannot be read at all, before any read: stat and access look, never open, so a
// FIFO's writer loses nothing. Empty text when it can be read.
LoadFailure checkReadable(const std::string& path, const std::string& name, bool* regular) {
    if (path == "-") {
        if (fcntl(STDIN_FILENO, F_GETFL) < 0) return unreadable("cannot read", name, errno);
        return LoadFailure();
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return unreadable("cannot open", name, errno);
    if (S_ISDIR(info.st_mode)) return unreadable("cannot read", name, EISDIR);
    if (access(path.c_str(), R_OK) != 0) return unreadable("cannot open", name, errno);
    *regular = S_ISREG(info.st_mode);
    return LoadFailure();
}

std::string versionReason(const LoadReport& r) {
    return (r.formatVersion.empty()
                ? std::string("no format version (QLNVERSION)")
                : "format version \"" + r.formatVersion + "\" is not supported") +
           "; it must begin with \"1.\"";
}

LoadFailure describe(const DescriptionView& view) {
    const LoadReport& r = view.report();
    const XmlReadError& e = r.parseError;
    LoadFailure f;
    f.codeName = r.codeName();
    const XmlPosition at = view.failurePosition();
    f.line = at.line;
    f.column = at.column;
    f.parserPosition = e.failed && e.line > 0;
    switch (r.code) {
        case HwDb::ERROR_NOT_WELL_FORMED:
            if (e.outOfMemory)
                f.text = "out of memory";
            else if (e.failed)
                f.text = e.message;
            else
                f.text = "the document element has no SYSTEMINFO child";
            break;
        case HwDb::ERROR_UNSUPPORTED_VERSION: f.text = versionReason(r); break;
        case HwDb::ERROR_DESIGN_HAS_ERRORS:
            f.text = "the design tools marked the design as having errors (HAS_ERRORS=\"TRUE\")";
            break;
        default: f.text = "does not load";
    }
    return f;
}

}  // namespace

std::string sourceName(const std::string& path) {
    return path == "-" ? "<stdin>" : path;
}

LoadResult loadDescription(const std::string& path, const LoadRequest& request) {
    LoadResult result;
    result.name = sourceName(path);
    bool regular = false;
    result.failure = checkReadable(path, result.name, &regular);
    if (result.failure.unreadable) return result;

    DescriptionLoadOptions options;
    options.positions = request.positions;
    options.threads = 0;  // a large description is read on every processor the tool may use
    std::shared_ptr<const std::string> bytes;
    if (path == "-") {
        const StandardInput& in = standardInput();
        if (in.error) {
            result.failure = unreadable("cannot read", result.name, in.error);
            return result;
        }
        bytes = in.bytes;
        result.view = DescriptionView::loadBytes(bytes->data(), bytes->size(), options);
    } else if (regular) {
        result.regularFile = true;
        auto kept = request.keepBytes && !request.onlyUnrereadable ? std::make_shared<std::string>()
                                                                   : nullptr;
        options.keptBytes = kept.get();
        result.view = DescriptionView::load(path, options);
        bytes = kept;
    } else {
        result.view = readOnceInputs().load(path, options, bytes,
                                            [&path](const DescriptionLoadOptions& reading) {
                                                return DescriptionView::load(path, reading);
                                            });
    }
    if (request.keepBytes) result.bytes = bytes;
    result.report = result.view->report();
    result.db = result.view->db();
    if (!result.db) result.failure = describe(*result.view);
    return result;
}

std::string loadFailureMessage(const LoadResult& result) {
    const LoadFailure& f = result.failure;
    if (f.unreadable) return f.text;
    if (f.parserPosition)
        return result.name + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
               f.text + " (" + f.codeName + ")";
    return result.name + ": " + f.codeName + ": " + f.text;
}

std::string loadFailureLine(const LoadResult& result) {
    return (result.failure.unreadable ? "tarvo-hwdb: " : "") + loadFailureMessage(result);
}

}  // namespace Tool
}  // namespace TarvoHwDb
