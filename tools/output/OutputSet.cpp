#include "output/OutputSet.h"

#include <iostream>
#include <system_error>

#include "commands/CommandSupport.h"

namespace TarvoHwDb {
namespace Tool {

OutputSet::~OutputSet() {
    if (!m_decided) m_keep.set_value(false);
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->thread.joinable()) o->thread.join();
    for (std::unique_ptr<Output>& o : m_outputs)
        if (!o->settled) settle(*o, false);
}

void OutputSet::add(const std::string& path, std::function<TextPieces()> render) {
    m_outputs.push_back(std::make_unique<Output>());
    Output& output = *m_outputs.back();
    output.path = path;
    try {
        output.thread = std::thread([this, &output, render] { run(output, render); });
    } catch (const std::system_error&) {
        produce(output, render);  // no thread to spare: commit() puts it in place
    }
}

void OutputSet::produce(Output& output, const std::function<TextPieces()>& render) {
    try {
        TextPieces content = render();
        if (output.path == "-")
            output.content = std::move(content);
        else
            output.temporary = writeTemporary(output.path, content);
    } catch (...) {
        output.failure = std::current_exception();
    }
    output.written.set_value();
}

void OutputSet::settle(Output& output, bool keep) {
    output.settled = true;
    if (output.failure || output.path == "-" || output.temporary.empty()) return;
    try {
        finishTemporary(output.temporary, output.path, keep);
    } catch (...) {
        output.failure = std::current_exception();
    }
}

void OutputSet::run(Output& output, const std::function<TextPieces()>& render) {
    produce(output, render);
    // Each thread puts its own file in place: replacing a large old file takes a while.
    settle(output, m_decision.get());
}

void OutputSet::commit() {
    bool allWritten = true;
    for (std::unique_ptr<Output>& o : m_outputs) {
        o->written.get_future().wait();
        allWritten = allWritten && !o->failure;
    }
    m_decided = true;
    m_keep.set_value(allWritten);
    for (std::unique_ptr<Output>& o : m_outputs) {
        if (o->thread.joinable())
            o->thread.join();
        else
            settle(*o, allWritten);
    }
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->failure) std::rethrow_exception(o->failure);
    for (std::unique_ptr<Output>& o : m_outputs)
        for (const std::string& piece : o->content) std::cout << piece;
}

}  // namespace Tool
}  // namespace TarvoHwDb
