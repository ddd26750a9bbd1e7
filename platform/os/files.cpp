#include "platform/os/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/calllog.h"
#include "platform/run_config.h"

namespace fs = std::filesystem;

namespace plat {
namespace {

struct FileState {
    std::mutex lock;
    std::string programFolder = ".";
    // Where the game's own files go: the program folder unless it is an installed tree.
    std::string dataFolder = ".";
    bool installed = false;
    bool separateData = false; // installed, with a data folder apart from the program folder
    // The game paths opened, each ended by a zero byte: one buffer that keeps its room when
    // cleared, so that opening a file allocates nothing for the record.
    std::string opened;
    std::string foldScratch; // a folded path being looked up
    long writeFaultAfter = -1;
    bool diskFull = false;
    int openForWriteError = 0;
    unsigned tempCounter = 0;
    // Files held in memory by their folded game paths; while any is held, the only files read.
    struct MemoryFile {
        std::vector<uint8_t> owned;
        const uint8_t* data = nullptr;
        size_t size = 0;
    };
    std::map<std::string, MemoryFile> memoryFiles;
    std::string exePath;
};

FileState& State() {
    static FileState state; // platform bookkeeping, not game state
    return state;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A game path as the memory files are keyed: backslashes, lower case, no leading ".\". Folded
// into the state's scratch buffer, which keeps its room; the caller holds the lock.
const std::string& FoldPath(const char* gamePath) {
    std::string& p = State().foldScratch;
    p.assign(gamePath ? gamePath : "");
    for (char& c : p) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t lead = 0;
    while (p.size() >= lead + 2 && p[lead] == '.' && p[lead + 1] == '\\') lead += 2;
    p.erase(0, lead);
    return p;
}

void LogOpen(const char* gamePath) {
    std::lock_guard<std::mutex> g(State().lock);
    State().opened.append(gamePath ? gamePath : "").push_back('\0');
}

} // namespace

const std::string& ProgramFolder() {
    return State().programFolder;
}

namespace {

// The data tree a mark names on its line "data=FOLDER" (relative to the folder of the mark), or the
// mark's own folder when it names none. Only the mark's first few kilobytes are read.
std::string TreeOfMark(const std::string& markFolder) {
    std::string text(4096, '\0');
    FILE* f = std::fopen((fs::path(markFolder) / kInstalledMark).c_str(), "rb");
    if (!f) return markFolder;
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        if (line.rfind(kInstalledMarkDataKey, 0) != 0) continue;
        const fs::path tree(line.substr(std::strlen(kInstalledMarkDataKey)));
        if (tree.empty()) break;
        return (tree.is_absolute() ? tree : fs::path(markFolder) / tree).lexically_normal().string();
    }
    return markFolder;
}

} // namespace

void SetProgramFolder(const std::string& folder) {
    LogCall("SetCurrentDirectory");
    FileState& s = State();
    s.programFolder = folder.empty() ? std::string(".") : folder;
    std::error_code ec;
    s.installed = fs::is_regular_file(fs::path(s.programFolder) / kInstalledMark, ec);
    if (s.installed) s.programFolder = TreeOfMark(s.programFolder);
    // Without a home the writes stay in the program folder, which an installed tree refuses as
    // any read-only folder does.
    s.separateData = s.installed && !Config().dataHome.empty();
    s.dataFolder = s.separateData ? Config().dataHome + "/zarvor" : s.programFolder;
}

const std::string& DataFolder() {
    return State().dataFolder;
}

bool ProgramInstalled() {
    return State().installed;
}

void SetExecutablePath(const char* path) {
    std::lock_guard<std::mutex> g(State().lock);
    State().exePath = path ? path : "";
}

std::string ExecutableFolder() {
    std::error_code ec;
    std::string invoked;
    {
        std::lock_guard<std::mutex> g(State().lock);
        invoked = State().exePath;
    }
    if (invoked.find('/') != std::string::npos) {
        fs::path p = fs::absolute(fs::path(invoked), ec);
        if (!ec) return p.parent_path().string();
    }
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

namespace {

// The game path with slashes.
std::string HostSlashes(const char* gamePath) {
    std::string p(gamePath ? gamePath : "");
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

// A path from the root names a place of its own, outside the program and data folders.
bool Absolute(const std::string& slashed) {
    return !slashed.empty() && slashed[0] == '/';
}

// The path below root, each component that is missing under its exact name taking the first
// case-insensitive match. *found tells whether every component exists.
std::string ResolveUnder(const fs::path& root, const std::string& p, bool* found = nullptr) {
    fs::path cur = root;
    bool all = true;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string comp = p.substr(start, end - start);
        start = end + 1;
        if (comp.empty() || comp == ".") {
            if (end == p.size()) break;
            continue;
        }
        fs::path exact = cur / comp;
        std::error_code ec;
        if (comp != ".." && !fs::exists(exact, ec)) {
            // Missing under its own case: take the first entry that matches regardless of case.
            std::vector<std::string> names;
            if (all)
                for (fs::directory_iterator it(cur, ec), last; !ec && it != last; it.increment(ec))
                    names.push_back(it->path().filename().string());
            std::sort(names.begin(), names.end());
            bool matched = false;
            for (const std::string& n : names)
                if (EqualNoCase(n, comp)) {
                    exact = cur / n;
                    matched = true;
                    break;
                }
            all = all && matched;
        }
        cur = exact;
        if (end == p.size()) break;
    }
    if (found) *found = all;
    return cur.string();
}

// Installed, the data folder mirrors the program folder's folders as the game writes into them:
// the folder of a file about to be written is made there when the shipped tree has it.
void MakeWriteFolderFor(const char* gamePath) {
    const FileState& s = State();
    const std::string p = HostSlashes(gamePath);
    if (!s.separateData || Absolute(p)) return;
    const size_t cut = p.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut);
    bool shipped = true;
    if (!folder.empty()) {
        std::error_code ec;
        shipped = fs::is_directory(ResolveUnder(s.programFolder, folder), ec);
    }
    if (!shipped) return;
    std::error_code ec;
    fs::create_directories(ResolveUnder(s.dataFolder, folder), ec);
}

} // namespace

std::string MapGamePath(const char* gamePath) {
    const FileState& s = State();
    const std::string p = HostSlashes(gamePath);
    if (Absolute(p)) return ResolveUnder("/", p);
    if (s.separateData) {
        bool found = false;
        std::string mine = ResolveUnder(s.dataFolder, p, &found);
        if (found) return mine;
    }
    return ResolveUnder(s.programFolder, p);
}

std::string MapWritePath(const char* gamePath) {
    const FileState& s = State();
    const std::string p = HostSlashes(gamePath);
    if (!s.separateData || Absolute(p)) return MapGamePath(gamePath);
    return ResolveUnder(s.dataFolder, p);
}

bool FileExists(const char* gamePath) {
    {
        std::lock_guard<std::mutex> g(State().lock);
        if (!State().memoryFiles.empty()) return State().memoryFiles.count(FoldPath(gamePath)) != 0;
    }
    std::error_code ec;
    return fs::exists(MapGamePath(gamePath), ec);
}

bool MakeFolder(const char* gamePath) {
    std::error_code ec;
    fs::create_directories(MapWritePath(gamePath), ec);
    return !ec;
}

bool RemoveFile(const char* gamePath) {
    std::error_code ec;
    return fs::remove(MapWritePath(gamePath), ec);
}

std::vector<std::string> ListFolder(const char* gamePath) {
    std::vector<std::string> names;
    const FileState& s = State();
    const std::string p = HostSlashes(gamePath);
    std::vector<std::string> folders;
    if (s.separateData && !Absolute(p)) folders.push_back(ResolveUnder(s.dataFolder, p));
    folders.push_back(Absolute(p) ? ResolveUnder("/", p) : ResolveUnder(s.programFolder, p));
    for (const std::string& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), last; !ec && it != last; it.increment(ec))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

namespace {

// The process id of a temporary name of the atomic writer ("<name>.tmp<pid>_<n>"), or 0.
long TempFileOwner(const std::string& name) {
    const size_t at = name.rfind(".tmp");
    if (at == std::string::npos || at == 0) return 0;
    const size_t under = name.find('_', at + 4);
    if (under == std::string::npos || under == at + 4 || under + 1 >= name.size()) return 0;
    for (size_t i = at + 4; i < name.size(); ++i)
        if (i != under && !std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    return std::strtol(name.c_str() + at + 4, nullptr, 10);
}

// A temporary file of a writer that no longer runs: it was killed between its write and its
// rename. A live writer's file (this process's included) is still being written.
bool StaleTempFile(const std::string& name) {
    const long owner = TempFileOwner(name);
    return owner > 0 && owner != getpid() && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
}

// Removes the stale temporary files of one file before it is written anew.
void RemoveStaleTempsOf(const std::string& hostPath) {
    const fs::path target(hostPath);
    const std::string prefix = target.filename().string() + ".tmp";
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path().empty() ? "." : target.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code st;
        if (!name.starts_with(prefix) || !it->is_regular_file(st) || !StaleTempFile(name)) continue;
        std::error_code rm;
        fs::remove(it->path(), rm);
    }
}

// Makes the rename itself durable: the new directory entry is written out, so the new file, not
// the old one or neither, is there after a power cut. A folder that cannot be synced still holds
// the complete file, so this is not a failure of the write.
void SyncFolderOf(const std::string& hostPath) {
    const fs::path folder = fs::path(hostPath).parent_path();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    LogCall("SyncFolder", folder.c_str());
    fsync(fd);
    close(fd);
}

// Why something other than a regular file is neither read nor replaced as one.
std::string NotRegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    return "not a regular file";
}

// Where a chain of links in a path's place ends: the path itself when it is no link. Each link's
// text is taken as the system takes it, relative to the folder the link is in. 0, or why the chain
// cannot be followed (ELOOP for one that does not end).
int FollowLinks(const std::string& hostPath, std::string& target) {
    constexpr int MAX_LINKS = 40; // as many as the system follows in one path
    target = hostPath;
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        if (hops == MAX_LINKS) return ELOOP;
        std::error_code ec;
        fs::path next = fs::read_symlink(target, ec);
        if (ec) return ec.value();
        if (next.is_relative()) next = fs::path(target).parent_path() / next;
        target = next.string();
    }
}

