// The locks of the files a batch writes: one writer at a time for a log and a
// text output, from before anything in them is cut to the batch's end.
//
// An exclusive flock(2) on the file, held by a descriptor of this process
// (closed on exec). A process that inherited a descriptor holding the lock
// already (a sweep's job, started with its output locked) takes that lock as
// its own instead of refusing it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sortie.hpp"

namespace Plateforme {

// Another process holds the lock: "cannot write NOM: it is being written by
// process 1234 (longemur), which holds its lock; it is left as it was".
class ErreurVerrou : public ErreurSortie {
 public:
  using ErreurSortie::ErreurSortie;
};

// The locks one batch holds, released together when the set is destroyed.
class Verrous {
 public:
  Verrous() = default;
  ~Verrous();
  Verrous(const Verrous&) = delete;
  Verrous& operator=(const Verrous&) = delete;

  // Locks the regular file at chemin (links followed) when one stands there;
  // anything else (nothing, a FIFO, a device) is left for its writer. nom
  // names it in a refusal ("the log b.jsonl"). Throws ErreurVerrou when
  // another process holds its lock, ErreurSortie when it cannot be locked.
  void prend(const std::filesystem::path& chemin, const std::string& nom);
  // Likewise for the file open at fd, unless this set holds it already.
  void prend(int fd, const std::string& nom);
  // Whether this set holds the lock of the file (dev, ino).
  bool tient(dev_t dev, ino_t ino) const;

 private:
  struct Tenu {
    int fd;
    dev_t dev;
    ino_t ino;
  };
  std::vector<Tenu> tenus_;
};

// The process that holds a lock on the file (dev, ino) as /proc/locks shows
// it: "process 1234 (longemur)"; empty when it cannot be told.
std::string detenteur_verrou(dev_t dev, ino_t ino);

}  // namespace Plateforme
