// Formatted output with C's printf rules, and the process-level fatal exit.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Plateforme {

// The text printf would write for fmt and its arguments.
[[gnu::format(printf, 1, 2)]] std::string formate(const char* fmt, ...);

// Writes the printf text of fmt and its arguments to out.
[[gnu::format(printf, 2, 3)]] void imprime(std::ostream& out, const char* fmt, ...);

// texte as a message quotes it: its first max bytes, each byte outside
// printable ASCII (a control byte, a byte of a multi-byte character) written
// \xHH, then "..." when texte was longer.
std::string echappe(std::string_view texte, std::size_t max);

// Output that could not be written: "cannot write standard output: No space
// left on device".
class ErreurSortie : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Flushes out and throws ErreurSortie, naming the stream as nom, when out has
// failed, so that lost output stops the program at once. A reader that has
// gone away (EPIPE, SIGPIPE being ignored) ends the process as SIGPIPE would:
// quietly.
void vide(std::ostream& out, std::string_view nom = "standard output");

// Runs corps and returns the process exit status: 0 on a normal end, after
// flushing out; 2 when an exception escapes or out cannot be written (see
// vide), after flushing out and writing "Fatal error: exception
// <description>" to err.
int execute(const std::function<void()>& corps, std::ostream& out, std::ostream& err);

// The text that stands for an escaping exception in the fatal line.
std::string description(const std::exception& e);

}  // namespace Plateforme
