#pragma once
// Files and folders for tests and benchmarks.
#include <string>

namespace testing_support {

// The whole content of a file; raises std::runtime_error when it cannot be read.
std::string readFile(const std::string& path);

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
