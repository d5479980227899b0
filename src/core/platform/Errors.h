#pragma once
// The program's failure types. Failures travel as exceptions carrying a message; layers that catch one
// usually raise a new one with a fixed prefix followed by the caught message.
#include <stdexcept>
#include <string>

namespace platform {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// A text that cannot be read as a number or a date.
class ConversionError : public Error {
public:
    using Error::Error;
};

// A failing database statement or connection. resultCode() is the engine's extended result code
// (SQLITE_CONSTRAINT_UNIQUE, SQLITE_BUSY, ...), or -1 when the failure did not come from the engine.
class DatabaseError : public Error {
public:
    explicit DatabaseError(const std::string& message, int resultCode = -1)
        : Error(message), m_resultCode(resultCode)
    {
    }
    int resultCode() const { return m_resultCode; }

private:
    int m_resultCode;
};

} // namespace platform
