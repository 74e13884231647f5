/*
 * Gives a test a folder of its own and helpers to fill, read and compare trees of files.
 * TempFolder makes the folder on construction and removes it on destruction, where errors are
 * ignored because a destructor must not throw. The helpers keep no state and handle each file as
 * one string of bytes.
 */
#include "TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace orvo::test {

TempFolder::TempFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` holds the
    // real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "orvo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Tests may leave read-only folders behind; open them up before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Links are passed over because setting permissions follows them and could change a folder
        // outside this tree. A folder is opened up before the iterator steps into it.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk does not visit the top folder itself.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
    // Buffered bytes may fail only when flushed; the stream's destructor would hide that error.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // Looks at the link itself, so a link whose target is gone still exists. A path that cannot be
    // examined counts as absent.
    return fs::exists(fs::symlink_status(path, ec));
}

void MakeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw std::runtime_error("cannot create " + path);
}

void CopyTree(const std::string& from, const std::string& to) {
    std::error_code ec;
    // Links are copied as links, and a file already present at the target is an error, not
    // overwritten.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) throw std::runtime_error("cannot copy " + from + ": " + ec.message());
}

std::vector<std::string> Entries(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec) throw std::runtime_error("cannot list " + folder + ": " + ec.message());
    // The system lists entries in no fixed order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> TreeContents(const std::string& folder, bool everyEntry) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = fs::relative(entry.path(), folder).string();
        // This test follows links, so a link to a file appears with the bytes of its target.
        if (entry.is_regular_file())
            out[relative] = ReadFile(entry.path().string());
        else if (everyEntry)
            out[relative] = entry.is_directory() ? "folder" : "other";
    }
    return out;
}

}  // namespace orvo::test