std::string DanglingLink(const std::string& target) {
    return "a link to " + target + ", which does not exist";
}

// Why an existing file may not be replaced, or 0. The rename that replaces it would go ahead
// whatever the file's own mode, but a file its user may not write is kept, as the original platform
// refused to replace a read-only file: one without write permission for anyone is read-only for the
// administrator too.
int ReplaceRefusal(const std::string& hostPath) {
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM))
        return errno;
    return 0;
}

} // namespace

int RemoveStaleTempFiles() {
    int removed = 0;
    std::error_code ec;
    const fs::directory_options follow =
        fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(DataFolder(), follow, ec), end; !ec && it != end;
         it.increment(ec)) {
        // The game writes no deeper than ghost\<direction>\<course>\.
        if (it.depth() >= 3) it.disable_recursion_pending();
        if (!it->is_regular_file(ec)) continue;
        if (!StaleTempFile(it->path().filename().string())) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

File::~File() {
    if (IsOpen()) Close();
}

bool File::Open(const char* gamePath, const char* mode) {
    if (IsOpen()) Close();
    LogOpen(gamePath);
    if (CallLogOn())
        LogCall("OpenFile", (std::string(gamePath ? gamePath : "") + " " + (mode ? mode : "")).c_str());
    std::string m(mode ? mode : "rb");
    failed_ = false;
    missing_ = false;
    error_.clear();
    const bool write = m.find('w') != std::string::npos;
    if (!write) {
        std::lock_guard<std::mutex> g(State().lock);
        auto& files = State().memoryFiles;
        if (!files.empty()) {
            writing_ = false;
            auto it = files.find(FoldPath(gamePath));
            if (it == files.end()) {
                error_ = std::strerror(ENOENT);
                missing_ = true;
                return false;
            }
            // Read in place, without a stream of the C library (whose buffer each open would
            // allocate); an empty file still needs a pointer to count as open.
            static const uint8_t empty[1] = {};
            const auto& held = it->second;
            held_ = held.size == 0 ? empty : held.data;
            heldSize_ = static_cast<long>(held.size);
            heldAt_ = 0;
            heldEof_ = false;
            return true;
        }
    }
    if (write) MakeWriteFolderFor(gamePath);
    std::string host = write ? MapWritePath(gamePath) : MapGamePath(gamePath);
    if (write) {
        unsigned n;
        long fault;
        int refused;
        {
            std::lock_guard<std::mutex> g(State().lock);
            n = ++State().tempCounter;
            fault = State().diskFull ? 0 : State().writeFaultAfter;
            State().writeFaultAfter = -1;
            refused = State().openForWriteError;
        }
        if (refused) {
            error_ = std::strerror(refused);
            return false;
        }
        // A link is written through to the file it names, whose folder takes the temporary file,
        // so the rename replaces that file and the link stays. A link to nothing, or to a folder,
        // a pipe or a device, is not written: there is no file of the player's to replace.
        std::string target;
        if (const int e = FollowLinks(host, target)) {
            error_ = std::strerror(e);
            return false;
        }
        if (target != host) {
            struct stat st;
            if (stat(target.c_str(), &st) != 0) {
                error_ = errno == ENOENT ? DanglingLink(target) : std::strerror(errno);
                return false;
            }
            if (!S_ISREG(st.st_mode)) {
                error_ = NotRegularFile(st.st_mode);
                return false;
            }
            host = target;
        }
        if ((refused = ReplaceRefusal(host))) {
            error_ = std::strerror(refused);
            return false;
        }
        RemoveStaleTempsOf(host);
        finalPath_ = host;
        tempPath_ = host + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(n);
        fp_ = std::fopen(tempPath_.c_str(), "wb");
        if (!fp_) {
            error_ = std::strerror(errno);
            return false;
        }
        writing_ = true;
        faultAfter_ = fault;
        written_ = 0;
        return true;
    }
    writing_ = false;
    // Only regular files are data: a folder, a device or a pipe in a data file's place is refused
    // (opening a pipe would wait for a writer forever, a device never ends). Only a name with
    // nothing behind it is missing; a link to nothing is a refused file.
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        const int e = errno;
        std::string target;
        if (e == ENOENT && FollowLinks(host, target) == 0 && target != host) {
            error_ = DanglingLink(target);
        } else {
            error_ = std::strerror(e);
            missing_ = e == ENOENT || e == ENOTDIR;
        }
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = NotRegularFile(st.st_mode);
        return false;
    }
    // Opened without waiting and looked at again once open: what took the file's place after the
    // look above is refused the same way, and never holds the open.
    const int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = S_ISREG(st.st_mode) ? std::strerror(errno) : NotRegularFile(st.st_mode);
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fp_ = fdopen(fd, "rb");
    if (!fp_) {
        error_ = std::strerror(errno);
        close(fd);
    }
    return fp_ != nullptr;
}

