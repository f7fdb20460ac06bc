#include "output/OutputSet.h"

#include <iostream>

#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {

OutputSet::~OutputSet() {
    if (!m_decided) m_keep.set_value(false);
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->thread.joinable()) o->thread.join();
}

void OutputSet::add(const std::string& path, std::function<TextPieces()> render) {
    m_outputs.push_back(std::make_unique<Output>());
    Output& output = *m_outputs.back();
    output.path = path;
    output.thread = std::thread([this, &output, render] { run(output, render); });
}

void OutputSet::run(Output& output, const std::function<TextPieces()>& render) {
    try {
        TextPieces content = render();
        if (output.path == "-")
            output.content = std::move(content);
        else
            output.temporary = writeTemporary(output.path, content);
    } catch (...) {
        output.failure = std::current_exception();
    }
    bool temporary = !output.failure && output.path != "-";
    output.written.set_value();
    // Each thread puts its own file in place: replacing a large old file takes a while.
    bool keep = m_decision.get();
    if (!temporary) return;
    try {
        finishTemporary(output.temporary, output.path, keep);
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
    for (std::unique_ptr<Output>& o : m_outputs) o->thread.join();
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->failure) std::rethrow_exception(o->failure);
    for (std::unique_ptr<Output>& o : m_outputs)
        for (const std::string& piece : o->content) std::cout << piece;
}

}  // namespace Tool
}  // namespace TarvoHwDb
