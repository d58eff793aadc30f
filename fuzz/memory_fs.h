/*
 * Keeps whole files as byte strings in one map keyed by path, which a harness can seed directly
 * before the code under test reads and rewrites it through the FileSystem interface. Folders are
 * not modelled, so a file is found only when its path is spelled exactly as it was stored, with
 * the same case and separators.
 */
#pragma once
// A file system held in memory, so a fuzz run reads its input without touching the disk.

#include <map>
#include <string>

#include "base/services.h"

namespace kes::fuzz {

class MemoryFs final : public FileSystem {
public:
    std::map<std::string, std::string, std::less<>> files;

    Result<std::string> read(std::string_view path, std::size_t max_bytes) override {
        const auto it = files.find(path);
        if (it == files.end()) return fail(IoError::from_os(2, "The system cannot find the file specified."));
        // One byte past the limit is kept so that a caller can tell a file that is too long: with
        // a limit of 10, a 25-byte file gives 11 bytes. npos is passed on unchanged, because
        // adding 1 would wrap it to 0.
        return it->second.substr(0, max_bytes == std::string::npos ? max_bytes : max_bytes + 1);
    }
    Result<std::string> create_temp(std::string_view folder, std::string_view prefix, std::string_view suffix,
                                    std::string_view bytes) override {
        std::string path =
            std::string(folder) + "\\" + std::string(prefix) + "00000000" + std::string(suffix);
        files[path] = std::string(bytes);
        return path;
    }
    Result<void> write(std::string_view path, std::string_view bytes) override {
        files[std::string(path)] = std::string(bytes);
        return {};
    }
    Result<void> replace(std::string_view from, std::string_view to) override {
        auto bytes = read(from, std::string::npos);
        if (!bytes) return fail(bytes.error());
        // The bytes were already copied out by read. Erasing before storing keeps the file when
        // both paths are the same.
        files.erase(files.find(from));
        files[std::string(to)] = std::move(*bytes);
        return {};
    }
    Result<void> remove(std::string_view path) override {
        if (files.erase(std::string(path)) == 0)
            return fail(IoError::from_os(2, "The system cannot find the file specified."));
        return {};
    }
    bool exists(std::string_view path) override { return files.find(path) != files.end(); }
    Result<void> create_dir_all(std::string_view) override { return {}; }
    // One process, one thread: nobody to lock out.
    Result<platform::FileLock> lock(std::string_view) override { return platform::FileLock(); }
};

} // namespace kes::fuzz