void File::Fail(int systemError) {
    // The first cause is the one reported: what follows it (a close after a failed write) is
    // its consequence.
    if (!failed_) error_ = std::strerror(systemError ? systemError : EIO);
    failed_ = true;
}

size_t File::Read(void* dst, size_t n) {
    if (held_ && n > 0) {
        // As a stream reads: what is left up to n, and a short read marks the end.
        const size_t left = heldAt_ < heldSize_ ? static_cast<size_t>(heldSize_ - heldAt_) : 0;
        const size_t got = std::min(n, left);
        if (got > 0) std::memcpy(dst, held_ + heldAt_, got);
        heldAt_ += static_cast<long>(got);
        if (got < n) heldEof_ = true;
        return got;
    }
    if (!fp_ || writing_ || n == 0) return 0;
    return std::fread(dst, 1, n, fp_);
}

size_t File::Write(const void* src, size_t n) {
    if (!fp_ || !writing_ || failed_) return 0;
    if (faultAfter_ >= 0 && written_ + static_cast<long>(n) > faultAfter_) {
        // The injected fault stands for a disk that filled up at that byte.
        size_t part = static_cast<size_t>(faultAfter_ - written_);
        std::fwrite(src, 1, part, fp_);
        written_ += static_cast<long>(part);
        Fail(ENOSPC);
        return part;
    }
    size_t put = std::fwrite(src, 1, n, fp_);
    written_ += static_cast<long>(put);
    if (put != n) Fail(errno);
    return put;
}

