/*
 * Tells from the descriptor, or from the stream's buffer, whether output reaches a screen and
 * whether its last line is still open.
 */
#include "platform/terminal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/sortie.hpp"

namespace Plateforme {

bool est_terminal(int fd) {
  return ::isatty(fd) == 1;
}

bool meme_terminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return est_terminal(a) && est_terminal(b) && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

bool ligne_ouverte(const std::ostream& out) {
  const auto* t = dynamic_cast<const TamponFd*>(out.rdbuf());
  if (t == nullptr) return false;
  // A negative value counts as no open line.
  const int c = t->dernier();
  return c >= 0 && c != '\n';
}

}  // namespace Plateforme
