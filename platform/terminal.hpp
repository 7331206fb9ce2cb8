// Whether a standard stream is a terminal, for what is shown only to a person
// watching (the drawn seed, the progress line) and never to a file or a pipe.
#pragma once

namespace Plateforme {

// True when the file descriptor fd (2 for standard error) is a terminal.
bool est_terminal(int fd);

}  // namespace Plateforme
