// What the resume's parts share: its error, and the identity of a file it read.
#pragma once

#include <sys/types.h>

#include <stdexcept>

namespace Experience {

// A resume refused: the first difference between the log and what the batch
// would be now, or why the log or the text output cannot be continued.
class ErreurReprise : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file as the resume read it: the output written must be that file.
struct IdentiteFichier {
  dev_t dev = 0;
  ino_t ino = 0;
};

}  // namespace Experience
