// A FIFO's reader for tests: it reads in a thread so that neither the test
// nor the writer waits without bound.
#pragma once

#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace Soutien {

// Reads the FIFO at chemin to its end in a thread, started at construction.
class LecteurFifo {
 public:
  explicit LecteurFifo(std::filesystem::path chemin);
  // Releases a reader that no writer ever opened (the thread would wait in
  // open forever), then joins it.
  ~LecteurFifo();
  LecteurFifo(const LecteurFifo&) = delete;
  LecteurFifo& operator=(const LecteurFifo&) = delete;

  // What was read, waiting at most secondes for the end of file; empty
  // optional when it did not come in time.
  std::optional<std::string> attend(int secondes = 30);

 private:
  void libere();
  std::filesystem::path chemin_;
  std::future<std::string> lu_;
};

}  // namespace Soutien
