// Whether a standard stream is a terminal, for what is shown only to a person
// watching (the drawn seed, the progress line) and never to a file or a pipe.
#pragma once

#include <ostream>

namespace Plateforme {

// True when the file descriptor fd (2 for standard error) is a terminal.
bool est_terminal(int fd);

// True when the file descriptors a and b are both the same terminal (standard
// output and standard error shown on one screen).
bool meme_terminal(int a, int b);

// Whether the last byte out written to its file descriptor was not a line
// feed: false when nothing has been written, or when out does not write
// through a Plateforme::TamponFd (see sorties_standard).
bool ligne_ouverte(const std::ostream& out);

}  // namespace Plateforme
