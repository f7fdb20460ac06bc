// Several output files of one command, each rendered and written on a thread of its own (or,
// when no thread can be started, on the caller's), that take their names together: when one
// fails, none replaces what was there before. Each is written as OutputFile says (through a
// temporary, or in place for a device or FIFO).
#ifndef TARVOHWDB_TOOLS_OUTPUTSET_H
#define TARVOHWDB_TOOLS_OUTPUTSET_H

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "output/OutputFile.h"
#include "output/TextPieces.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();  // waits for the threads; nothing takes its name without commit()

    // Starts rendering the output for path ('-': stdout) and writing it to a temporary file
    // beside path. render must only read what stays unchanged until commit() returns.
    // ToolError(1) at once when path cannot be an output (a directory).
    void add(const std::string& path, std::function<TextPieces()> render);
    // The same for an output that writes itself into a sink as it is rendered: its text goes
    // to the temporary file in bounded pieces, never held whole (but for what is written in
    // place, which waits for commit()).
    void addStreaming(const std::string& path, std::function<void(TextSink&)> render);
    // Waits for every output. When all are written, those written in place (a device, a FIFO,
    // '-') are written, then the others take their names and the temporary files are gone;
    // otherwise the temporary files are removed and the first failure (in the order the
    // outputs were added) is thrown.
    void commit();

private:
    struct Output {
        std::unique_ptr<OutputFile> file;
        std::exception_ptr failure;
        std::promise<void> written;
        std::thread thread;
    };
    void start(const std::string& path, std::function<void(OutputFile&)> stage);
    void run(Output& output, const std::function<void(OutputFile&)>& stage);
    // Renders the output and stages it.
    static void produce(Output& output, const std::function<void(OutputFile&)>& stage);
    // Puts a staged replacement in place when keep.
    static void settle(Output& output, bool keep);

    std::vector<std::unique_ptr<Output> > m_outputs;
    std::promise<bool> m_keep;  // set by commit(): whether the temporary files take their names
    std::shared_future<bool> m_decision = m_keep.get_future().share();
    bool m_decided = false;
};

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
