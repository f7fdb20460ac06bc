#include "output/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "commands/Command.h"
#include "output/TextOutput.h"

namespace TarvoHwDb {
namespace Tool {

namespace {

// The temporaries that exist right now, for the signal handler: fixed storage, so that the
// handler reads nothing that another thread may be allocating or freeing.
struct TemporarySlot {
    std::atomic<bool> taken{false};
    std::atomic<bool> live{false};
    char path[PATH_MAX];
};
const int SLOT_COUNT = 64;
TemporarySlot g_slots[SLOT_COUNT];

// The signals whose default action ends the tool; a temporary must not outlive any of them.
const int CLEANUP_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                               SIGXCPU, SIGXFSZ, SIGALRM, SIGABRT};

extern "C" void removeTemporariesAndDie(int signal) {
    const int saved = errno;
    for (TemporarySlot& slot : g_slots)
        if (slot.live.load()) unlink(slot.path);
    errno = saved;
    // SA_RESETHAND gave the signal its default action back: raised again, it ends the tool as
    // it would have without the handler, once the handler returns.
    raise(signal);
}

void installCleanup() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeTemporariesAndDie;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : CLEANUP_SIGNALS) sigaddset(&action.sa_mask, s);
    for (int s : CLEANUP_SIGNALS) {
        struct sigaction old;
        // An ignored signal stays ignored (nohup), and a handler someone else set stays too.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
            !(old.sa_flags & SA_SIGINFO))
            sigaction(s, &action, nullptr);
    }
}

// Blocks the cleanup signals while a temporary is made and listed, so that none can end the
// tool between the two.
class CleanupSignalsBlocked {
public:
    CleanupSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : CLEANUP_SIGNALS) sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }

private:
    sigset_t m_old;
};

int takeSlot(const char* path) {
    for (int i = 0; i < SLOT_COUNT; ++i) {
        bool expected = false;
        if (!g_slots[i].taken.compare_exchange_strong(expected, true)) continue;
        std::strcpy(g_slots[i].path, path);
        g_slots[i].live.store(true);
        return i;
    }
    return -1;  // more outputs at once than slots: this one is only removed on a failure
}

void releaseSlot(int slot) {
    if (slot < 0) return;
    g_slots[slot].live.store(false);
    g_slots[slot].taken.store(false);
}

mode_t readUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}
// Read before main, while the tool has one thread: umask() cannot be read without setting it.
const mode_t g_umask = readUmask();

[[noreturn]] void cannotWrite(const std::string& path, int error) {
    throw ToolError(EXIT_FAILED, path + ": cannot write: " + std::strerror(error));
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path that a chain of symlinks at path finally names (path itself when it is none); a
// dangling link names the file it would create. ELOOP when the chain does not end.
std::string resolveLinks(std::string path, int& error) {
    error = 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = readlink(path.c_str(), &target[0], target.size());
        if (n < 0) {
            error = errno;
            return path;
        }
        target.resize(static_cast<std::size_t>(n));
        path = (!target.empty() && target[0] == '/') ? target : directoryOf(path) + "/" + target;
    }
    error = ELOOP;
    return path;
}

