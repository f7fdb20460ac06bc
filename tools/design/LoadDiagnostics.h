// Loading a description for the tool, each input read once, and the one reason when it does not
// load, built once in the parts every caller formats as it needs.
#ifndef TARVOHWDB_TOOLS_LOADDIAGNOSTICS_H
#define TARVOHWDB_TOOLS_LOADDIAGNOSTICS_H

#include <TarvoHwDb/HwDb.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hwdb/DescriptionView.h"

namespace TarvoHwDb {
namespace Tool {

struct LoadRequest {
    bool positions = false;  // record start-tag positions (lint's diagnostics)
    bool keepBytes = false;  // keep the bytes read in LoadResult::bytes (lint's source lines)
    // With keepBytes, keep only those of an input that cannot be read again (standard input, a
    // FIFO): a regular file can be read again for the few bytes needed, as compilers read a
    // source file again for its carets, instead of being held beside its tree.
    bool onlyUnrereadable = false;
};

// Why an input does not load. Built once by the load; check, diff and the other commands print
// loadFailureLine, lint prints its parts as a diagnostic.
struct LoadFailure {
    // The input could not be opened or read: text says so and there is no load code.
    bool unreadable = false;
    // Where: the parser's line and column for a file that is not well-formed, else the start
    // tag of the element that broke a load rule when positions were recorded; line 0: nowhere.
    std::uint32_t line = 0, column = 0;
    bool parserPosition = false;  // line and column are the parser's
    // The reason in one line: "mismatched tag", "format version \"2.0\" is not supported; it
    // must begin with \"1.\"", "cannot open FILE: No such file or directory".
    std::string text;
    const char* codeName = nullptr;  // "ERROR_NOT_WELL_FORMED" and so on; null when unreadable
};

struct LoadResult {
    std::string name;                               // as messages name it: "<stdin>" for "-"
    boost::shared_ptr<const DescriptionView> view;  // null when the input could not be read
    boost::shared_ptr<HwDb> db;                     // empty when it does not load
    LoadReport report;                              // code, parse error, format version and layout
    // The bytes read, when the request keeps them; null otherwise.
    std::shared_ptr<const std::string> bytes;
    LoadFailure failure;       // why, when db is empty
    bool regularFile = false;  // the input is a regular file, which can be read again
};

// How messages name path: "<stdin>" for "-", the path itself otherwise.
std::string sourceName(const std::string& path);

// One load of the description at path ("-": standard input). Every input is read once: a
// regular file is streamed, anything else (standard input, a FIFO, a device) is read once per
// run and its bytes kept, so that naming it again ("check - -", "diff fifo fifo") loads the same
// bytes. Safe to call from several threads at once.
LoadResult loadDescription(const std::string& path, const LoadRequest& request = LoadRequest());

// The one line every command but lint prints for a description that does not load:
// "FILE:LINE:COLUMN: reason (CODE)" for a file that is not well-formed, "FILE: CODE: reason"
// for one that breaks a load rule, "tarvo-hwdb: cannot open FILE: reason" for one that cannot
// be read. No trailing newline.
std::string loadFailureLine(const LoadResult& result);
// The same without the tool's name in front, for JSON.
std::string loadFailureMessage(const LoadResult& result);

}  // namespace Tool
}  // namespace TarvoHwDb

#endif
