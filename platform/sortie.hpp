// Formatted output with C's printf rules, and the process-level fatal exit.
#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace Plateforme {

// The text printf would write for fmt and its arguments.
[[gnu::format(printf, 1, 2)]] std::string formate(const char* fmt, ...);

// Writes the printf text of fmt and its arguments to out.
[[gnu::format(printf, 2, 3)]] void imprime(std::ostream& out, const char* fmt, ...);

// Runs corps and returns the process exit status: 0 on a normal end, after
// flushing out; 2 when an exception escapes, after flushing out and writing
// "Fatal error: exception <description>" to err.
int execute(const std::function<void()>& corps, std::ostream& out, std::ostream& err);

// The text that stands for an escaping exception in the fatal line.
std::string description(const std::exception& e);

}  // namespace Plateforme
