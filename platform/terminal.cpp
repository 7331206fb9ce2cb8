#include "platform/terminal.hpp"

#include <unistd.h>

namespace Plateforme {

bool est_terminal(int fd) {
  return ::isatty(fd) == 1;
}

}  // namespace Plateforme
