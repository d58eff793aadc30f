#pragma once
// A fresh folder for one test, named as a Windows path. On Linux the simulated PC is moved into a
// temporary host folder first, so the test touches nothing else.

#include <string>

namespace kes::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder as the core names it (a Windows path).
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "\\" + name; }
    // The text with every "{T}" replaced by the folder.
    std::string expand(std::string text) const;
    // Gives the existing file target a second name, both names files of this folder.
    bool hard_link(const std::string& target, const std::string& link) const;

private:
    std::string path_;
    std::string host_root_; // Linux: the simulated PC's temporary root
};

} // namespace kes::testing
