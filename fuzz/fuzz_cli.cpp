// Fuzz target: the input as the tool's command line, run by the tool's own main in a folder of
// its own that holds a description, a symlink to it, a dangling symlink, a folder and a file
// that outputs may replace. Arguments are the input's lines; a "/" in one, and a "." that
// begins one, becomes "_", so nothing outside the folder is named and only a temporary has a
// hidden name.
//  - The status is 0, 1 or 2, whatever the arguments; nothing aborts or hangs.
//  - A description that the run read is never written: an output that is the input is refused
//    before anything is written. (Read: its access time moved, with access before modification
//    time, as relatime keeps it; written: its name no longer holds that file and text. A hard
//    link outside the folder keeps the file to look at.)
//  - No temporary is left in the folder, whatever failed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"

#define main tarvoHwdbMain
#include "main.cpp"
#undef main

namespace {

const char* const DESCRIPTION =
    "<SYSTEM QLNVERSION=\"1.2\"><SYSTEMINFO ARCH=\"a\" DEVICE=\"d\"/><MODULES>"
    "<MODULE INSTANCE=\"cpu\" MODTYPE=\"kelvane\" HWVERSION=\"8.40.b\" IPTYPE=\"PROCESSOR\">"
    "<PARAMETERS><PARAMETER NAME=\"C_A\" VALUE=\"1\"/></PARAMETERS>"
    "<PERIPHERALS><PERIPHERAL INSTANCE=\"uart\"/></PERIPHERALS>"
    "<MEMORYMAP><MEMRANGE INSTANCE=\"uart\" BASENAME=\"C_BASEADDR\" HIGHNAME=\"C_HIGHADDR\" "
    "BASEVALUE=\"0x40000000\" HIGHVALUE=\"0x4000FFFF\" MEMTYPE=\"REGISTER\" IS_DATA=\"TRUE\" "
    "ACCESS=\"READ_WRITE\"/></MEMORYMAP></MODULE>"
    "<MODULE INSTANCE=\"uart\" MODTYPE=\"wharf_uartlite\" HWVERSION=\"2.00.a\">"
    "<PARAMETERS><PARAMETER NAME=\"C_BASEADDR\" VALUE=\"0x40000000\"/></PARAMETERS></MODULE>"
    "</MODULES></SYSTEM>\n";

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    FUZZ_CHECK(d);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
    return names;
}

void empty(const std::string& folder) {
    for (const std::string& name : entries(folder)) {
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            FUZZ_CHECK(rmdir(path.c_str()) == 0);  // outputs never write into the folder
        else
            FUZZ_CHECK(unlink(path.c_str()) == 0);
    }
}

std::string g_folder;

std::string keptDescription() {
    return g_folder + "-kept.xml";
}

void removeSandbox() {
    empty(g_folder);
    rmdir(g_folder.c_str());
    unlink(keptDescription().c_str());
}

// A fresh folder for the runs, made once and removed at exit; emptied of what a run wrote
// before each next one.
const std::string& sandbox() {
    if (g_folder.empty()) {
        char pattern[] = "/tmp/tarvo-hwdb-fuzz-cli-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern));
        g_folder = pattern;
        std::atexit(removeSandbox);
    }
    return g_folder;
}

void prepare(const std::string& folder) {
    empty(folder);
    std::ofstream(folder + "/d.xml", std::ios::binary) << DESCRIPTION;
    const struct timespec times[2] = {{1, 0}, {2, 0}};  // accessed before it was modified
    FUZZ_CHECK(utimensat(AT_FDCWD, (folder + "/d.xml").c_str(), times, 0) == 0);
    unlink(keptDescription().c_str());
    FUZZ_CHECK(link((folder + "/d.xml").c_str(), keptDescription().c_str()) == 0);
    std::ofstream(folder + "/old.h") << "old";
    FUZZ_CHECK(symlink("d.xml", (folder + "/link.xml").c_str()) == 0);
    FUZZ_CHECK(symlink("gone.h", (folder + "/dangling.h").c_str()) == 0);
    FUZZ_CHECK(mkdir((folder + "/dir").c_str(), 0755) == 0);
}

// Standard input, output and error of the run: nothing to read, and no output to keep.
class Quiet {
public:
    Quiet() {
        const int null = open("/dev/null", O_RDWR);
        for (int fd = 0; fd <= 2; ++fd) {
            m_saved[fd] = dup(fd);
            dup2(null, fd);
        }
        close(null);
    }
    ~Quiet() {
        for (int fd = 0; fd <= 2; ++fd) {
            dup2(m_saved[fd], fd);
            close(m_saved[fd]);
        }
    }

private:
    int m_saved[3];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1, "tarvo-hwdb");
    std::string arg;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            if (!arg.empty() || i < size) args.push_back(arg);
            arg.clear();
            if (args.size() > 16) break;
        } else {
            const char c = static_cast<char>(data[i]);
            const bool hides = c == '.' && arg.empty();
            arg += c == '/' || c == '\0' || hides ? '_' : c;
        }
    }
    const std::string& folder = sandbox();
    prepare(folder);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    char previous[4096];
    FUZZ_CHECK(getcwd(previous, sizeof previous));
    FUZZ_CHECK(chdir(folder.c_str()) == 0);
    int status;
    {
        Quiet quiet;
        status = tarvoHwdbMain(static_cast<int>(args.size()), argv.data());
    }
    FUZZ_CHECK(chdir(previous) == 0);

    FUZZ_CHECK(status == 0 || status == 1 || status == 2);
    struct stat kept, now;
    FUZZ_CHECK(stat(keptDescription().c_str(), &kept) == 0);
    const bool read = kept.st_atime != 1;
    const bool replaced = stat((folder + "/d.xml").c_str(), &now) != 0 ||
                          now.st_ino != kept.st_ino || readAll(folder + "/d.xml") != DESCRIPTION;
    FUZZ_CHECK(!(read && replaced));
    FUZZ_CHECK(readAll(keptDescription()) == DESCRIPTION);  // never written in place
    for (const std::string& name : entries(folder)) FUZZ_CHECK(name[0] != '.');
    return 0;
}
