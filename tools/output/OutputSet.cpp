#include "output/OutputSet.h"

#include <system_error>

namespace TarvoHwDb {
namespace Tool {

OutputSet::~OutputSet() {
    if (!m_decided) m_keep.set_value(false);
    for (std::unique_ptr<Output>& o : m_outputs)
        if (o->thread.joinable()) o->thread.join();
}

void OutputSet::add(const std::string& path, std::function<TextPieces()> render) {
    start(path, [render](OutputFile& file) { file.stage(render()); });
}

void OutputSet::addStreaming(const std::string& path, std::function<void(TextSink&)> render) {
    start(path, [render](OutputFile& file) {
        file.beginStaging();
        TextSink sink([&file](std::string_view piece) { file.append(piece); });
        render(sink);
        sink.spill();
        file.endStaging();
    });
}

void OutputSet::start(const std::string& path, std::function<void(OutputFile&)> stage) {
    std::unique_ptr<OutputFile> file = std::make_unique<OutputFile>(path);
    m_outputs.push_back(std::make_unique<Output>());
    Output& output = *m_outputs.back();
    output.file = std::move(file);
    try {
        output.thread = std::thread([this, &output, stage] { run(output, stage); });
    } catch (const std::system_error&) {
        produce(output, stage);  // no thread to spare: commit() puts it in place
    }
}

void OutputSet::produce(Output& output, const std::function<void(OutputFile&)>& stage) {
    try {
        stage(*output.file);
    } catch (...) {
        output.failure = std::current_exception();
    }
    output.written.set_value();
}

void OutputSet::settle(Output& output, bool keep) {
    if (output.failure || output.file->writesInPlace() || !keep) return;
    try {
        output.file->commit();
    } catch (...) {
        output.failure = std::current_exception();
    }
}

void OutputSet::run(Output& output, const std::function<void(OutputFile&)>& stage) {
    produce(output, stage);
    // Each thread puts its own file in place: replacing a large old file takes a while.
    settle(output, m_decision.get());
}

void OutputSet::commit() {
    bool allWritten = true;
    for (std::unique_ptr<Output>& o : m_outputs) {
        o->written.get_future().wait();
        allWritten = allWritten && !o->failure;
    }
    // What is written in place cannot be taken back: it goes first, and when it fails the
    // files that would be replaced keep what they held.
    for (std::unique_ptr<Output>& o : m_outputs) {
        if (!allWritten || !o->file->writesInPlace()) continue;
        try {
            o->file->commit();
        } catch (...) {
            o->failure = std::current_exception();
            allWritten = false;
        }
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
}

}  // namespace Tool
}  // namespace TarvoHwDb
