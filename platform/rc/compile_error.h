// A fault in a resource script or in a file it names, located at the script line that shows it.
#pragma once

#include <stdexcept>
#include <string>

namespace rc {

struct SourceLocation {
    std::string file;
    int line = 0;
};

class CompileError : public std::runtime_error {
public:
    CompileError(const SourceLocation& where, const std::string& message)
        : std::runtime_error(where.file + ":" + std::to_string(where.line) + ": " + message), m_where(where),
          m_message(message) {}

    const SourceLocation& Where() const { return m_where; }
    const std::string& Message() const { return m_message; }

private:
    SourceLocation m_where;
    std::string m_message;
};

} // namespace rc
