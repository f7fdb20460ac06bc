// One output file, written as compilers write theirs. What stands at the path decides how:
//   "-"                           standard output;
//   a regular file, or nothing    a temporary made with mkstemp in the same directory, renamed
//                                 over the path when everything is written (the old file stays
//                                 whole until then);
//   a symlink                     written through: the file it finally names, as above;
//   a character device, FIFO      written in place, never replaced;
//   or socket
//   a directory                   an error.
// No temporary is left behind: not on a failed write, an exception, or a signal that ends the
// tool.
#ifndef TARVOHWDB_TOOLS_OUTPUTFILE_H
#define TARVOHWDB_TOOLS_OUTPUTFILE_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "output/TextPieces.h"
#include "output/TextSink.h"

namespace TarvoHwDb {
namespace Tool {

class OutputFile {
public:
    // Looks at what stands at path; ToolError(1) when it cannot be an output (a directory).
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // removes a temporary that was not committed

    const std::string& path() const { return m_path; }

    // Writes content where it can be undone: into the temporary for a file that is replaced;
    // kept until commit() for standard output and what is written in place. ToolError(1) when
    // the temporary cannot be made or written (nothing is left then).
    void stage(TextPieces content);
    // stage() as the text comes: beginStaging() makes the temporary, append() writes each
    // piece to it (or keeps it, for what is written in place), endStaging() closes it. The
    // same ToolError(1) as stage(), from the call that meets the failure.
    void beginStaging();
    void append(std::string_view piece);
    void endStaging();
    // Puts what stage() wrote in place: the rename, or the write to the device, FIFO or
    // standard output. ToolError(1) when that fails.
    void commit();
    // Whether commit() writes in place, so that a set of outputs can do those first.
    bool writesInPlace() const { return m_kind != Kind::Replace; }

private:
    enum class Kind { Replace, InPlace, StandardOutput };
    // Closes and removes the temporary, then throws ToolError(1) for error.
    [[noreturn]] void abandonTemporary(int error);

    std::string m_path;    // as given, for messages
    std::string m_target;  // the file a replacement is renamed to: symlinks resolved
    Kind m_kind = Kind::Replace;
    int m_slot = -1;  // the temporary's place in the list that signals clean up
    std::string m_temporary;
    int m_descriptor = -1;  // the temporary's, while it is staged
    TextPieces m_content;   // for what is written in place
};

// ToolError(2) when one of outputs ("-" ignored) is one of inputs ("-": standard input), or two
// outputs are one file: the same device and inode, through any symlink.
void requireDistinctOutputs(const std::vector<std::string>& outputs,
                            const std::vector<std::string>& inputs);

// Writes content to path as OutputFile does; ToolError(1) when it cannot be written.
void writeOutputFile(const std::string& path, TextPieces content);
// The same for content that render writes into a sink: a file that is replaced gets it in
// bounded pieces as it comes, never held whole.
void writeOutputFile(const std::string& path, const std::function<void(TextSink&)>& render);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
