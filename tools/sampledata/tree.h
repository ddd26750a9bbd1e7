// The tree being written: every generator writes its files through here, by game path, so tests
// can ask for just the files they need.
#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sampledata {

class SampleTree {
  public:
    explicit SampleTree(std::filesystem::path root) : root_(std::move(root)) {}

    // Only game paths that start with one of these prefixes (compared case-insensitively, "\" or
    // "/" alike) are written; an empty filter writes everything.
    void SetFilter(std::vector<std::string> prefixes) { filter_ = std::move(prefixes); }
    bool Wanted(const std::string& gamePath) const;

    // Writes a file at a game path (backslashes, the game's own case). False on a write failure.
    bool WriteFile(const std::string& gamePath, const std::vector<uint8_t>& bytes);
    bool Folder(const std::string& gamePath);
    // A generator's own check of a file failed: the run reports it and fails.
    void Fail(const std::string& gamePath, const std::string& why);
    const std::vector<std::string>& Errors() const { return errors_; }

    // A tree over the same folder and filter for a share of the files, written on another thread;
    // Merge takes back what it wrote and what failed, in the order parts are merged.
    SampleTree Part() const;
    void Merge(const SampleTree& part);

    const std::filesystem::path& Root() const { return root_; }
    const std::set<std::string>& TopLevel() const { return topLevel_; }
    const std::vector<std::string>& Written() const { return written_; }
    bool Failed() const { return failed_; }

  private:
    std::filesystem::path HostPath(const std::string& gamePath);

    std::filesystem::path root_;
    std::vector<std::string> filter_;
    std::set<std::string> topLevel_;
    std::vector<std::string> written_;
    std::vector<std::string> errors_;
    bool failed_ = false;
};

} // namespace sampledata
