/*
 * Loads whole files in binary mode through one strict reader that throws; the lenient variant
 * turns that exception into an empty text.
 */
#include "tests/support/fichiers.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Soutien {

std::string lit_fichier(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + f.string());
  std::ostringstream s;
  // An empty file sets failbit on s, not on in, so it yields an empty text, not an error.
  s << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + f.string());
  return s.str();
}

std::string lit_si_present(const std::filesystem::path& f) {
  try {
    return lit_fichier(f);
  } catch (const std::runtime_error&) {
    return "";
  }
}

std::string donnee(const std::string& nom) {
  return lit_fichier(chemin_donnee(nom));
}

std::string chemin_donnee(const std::string& nom) {
  return (std::filesystem::path(LONGEMUR_TEST_DATA) / nom).string();
}

}  // namespace Soutien