bool File::Seek(long offset, int origin) {
    if (held_) {
        // As on disk: past the end is allowed, before the start is not; a seek clears the end.
        const long base = origin == SEEK_SET   ? 0
                          : origin == SEEK_CUR ? heldAt_
                          : origin == SEEK_END ? heldSize_
                                               : -1;
        long at = 0;
        if (base < 0 || __builtin_add_overflow(base, offset, &at) || at < 0) return false;
        heldAt_ = at;
        heldEof_ = false;
        return true;
    }
    return fp_ && std::fseek(fp_, offset, origin) == 0;
}

long File::Tell() const {
    if (held_) return heldAt_;
    return fp_ ? std::ftell(fp_) : -1;
}

long File::Size() const {
    if (held_) {
        heldEof_ = false;
        return heldSize_;
    }
    if (!fp_) return -1;
    long here = std::ftell(fp_);
    std::fseek(fp_, 0, SEEK_END);
    long size = std::ftell(fp_);
    std::fseek(fp_, here, SEEK_SET);
    return size;
}

bool File::Eof() const {
    if (held_) return heldEof_;
    return !fp_ || std::feof(fp_);
}

int File::Close() {
    if (held_) {
        held_ = nullptr;
        return 0;
    }
    if (!fp_) return EOF;
    int result = 0;
    if (writing_) {
        if (!failed_ && (std::fflush(fp_) != 0 || fsync(fileno(fp_)) != 0)) Fail(errno);
        if (std::fclose(fp_) != 0) Fail(errno);
        fp_ = nullptr;
        std::error_code ec;
        if (!failed_) {
            fs::rename(tempPath_, finalPath_, ec);
            if (ec) Fail(ec.value());
        }
        if (failed_) {
            fs::remove(tempPath_, ec);
            result = EOF;
        } else {
            SyncFolderOf(finalPath_);
        }
    } else {
        result = std::fclose(fp_) == 0 ? 0 : EOF;
        fp_ = nullptr;
    }
    writing_ = false;
    return result;
}

