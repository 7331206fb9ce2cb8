// A tool's refusal and the one place each tool says it: "TOOL: MESSAGE" on
// standard error, then the tool's documented exit status.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Commun {

// What a tool cannot do, said in full by what() (one line, no tool name), and
// the exit status it ends the tool with.
class Refus : public std::runtime_error {
 public:
  explicit Refus(const std::string& message, int statut = 2)
      : std::runtime_error(message), statut_(statut) {}
  int statut() const noexcept { return statut_; }

 private:
  int statut_;
};

// A command line that cannot be followed, a refusal said with the usage line
// after it; what() says what was wrong.
class ErreurOptions : public Refus {
 public:
  explicit ErreurOptions(const std::string& message) : Refus(message) {}
};

// A refused command line: "nom: what" then the one usage line on err; returns 2.
int refuse(std::string_view nom, std::string_view usage, const std::exception& e,
           std::ostream& err);

// A tool: the name that opens each of its messages, and the usage line said
// after a command line it refuses.
struct Outil {
  std::string_view nom;
  std::string_view usage;
};

// Runs corps, the whole of the tool's command, and returns its exit status:
// corps's, or after a refusal the refusal's status, having written "NOM:
// MESSAGE" to err (the message shown by Plateforme::nom_affichable, so that
// no name it holds can drive the terminal; a refused command line, an
// ErreurOptions, is followed by the usage line). Standard output is flushed
// before anything is said on err; when it cannot be written, at any point
// (a Plateforme::ErreurSortie thrown by corps, or its last bytes at the end),
// "NOM: cannot write standard output: REASON" is said and the status is 2.
// Any other exception goes on to the caller, out flushed.
int execute_outil(const Outil& outil, const std::function<int()>& corps, std::ostream& out,
                  std::ostream& err);

}  // namespace Commun
