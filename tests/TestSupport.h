// Helpers shared by the unit tests: descriptions written to temporary files and loaded.
#ifndef TARVOHWDB_TESTS_TESTSUPPORT_H
#define TARVOHWDB_TESTS_TESTSUPPORT_H

#include <TarvoHwDb/HwDb.h>

#include <string>
#include <vector>

namespace TarvoHwDb {
namespace test {

// A file under the test's temporary folder, removed again when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& content, const std::string& suffix = ".xml");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Loads xml text as a description; *code receives the load code.
boost::shared_ptr<HwDb> loadText(const std::string& xml, unsigned* code = nullptr);

// A description around module elements: version, SYSTEMINFO, and MODULES holding modulesXml.
std::string description(const std::string& version, const std::string& modulesXml);

// A text result as a std::string, embedded NULs included.
std::string text(const StringBase& s);

// The texts of a list result, for comparison with a std::vector<std::string>.
std::vector<std::string> texts(const StringList& list);

std::string readFile(const std::string& path);

// The paths of the .xml files in folder dir; empty when there is none or no such folder.
std::vector<std::string> xmlFilesIn(const std::string& dir);

}  // namespace test
}  // namespace TarvoHwDb

#endif
