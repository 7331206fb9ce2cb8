/*
 * Hashes a file block by block and compares the result with the batch's starting hash, holding the
 * lock only around the flag, not while reading.
 */
#include "experiment/empreinte_configuration.hpp"

#include <fstream>

#include "platform/sortie.hpp"

namespace Experience {

std::optional<std::uint64_t> empreinte_fichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  if (!f) return std::nullopt;
  std::uint64_t h = 0xcbf29ce484222325ULL;
  char tampon[65536];
  // The last, short block makes read fail, so gcount is what still lets its bytes into the hash.
  while (f.read(tampon, sizeof tampon) || f.gcount() > 0) {
    const auto n = static_cast<std::size_t>(f.gcount());
    for (std::size_t i = 0; i < n; ++i) {
      // Without the cast, a negative char would sign-extend and flip the upper bits of h.
      h ^= static_cast<unsigned char>(tampon[i]);
      h *= 0x100000001b3ULL;
    }
  }
  if (f.bad()) return std::nullopt;
  return h;
}

void verifie_empreinte(EmpreinteConfiguration& e, const std::string& chemin, int course,
                       std::ostream* err) {
  if (!e.debut) return;
  {
    const std::lock_guard<std::mutex> garde(e.verrou);
    // Once the warning is claimed, later runs skip hashing the file.
    if (e.signale) return;
  }
  const std::optional<std::uint64_t> maintenant = empreinte_fichier(chemin);
  // A file that cannot be read any more is for the run's own reader to report.
  if (!maintenant || *maintenant == *e.debut) return;
  {
    const std::lock_guard<std::mutex> garde(e.verrou);
    // Another run may have claimed the warning while this one was hashing unlocked.
    if (e.signale) return;
    e.signale = true;
  }
  if (err == nullptr) return;
  *err << Plateforme::formate(
      "%s: warning: the file changed during the batch: run %d is the first to read its new "
      "content\n",
      chemin.c_str(), course);
  err->flush();
}

}  // namespace Experience
