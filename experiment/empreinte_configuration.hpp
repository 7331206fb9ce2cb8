// What a regular configuration file held when a batch began, so that the first
// run to read other content (the file replaced or edited during the batch) says so.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace Experience {

// The FNV-1a hash of the file's bytes, read in blocks; empty when it cannot be read.
std::optional<std::uint64_t> empreinte_fichier(const std::string& chemin);

// Shared by the runs of one batch, side by side or one after the other.
struct EmpreinteConfiguration {
  std::optional<std::uint64_t> debut;  // the file's hash when the batch began
  std::mutex verrou;
  bool signale = false;  // the one warning line has been written
};

// Called as run `course` is about to read chemin: when the file no longer holds
// what it held at the batch's start, writes one warning line to *err (the
// first such run only, and nothing when err is null).
void verifie_empreinte(EmpreinteConfiguration& e, const std::string& chemin, int course,
                       std::ostream* err);

}  // namespace Experience
