/*
 * Turns XML text into loaded databases for the tests, and results back into standard strings and
 * vectors. Text goes through a temporary file because the load takes a path.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace TarvoHwDb {
namespace test {

namespace {

std::string tempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

}  // namespace

TempFile::TempFile(const std::string& content, const std::string& suffix) {
    // The process id keeps apart test programs running at once, and the atomic counter the files
    // of one process, even across threads: process 4711 names its third file
    // tarvohwdb-test-4711-2.xml.
    static std::atomic<unsigned> counter(0);
    m_path = tempFolder() + "/tarvohwdb-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter++) + suffix;
    std::ofstream out(m_path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

TempFile::~TempFile() {
    std::remove(m_path.c_str());
}

boost::shared_ptr<HwDb> loadText(const std::string& xml, unsigned* code) {
    // The file is removed on return, after the load, so the database outlives it.
    TempFile file(xml);
    return CreateHwDb(file.path().c_str(), code);
}

std::string description(const std::string& version, const std::string& modulesXml) {
    return "<SYSTEM QLNVERSION=\"" + version +
           "\">\n<SYSTEMINFO ARCH=\"a\" DEVICE=\"d\" PACKAGE=\"p\" SPEEDGRADE=\"-1\"/>\n"
           "<MODULES>\n" +
           modulesXml + "</MODULES>\n</SYSTEM>\n";
}

std::string text(const StringBase& s) {
    return std::string(s.c_str(), s.length());
}

std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    for (const StringBase& s : list) out.emplace_back(s.c_str(), s.length());
    return out;
}

std::vector<std::string> xmlFilesIn(const std::string& dir) {
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            // The size test comes first because size() - 4 would wrap for shorter names; it also
            // skips a file called just ".xml".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    return files;
}

// A file that cannot be opened gives the empty string, the same as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace test
}  // namespace TarvoHwDb