bool writeAll(int fd, std::string_view data, int& error) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool writePieces(int fd, const TextPieces& pieces, int& error) {
    for (const std::string& piece : pieces)
        if (!writeAll(fd, piece, error)) return false;
    return true;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : m_path(path) {
    if (path == "-") {
        m_kind = Kind::StandardOutput;
        return;
    }
    int error = 0;
    m_target = resolveLinks(path, error);
    if (error) cannotWrite(path, error);
    struct stat st;
    if (stat(m_target.c_str(), &st) != 0) return;  // a new file
    if (S_ISDIR(st.st_mode)) cannotWrite(path, EISDIR);
    if (!S_ISREG(st.st_mode)) m_kind = Kind::InPlace;
}

OutputFile::~OutputFile() {
    if (m_descriptor >= 0) close(m_descriptor);
    if (m_temporary.empty()) return;
    unlink(m_temporary.c_str());
    releaseSlot(m_slot);
}

void OutputFile::stage(TextPieces content) {
    if (m_kind != Kind::Replace) {
        m_content = std::move(content);
        return;
    }
    beginStaging();
    for (const std::string& piece : content) append(piece);
    endStaging();
}

void OutputFile::beginStaging() {
    if (m_kind != Kind::Replace) return;
    static std::once_flag installed;
    std::call_once(installed, installCleanup);

    // A hidden name beside the target, short enough to be a name wherever the target's is.
    std::string name = "." + baseNameOf(m_target).substr(0, 200) + ".XXXXXX";
    std::string pattern = directoryOf(m_target) + "/" + name;
    if (pattern.size() >= PATH_MAX) cannotWrite(m_path, ENAMETOOLONG);
    {
        CleanupSignalsBlocked blocked;
        m_descriptor = mkostemp(&pattern[0], O_CLOEXEC);
        if (m_descriptor < 0) cannotWrite(m_path, errno);
        m_temporary = pattern;
        m_slot = takeSlot(pattern.c_str());
    }
    // The mode a compiler's output gets: the replaced file's, or what the umask leaves.
    struct stat st;
    const mode_t mode = stat(m_target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~g_umask);
    if (fchmod(m_descriptor, mode) != 0) abandonTemporary(errno);
}

void OutputFile::append(std::string_view piece) {
    if (m_kind != Kind::Replace) {
        m_content.emplace_back(piece);
        return;
    }
    int error = 0;
    if (!writeAll(m_descriptor, piece, error)) abandonTemporary(error);
}

void OutputFile::endStaging() {
    if (m_kind != Kind::Replace) return;
    const int fd = m_descriptor;
    m_descriptor = -1;
    if (close(fd) != 0) abandonTemporary(errno);
}

void OutputFile::abandonTemporary(int error) {
    if (m_descriptor >= 0) close(m_descriptor);
    m_descriptor = -1;
    unlink(m_temporary.c_str());
    releaseSlot(m_slot);
    m_temporary.clear();
    cannotWrite(m_path, error);
}

void OutputFile::commit() {
    int error = 0;
    switch (m_kind) {
        case Kind::StandardOutput:
            for (const std::string& piece : m_content) std::cout << piece;
            m_content.clear();
            return;
        case Kind::InPlace: {
            const int fd = open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) cannotWrite(m_path, errno);
            bool written = writePieces(fd, m_content, error);
            if (close(fd) != 0 && written) {
                written = false;
                error = errno;
            }
            m_content.clear();
            if (!written) cannotWrite(m_path, error);
            return;
        }
        case Kind::Replace:
            if (rename(m_temporary.c_str(), m_target.c_str()) != 0) cannotWrite(m_path, errno);
            releaseSlot(m_slot);
            m_temporary.clear();
            return;
    }
}

namespace {

struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

FileIdentity identify(const std::string& path, bool input) {
    FileIdentity id;
    struct stat st;
    const int r = (input && path == "-") ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st);
    // A terminal or another device is not harmed by being read and written at once.
    if (r != 0 || S_ISCHR(st.st_mode)) return id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
}

bool same(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

std::string inputName(const std::string& path) {
    return path == "-" ? std::string("standard input") : "'" + cell(path) + "'";
}

}  // namespace

void requireDistinctOutputs(const std::vector<std::string>& outputs,
                            const std::vector<std::string>& inputs) {
    std::vector<FileIdentity> inputIds;
    for (const std::string& in : inputs) inputIds.push_back(identify(in, true));
    std::vector<FileIdentity> seen;
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        const std::string& out = outputs[o];
        if (out == "-") {
            seen.emplace_back();
            continue;
        }
        const FileIdentity id = identify(out, false);
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (same(id, inputIds[i]))
                throw ToolError(EXIT_USAGE, "output '" + cell(out) + "' is the input " +
                                                inputName(inputs[i]) +
                                                ": writing it would destroy it");
        for (std::size_t k = 0; k < seen.size(); ++k)
            if (same(id, seen[k]))
                throw ToolError(EXIT_USAGE, "outputs '" + cell(outputs[k]) + "' and '" + cell(out) +
                                                "' are the same file");
        seen.push_back(id);
    }
}

void writeOutputFile(const std::string& path, TextPieces content) {
    OutputFile file(path);
    file.stage(std::move(content));
    file.commit();
}

void writeOutputFile(const std::string& path, const std::function<void(TextSink&)>& render) {
    OutputFile file(path);
    file.beginStaging();
    TextSink sink([&file](std::string_view piece) { file.append(piece); });
    render(sink);
    sink.spill();
    file.endStaging();
    file.commit();
}

}  // namespace Tool
}  // namespace TarvoHwDb
