#pragma once
// A descriptor of a file or socket that the system opened, closed when the object goes.
#include <unistd.h>

namespace platform {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The descriptor; negative when the open failed.
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace platform