bool ReadWholeFile(const char* gamePath, std::vector<uint8_t>& out, size_t maxBytes, std::string* refused) {
    out.clear();
    if (refused) refused->clear();
    File f;
    if (!f.Open(gamePath, "rb")) {
        if (refused && !f.Missing()) *refused = f.Error();
        return false;
    }
    // Read straight into the result: first what the file holds and one byte more, so that a
    // file of the size it reports ends with one short read; a file that grew goes on in chunks.
    const long size = f.Size();
    size_t step = 65536;
    if (size >= 0) step = static_cast<size_t>(size) < maxBytes ? static_cast<size_t>(size) + 1 : maxBytes;
    while (out.size() < maxBytes) {
        const size_t at = out.size(), want = std::min(step, maxBytes - at);
        out.resize(at + want);
        const size_t got = f.Read(out.data() + at, want);
        out.resize(at + got);
        if (got < want) break;
        step = 65536;
    }
    f.Close();
    return true;
}

bool AppendToHostFile(const std::string& hostPath, const std::string& text) {
    FILE* f = std::fopen(hostPath.c_str(), "ab");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

bool WriteWholeFile(const char* gamePath, const void* data, size_t size, std::string* why) {
    File f;
    const bool ok = f.Open(gamePath, "wb") && f.Write(data, size) == size && f.Close() == 0;
    if (!ok && why) *why = f.Error();
    return ok;
}

std::vector<std::string> OpenedPaths() {
    std::lock_guard<std::mutex> g(State().lock);
    std::vector<std::string> paths;
    const std::string& all = State().opened;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        paths.emplace_back(all, at, end - at);
        at = end + 1;
    }
    return paths;
}

void ClearOpenedPaths() {
    std::lock_guard<std::mutex> g(State().lock);
    State().opened.clear();
}

void InjectWriteFailure(long afterBytes) {
    std::lock_guard<std::mutex> g(State().lock);
    State().writeFaultAfter = afterBytes;
}

void InjectDiskFull(bool full) {
    std::lock_guard<std::mutex> g(State().lock);
    State().diskFull = full;
}

void InjectOpenForWriteError(int systemError) {
    std::lock_guard<std::mutex> g(State().lock);
    State().openForWriteError = systemError;
}

void SetMemoryFile(const char* gamePath, std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> g(State().lock);
    auto& held = State().memoryFiles[FoldPath(gamePath)];
    held.owned = std::move(bytes);
    held.data = held.owned.data();
    held.size = held.owned.size();
}

void SetMemoryFileView(const char* gamePath, const uint8_t* data, size_t size) {
    std::lock_guard<std::mutex> g(State().lock);
    auto& held = State().memoryFiles[FoldPath(gamePath)];
    held.owned.clear();
    held.data = data;
    held.size = data ? size : 0;
}

void ClearMemoryFiles() {
    std::lock_guard<std::mutex> g(State().lock);
    State().memoryFiles.clear();
}

} // namespace plat
