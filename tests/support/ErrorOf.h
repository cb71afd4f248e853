#pragma once

#include <exception>
#include <functional>
#include <string>

// The message of the exception Action raises, or "(no error)" when it raises none: lets a table of cases
// compare the exact user-facing text.
inline std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& Error) {
        return Error.what();
    }
    return "(no error)";
}
