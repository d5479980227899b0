#pragma once
// Files and folders for tests and benchmarks.
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The whole content of a file; raises std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);

// The regular files of a folder (not what its subfolders hold), each by name with its content.
using FolderFiles = std::vector<std::pair<std::string, std::string>>;
FolderFiles regularFiles(const std::string& folder);
// Makes each file anew in the folder with its content; raises std::runtime_error, naming the file and where
// it was to go (onto), when one cannot be written whole.
void writeNewFiles(const std::string& folder, const FolderFiles& files, const std::string& onto);

// A fresh folder under the system's temp folder, removed with its content at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace testing_support
