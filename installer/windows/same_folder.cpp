#include "installer/windows/same_folder.h"

#include <climits>
#include <cstring>
#include <vector>

#include "common/ini_files.h"
#include "platform/filesystem.h"

using platform::ErrorCode;
namespace err = platform::err;

namespace {

const char kProbeName[] = "/test$$$$.$$$file";

}  // namespace

bool isSameDirectory(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    std::string made = b + kProbeName;
    std::string seen = a + kProbeName;
    if (made.size() > 1559 || seen.size() > 1559) return false;
    if (!platform::isDirectory(b.c_str())) return false;
    if (platform::createNewFile(made.c_str(), 0600).failed()) return false;
    bool same = platform::pathExists(seen.c_str());
    // A probe file in a folder the run writes: one left is named by nothing and harmless.
    (void)platform::deleteFile(made.c_str());
    return same;
}

bool pathListContains(std::string path, const std::string& list) {
    if (!path.empty() && path[0] == '"') path = path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string();
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string item;
        for (size_t i = start; i < end; ++i)
            if (list[i] != '"') item += list[i];
        if (!item.empty() && item.size() <= 511 && isSameDirectory(path, item)) return true;
        start = end + 1;
    }
    return false;
}

bool iniSectionHasSameDirectory(const char* file, const char* section, const std::string& folder) {
    // Names and values are taken whole: a cut value could name another
    // folder, a cut key another key.
    IniLines lines;
    if (!file || !section || !lines.load(file) || lines.count() == 0) return false;
    // The names are parts of the lines: their bytes, each with its NUL.
    size_t total = 2;
    for (int i = 0; i < lines.count(); ++i) total += lines.length(i) + 1;
    if (total > size_t(INT_MAX)) return false;
    std::vector<char> keys(total);
    const int n = readIniLines(lines, section, nullptr, nullptr, keys.data(), int(keys.size()));
    std::string value;
    for (int i = 0; i < n && keys[size_t(i)];) {
        const char* key = keys.data() + i;
        if (readWholeIniValue(lines, section, key, &value) && !value.empty() && isSameDirectory(value, folder))
            return true;
        i += static_cast<int>(std::strlen(key)) + 1;
    }
    return false;
}
