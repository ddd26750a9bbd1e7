// Files as the game sees them: paths written with backslashes relative to the program folder.
// Each component is matched case-insensitively when the exact name is missing. Files opened for
// writing go to a temporary file in the same folder and replace the old file only when closed
// successfully, so a failed write never destroys what was there. An existing file its user may not
// write (a read-only one) is not replaced: opening it for writing fails. A link in a file's place
// is written through: the file it names is replaced and the link stays; a link to nothing, or to
// something other than a regular file, is not written. Only regular files are read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// The folder the executable lives in; the game makes it the working directory.
const std::string& ProgramFolder();
// Also decides where the game's own files go: a program folder that holds kInstalledMark is an
// installed, read-only tree, whose writes go to the player's data folder instead.
void SetProgramFolder(const std::string& folder);
// The file the install step writes beside the executable. Its line "data=FOLDER" names the
// installed data tree (relative to the mark's folder, or absolute), which then stands as the
// program folder; a mark without one keeps the tree beside the executable.
inline constexpr const char* kInstalledMark = "zarvor.installed";
inline constexpr const char* kInstalledMarkDataKey = "data=";
// Installed: the folder the game's writes go to and its reads look in first, "zarvor" under the
// run settings' data home. From a build tree, or without a home: the program folder.
const std::string& DataFolder();
bool ProgramInstalled();
// Folder of the running executable: the folder of the path it was started by (a link to the
// executable keeps its own folder), else what the system reports.
std::string ExecutableFolder();
void SetExecutablePath(const char* path);

// Host path of a game path: "\" becomes "/", relative paths start at the program folder, and each
// component that is missing under its exact name takes the first case-insensitive match. Installed,
// a file that exists in the data folder is taken from there, any other from the program folder.
std::string MapGamePath(const char* gamePath);
// Host path that writing a game path goes to: the same as MapGamePath from a build tree, in the
// data folder when installed.
std::string MapWritePath(const char* gamePath);
bool FileExists(const char* gamePath);
// Both act on the folder the game writes to (installed: the data folder).
bool MakeFolder(const char* gamePath);
bool RemoveFile(const char* gamePath);
// Removes the temporary files that a writer killed between its write and its rename left in the
// program folder and the folders the game writes into: only names of the writer's own pattern
// whose process no longer runs. Returns how many were removed. Opening a file for writing does the
// same for that file's own temporary files.
int RemoveStaleTempFiles();
// Names of the entries of a folder, sorted; empty when it does not exist. Installed, the entries of
// the folder in the data folder and in the program folder together.
std::vector<std::string> ListFolder(const char* gamePath);

// A buffered binary stream like the C library's, opened with "rb" or "wb". A file held in memory
// is read in place and behaves as the same bytes on disk would.
class File {
  public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const char* gamePath, const char* mode);
    bool IsOpen() const { return fp_ != nullptr || held_ != nullptr; }
    // Returns the number of bytes transferred.
    size_t Read(void* dst, size_t n);
    size_t Write(const void* src, size_t n);
    bool Seek(long offset, int origin);
    long Tell() const;
    long Size() const;
    bool Eof() const;
    // 0 on success, EOF when reading failed or the written file could not be completed; a failed
    // write leaves any older file of that name untouched. A completed file is synced, and so is
    // its folder once the file has its name.
    int Close();
    // The system's text for why the last Open failed, or for why the file being written could not
    // be completed ("" while nothing failed).
    const std::string& Error() const { return error_; }
    // After an Open for reading failed: true when there is no file of that name at all, false when
    // something is there that cannot be read (a folder, a pipe, a device, a link to nothing, a file
    // its user may not read).
    bool Missing() const { return missing_; }

  private:
    void Fail(int systemError);

    FILE* fp_ = nullptr;
    // A file held in memory: its bytes, size, read position and end-of-file flag.
    const uint8_t* held_ = nullptr;
    long heldSize_ = 0;
    long heldAt_ = 0;
    mutable bool heldEof_ = false; // a size query clears it, as its seeks do on disk
    bool writing_ = false;
    bool failed_ = false;
    bool missing_ = false;
    std::string finalPath_;
    std::string tempPath_;
    std::string error_;
    long faultAfter_ = -1;
    long written_ = 0;
};

// Appends text to a file of the host system (a run setting names it), creating it; false on failure.
bool AppendToHostFile(const std::string& hostPath, const std::string& text);

// Reads a whole file (at most maxBytes of it). False when it does not exist or cannot be read; in
// the second case *refused, when given, gets why (it is left empty for a file that is not there).
bool ReadWholeFile(const char* gamePath, std::vector<uint8_t>& out, size_t maxBytes = SIZE_MAX,
                   std::string* refused = nullptr);
// Writes a whole file through the atomic replace. False when it could not be written; then the
// system's text for why goes to *why when given.
bool WriteWholeFile(const char* gamePath, const void* data, size_t size, std::string* why = nullptr);

// Every game path opened (for reading or writing) since the last clear, in order; tests read it.
std::vector<std::string> OpenedPaths();
void ClearOpenedPaths();

// Test hook: the next file opened for writing fails once this many bytes have been written to it
// (-1 switches the fault off).
void InjectWriteFailure(long afterBytes);
// Test hook: a full disk. While it is on, every file opened for writing fails at its first byte and
// keeps any older file of its name.
void InjectDiskFull(bool full);
// Test hook: while systemError is not 0, every file opened for writing fails to open with that
// error, as in a read-only folder (EROFS) or one the user may not write (EACCES).
void InjectOpenForWriteError(int systemError);

// Test and fuzz hook: files held in memory stand in for the program folder. While any is held, a
// file opened for reading is looked up among them only (a name not held is missing, as in an empty
// folder) and the disk is not consulted; writing still goes to disk. Names match as game paths do
// (either slash, any case). A held file must not be replaced while it is open.
void SetMemoryFile(const char* gamePath, std::vector<uint8_t> bytes);
// The same without a copy: the caller keeps the bytes unchanged until the files are cleared.
void SetMemoryFileView(const char* gamePath, const uint8_t* data, size_t size);
void ClearMemoryFiles();

} // namespace plat
