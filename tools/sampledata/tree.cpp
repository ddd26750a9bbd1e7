/*
 * Maps game paths onto a host folder, writes files there and records what was written and what
 * failed. Wanted is asked before HostPath notes a top-level name, so a filtered-out path leaves no
 * trace and counts as success. Parts keep their own records until Merge, which should run once a
 * part's writing has ended.
 */
#include "tools/sampledata/tree.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace fs = std::filesystem;

namespace sampledata {
namespace {
std::string Normal(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    // The unsigned char parameter keeps bytes above 127 in the range tolower accepts.
    std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
    return p;
}
} // namespace

bool SampleTree::Wanted(const std::string& gamePath) const {
    if (filter_.empty()) return true;
    std::string p = Normal(gamePath);
    // Prefixes match as plain text, not whole folders: "data/a" also admits "data/abc.bin".
    for (const std::string& f : filter_)
        if (p.rfind(Normal(f), 0) == 0) return true;
    return false;
}

fs::path SampleTree::HostPath(const std::string& gamePath) {
    std::string p = gamePath;
    std::replace(p.begin(), p.end(), '\\', '/');
    // A path without a slash is recorded whole, since find then returns npos.
    topLevel_.insert(p.substr(0, p.find('/')));
    return root_ / p;
}

bool SampleTree::WriteFile(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
    if (!Wanted(gamePath)) return true;
    fs::path host = HostPath(gamePath);
    std::error_code ec;
    fs::create_directories(host.parent_path(), ec);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close so that a failed open, write or final flush all show here.
    if (!out) {
        failed_ = true;
        return false;
    }
    written_.push_back(gamePath);
    return true;
}

bool SampleTree::Folder(const std::string& gamePath) {
    if (!Wanted(gamePath)) return true;
    std::error_code ec;
    fs::create_directories(HostPath(gamePath), ec);
    if (ec) failed_ = true;
    return !ec;
}

SampleTree SampleTree::Part() const {
    SampleTree part(root_);
    part.filter_ = filter_;
    return part;
}

void SampleTree::Merge(const SampleTree& part) {
    topLevel_.insert(part.topLevel_.begin(), part.topLevel_.end());
    written_.insert(written_.end(), part.written_.begin(), part.written_.end());
    errors_.insert(errors_.end(), part.errors_.begin(), part.errors_.end());
    failed_ = failed_ || part.failed_;
}

void SampleTree::Fail(const std::string& gamePath, const std::string& why) {
    errors_.push_back(gamePath + ": " + why);
    failed_ = true;
}

} // namespace sampledata
