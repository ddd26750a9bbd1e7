#include "platform/os/registry.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/window.h"

namespace plat {
namespace {

constexpr const char* kStoreName = "registry.dat";

struct Value {
    uint32_t type = REG_BINARY;
    std::vector<uint8_t> data;
};

struct Store {
    std::mutex lock;
    // Key path (lower case, "root\path") -> value name (lower case) -> value.
    std::map<std::string, std::map<std::string, Value>> keys;
    std::map<RegKey, std::string> handles;
    RegKey nextHandle = 0x100;
    bool dirty = false;
    // The last refusal of the store file said: the store is read at every key opened, and a file
    // that stays refused is said once, until it reads again or says something else.
    std::string refusalSaid;
};

Store& S() {
    static Store store; // the stand-in registry itself
    return store;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

std::string KeyPath(RegKey root, const char* sub) {
    std::string p = std::to_string(static_cast<unsigned long long>(root)) + "\\" + Lower(sub ? sub : "");
    while (!p.empty() && p.back() == '\\') p.pop_back();
    return p;
}

// Store file: u32 key count; per key: u16 path length, path, u32 value count; per value:
// u16 name length, name, u32 type, u32 size, data. Always read fresh, so a second process sees
// what the first flushed. False when the store ends inside its records: what was read before stands.
bool LoadBytes(Store& s, const uint8_t* data, size_t size) {
    s.keys.clear();
    ByteReader r(data, size);
    auto readString = [&r]() {
        uint16_t n = r.U16();
        std::string out(std::min<size_t>(n, r.Remaining()), '\0');
        r.Read(out.data(), out.size());
        if (out.size() < n) r.Skip(n);
        return out;
    };
    uint32_t keyCount = r.U32();
    for (uint32_t k = 0; k < keyCount && !r.Short(); ++k) {
        std::string path = readString();
        uint32_t valueCount = r.U32();
        auto& values = s.keys[path];
        for (uint32_t v = 0; v < valueCount && !r.Short(); ++v) {
            std::string name = readString();
            Value val;
            val.type = r.U32();
            uint32_t valueSize = r.U32();
            if (valueSize > r.Remaining()) return false; // damaged store: keep what was read before
            val.data.resize(valueSize);
            r.Read(val.data.data(), valueSize);
            if (!r.Short()) values[name] = std::move(val);
        }
    }
    return !r.Short();
}

void Load(Store& s) {
    std::vector<uint8_t> bytes;
    std::string refusal;
    const char* consequence = "its keys are taken as missing";
    if (!ReadWholeFile(kStoreName, bytes, 1 << 20, &refusal)) {
        s.keys.clear();
    } else if (!LoadBytes(s, bytes.data(), bytes.size())) {
        refusal = bytes.empty() ? "empty file" : "short file: it ends inside its records";
        consequence =
            bytes.empty() ? "its keys are taken as missing" : "the keys after the last whole one are missing";
    }
    if (refusal.empty()) {
        s.refusalSaid.clear();
        return;
    }
    const std::string text = "cannot read the registry store from " + MapGamePath(kStoreName) + " (" +
                             refusal + "); " + consequence;
    if (text == s.refusalSaid) return;
    s.refusalSaid = text;
    ReportProblem(text.c_str());
}

bool Save(Store& s) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(s.keys.size()));
    for (auto& [path, values] : s.keys) {
        w.U16(static_cast<uint16_t>(path.size()));
        w.Write(path.data(), path.size());
        w.U32(static_cast<uint32_t>(values.size()));
        for (auto& [name, val] : values) {
            w.U16(static_cast<uint16_t>(name.size()));
            w.Write(name.data(), name.size());
            w.U32(val.type);
            w.U32(static_cast<uint32_t>(val.data.size()));
            w.Write(val.data.data(), val.data.size());
        }
    }
    return WriteWholeFile(kStoreName, w.Bytes().data(), w.Size());
}

long OpenPath(Store& s, const std::string& path, RegKey* result) {
    RegKey h = s.nextHandle++;
    s.handles[h] = path;
    if (result) *result = h;
    return REG_OK;
}

} // namespace

long RegOpenKeyEx(RegKey root, const char* subKey, uint32_t, uint32_t, RegKey* result) {
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Load(s);
    std::string path = KeyPath(root, subKey);
    if (!s.keys.count(path)) return REG_NOT_FOUND;
    return OpenPath(s, path, result);
}

long RegCreateKey(RegKey root, const char* subKey, RegKey* result) {
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    Load(s);
    std::string path = KeyPath(root, subKey);
    // Parents exist implicitly in the path; only the key itself is a record.
    if (!s.keys.count(path)) {
        s.keys[path];
        s.dirty = true;
    }
    if (s.dirty && !Save(s)) return REG_WRITE_FAILED;
    s.dirty = false;
    return OpenPath(s, path, result);
}

long RegQueryValueEx(RegKey key, const char* name, uint32_t* type, uint8_t* data, uint32_t* size) {
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto h = s.handles.find(key);
    if (h == s.handles.end()) return REG_BAD_HANDLE;
    auto& values = s.keys[h->second];
    auto v = values.find(Lower(name ? name : ""));
    if (v == values.end()) return REG_NOT_FOUND;
    if (type) *type = v->second.type;
    uint32_t need = static_cast<uint32_t>(v->second.data.size());
    uint32_t room = size ? *size : 0;
    if (size) *size = need;
    if (!data) return REG_OK;
    if (room < need) return REG_MORE_DATA;
    std::copy(v->second.data.begin(), v->second.data.end(), data);
    return REG_OK;
}

long RegSetValueEx(RegKey key, const char* name, uint32_t type, const uint8_t* data, uint32_t size) {
    LogCall("RegSetValueEx", name);
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    auto h = s.handles.find(key);
    if (h == s.handles.end()) return REG_BAD_HANDLE;
    Value v;
    v.type = type;
    if (data) v.data.assign(data, data + size);
    s.keys[h->second][Lower(name ? name : "")] = std::move(v);
    s.dirty = true;
    return REG_OK;
}

long RegFlushKey(RegKey key) {
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.handles.count(key)) return REG_BAD_HANDLE;
    if (!s.dirty) return REG_OK;
    if (!Save(s)) return REG_WRITE_FAILED;
    s.dirty = false;
    return REG_OK;
}

long RegCloseKey(RegKey key) {
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.handles.erase(key)) return REG_BAD_HANDLE;
    // Closing writes what is pending, as the system registry would keep it; the handle is closed
    // even when that write fails.
    if (!s.dirty) return REG_OK;
    if (!Save(s)) return REG_WRITE_FAILED;
    s.dirty = false;
    return REG_OK;
}

void LoadRegistryStoreBytes(const uint8_t* data, size_t size) {
    Store& s = S();
    std::lock_guard<std::mutex> g(s.lock);
    LoadBytes(s, data, size);
}

} // namespace plat
