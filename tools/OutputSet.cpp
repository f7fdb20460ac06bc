/*
 * Renders and writes several outputs at once, one thread each, and puts the files in place only if
 * all were written. Each thread reports its result, then waits for the decision that commit makes
 * from all the reports.
 */
#include "OutputSet.h"

#include <iostream>

#include "CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {

OutputSet::~OutputSet() {
    // Without a commit the threads still wait for a decision; joining them before giving one would
    // hang.
    if (!m_decided) m_keep.set_value(false);
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->thread.joinable()) o->thread.join();
}

void OutputSet::add(const std::string& path, std::function<std::string()> render) {
    // Allocated singly, because the threads keep references while the vector grows.
    m_outputs.push_back(std::make_unique<Output>());
    Output& output = *m_outputs.back();
    output.path = path;
    output.thread = std::thread([this, &output, render] { run(output, render); });
}

void OutputSet::run(Output& output, const std::function<std::string()>& render) {
    try {
        std::string content = render();
        output.result =
            output.path == "-" ? std::move(content) : writeTemporary(output.path, content);
    } catch (...) {
        output.failure = std::current_exception();
    }
    bool temporary = !output.failure && output.path != "-";
    // Signalled after a failure too, or commit would wait forever.
    output.written.set_value();
    // Each thread puts its own file in place: replacing a large old file takes a while.
    bool keep = m_decision.get();
    if (!temporary) return;
    try {
        finishTemporary(output.result, output.path, keep);
    } catch (...) {
        output.failure = std::current_exception();
    }
}

void OutputSet::commit() {
    bool allWritten = true;
    for (std::unique_ptr<Output>& o : m_outputs) {
        o->written.get_future().wait();
        allWritten = allWritten && !o->failure;
    }
    m_decided = true;
    m_keep.set_value(allWritten);
    // Putting a file in place can also fail, so failures are read after the join.
    for (std::unique_ptr<Output>& o : m_outputs) o->thread.join();
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->failure) std::rethrow_exception(o->failure);
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->path == "-") std::cout << o->result;
}

}  // namespace Tool
}  // namespace TarvoHwDb
