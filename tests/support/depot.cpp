// The repository's files listed by git when it can, else by walking the tree.
#include "tests/support/depot.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/processus.hpp"

namespace Soutien {

namespace {

namespace fs = std::filesystem;

// The files git lists in source, relative to it; nothing when git cannot.
std::vector<fs::path> fichiers_git(const fs::path& source) {
  if (!fs::exists("/usr/bin/git") || !fs::exists(source / ".git")) return {};
  const Issue r =
      lance("/usr/bin/git",
            {"-C", source.string(), "ls-files", "-z", "--cached", "--others", "--exclude-standard"},
            source);
  if (r.statut != 0) return {};
  std::vector<fs::path> v;
  for (std::size_t debut = 0; debut < r.sortie.size();) {
    const std::size_t fin = r.sortie.find('\0', debut);
    v.emplace_back(r.sortie.substr(debut, fin - debut));
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return v;
}

std::vector<fs::path> fichiers_arbre(const fs::path& source) {
  std::vector<fs::path> v;
  for (auto it = fs::recursive_directory_iterator(source); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relatif = fs::relative(it->path(), source);
    const std::string tete = relatif.begin()->string();
    if (tete == ".git" || tete.starts_with("build")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) v.push_back(relatif);
  }
  return v;
}

}  // namespace

void copie_depot(const fs::path& source, const fs::path& cible) {
  std::vector<fs::path> fichiers = fichiers_git(source);
  if (fichiers.empty()) fichiers = fichiers_arbre(source);
  for (const fs::path& f : fichiers) {
    const fs::path de = source / f;
    // A file deleted but not yet committed is still listed by git.
    if (!fs::is_regular_file(de)) continue;
    fs::create_directories((cible / f).parent_path());
    std::error_code ec;
    fs::copy_file(de, cible / f, fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy " + de.string() + ": " + ec.message());
  }
}

}  // namespace Soutien
