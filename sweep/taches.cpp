// The settings of a sweep, one job per batch of each, their seeds, files and
// commands.
#include <cstdio>

#include "sweep/balayage.hpp"

namespace Main {

namespace {

// 64-bit FNV-1a of s.
std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The splitmix64 finaliser: every bit of z moves every bit of the result.
std::uint64_t melange(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// What makes a setting what it is: its grid as written and every field's value.
std::string identite(const balayage& b, const reglage& r) {
  std::string s = b.grilles[r.grille].chemin;
  for (const auto& [cle, valeur] : r.valeurs) s += " " + cle + "=" + std::to_string(valeur);
  return s;
}

}  // namespace

std::uint64_t graine_tache(std::uint64_t graine, std::string_view identite, int lot) {
  return melange(graine ^ fnv1a(identite)) + 30ULL * static_cast<std::uint64_t>(lot);
}

plan planifie(const balayage& b, const std::string& longemur,
              const std::filesystem::path& dossier) {
  plan p;
  // The dimensions: the grids when there are several, then each varied field.
  std::vector<std::size_t> tailles;
  if (b.grilles.size() > 1) {
    p.varies.push_back("config");
    tailles.push_back(b.grilles.size());
  }
  for (const champ_balaye& c : b.champs) {
    if (c.valeurs.size() > 1) {
      p.varies.push_back(c.cle);
      tailles.push_back(c.valeurs.size());
    }
  }
  std::size_t nb_reglages = 1;
  for (const std::size_t t : tailles) {
    nb_reglages *= t;
    if (nb_reglages * static_cast<std::size_t>(b.lots) > static_cast<std::size_t>(max_taches))
      throw ErreurBalayage(b.fichier.string() + ": more than " + std::to_string(max_taches) +
                           " jobs (settings times batches)");
  }
  const std::filesystem::path journaux = dossier / "logs";
  for (std::size_t k = 0; k < nb_reglages; ++k) {
    // k in mixed radix, the last dimension fastest.
    std::vector<std::size_t> indices(tailles.size());
    std::size_t reste = k;
    for (std::size_t d = tailles.size(); d-- > 0;) {
      indices[d] = reste % tailles[d];
      reste /= tailles[d];
    }
    reglage r;
    std::size_t d = 0;
    std::string nom;
    if (b.grilles.size() > 1) {
      r.grille = indices[d++];
      nom = b.grilles[r.grille].nom;
    }
    for (const champ_balaye& c : b.champs) {
      const std::size_t i = c.valeurs.size() > 1 ? indices[d++] : 0;
      r.valeurs.emplace_back(c.cle, c.valeurs[i]);
      if (c.valeurs.size() > 1) {
        if (!nom.empty()) nom += '_';
        nom += c.cle + "=" + std::to_string(c.valeurs[i]);
      }
    }
    r.nom = nom.empty() ? "base" : nom;
    const std::string id = identite(b, r);
    char marque[9];
    std::snprintf(marque, sizeof marque, "%08x",
                  static_cast<unsigned>(melange(fnv1a(id) ^ b.graine) >> 32));
    for (int lot = 0; lot < b.lots; ++lot) {
      tache t;
      t.numero = static_cast<int>(p.taches.size());
      t.reglage = p.reglages.size();
      t.lot = lot;
      t.graine = graine_tache(b.graine, id, lot);
      const std::string base = r.nom + "_b" + std::to_string(lot) + "_" + marque;
      t.journal = journaux / (base + ".jsonl");
      t.sortie = journaux / (base + ".out");
      t.arguments = {longemur, "--config", b.grilles[r.grille].absolu.string()};
      for (const auto& [cle, valeur] : r.valeurs)
        t.arguments.insert(t.arguments.end(), {"--set", cle + "=" + std::to_string(valeur)});
      t.arguments.insert(t.arguments.end(),
                         {"--seed", std::to_string(t.graine), "--log", t.journal.string()});
      p.taches.push_back(std::move(t));
    }
    p.reglages.push_back(std::move(r));
  }
  return p;
}

std::string cite_shell(std::string_view arg) {
  const bool sur = !arg.empty() && arg.find_first_not_of(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"
                                       "qrstuvwxyz0123456789_./=:,+-@%") == std::string_view::npos;
  if (sur) return std::string(arg);
  std::string s = "'";
  for (const char c : arg) {
    if (c == '\'')
      s += "'\\''";
    else
      s += c;
  }
  return s + "'";
}

std::string commande_shell(const tache& t) {
  std::string s;
  for (const std::string& a : t.arguments) {
    if (!s.empty()) s += ' ';
    s += cite_shell(a);
  }
  s += " > ";
  s += cite_shell(t.sortie.string());
  return s;
}

}  // namespace Main
