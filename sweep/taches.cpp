// The settings of a sweep, one job per batch of each, their seeds, files and
// commands.
#include "sweep/taches.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "experiment/configuration.hpp"
#include "experiment/lot.hpp"
#include "experiment/registre.hpp"
#include "sweep/dossier.hpp"

namespace Balayage {

namespace {

// 64-bit FNV-1a of s.
std::uint64_t fnv1a(std::string_view s) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : s) {
    // The cast matters for bytes from 0x80 up: where char is signed, 0xE9 would be sign-extended
    // and flip the upper 56 bits too. The result would then depend on the platform, and so would
    // seeds and file names.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The splitmix64 finaliser: every bit of z moves every bit of the result.
std::uint64_t melange(std::uint64_t z) {
  // Without this addition 0 would map to 0, since the shifts and products below leave it
  // unchanged.
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// What makes a setting what it is: its grid's content and every field's
// value. Never a path: the same study written with another path to the same
// configuration runs the same jobs.
std::string identite(const std::string& empreinte, const Reglage& r) {
  std::string s = "sha256=" + empreinte;
  for (const auto& [cle, valeur] : r.valeurs)
    s += " " + cle + "=" + Experience::texte_valeur(cle, valeur);
  return s;
}

// The SHA-256 of each grid's file. Throws ErreurBalayage naming its line
// when one cannot be read.
std::vector<std::string> empreintes(const BalayageLu& b) {
  std::vector<std::string> v;
  for (const GrilleBalayee& g : b.grilles) {
    const auto h = Experience::sha256_fichier(g.absolu.string());
    if (!h)
      throw ErreurBalayage(b.fichier.string() + ":" + std::to_string(g.ligne) +
                           ": cannot read the configuration " + montre(g.absolu.string()) +
                           ", whose content seeds the jobs");
    v.push_back(*h);
  }
  return v;
}

}  // namespace

std::uint64_t graine_tache(std::uint64_t graine, std::string_view identite, int lot,
                           int nb_courses) {
  const auto pas = static_cast<std::uint64_t>(std::max(nb_courses, Experience::nb_courses_lot));
  return melange(graine ^ fnv1a(identite)) + pas * static_cast<std::uint64_t>(lot);
}

std::string courses_des_lots(const Plan& p) {
  std::optional<int> n;
  for (const Reglage& r : p.reglages) {
    if (n && *n != courses_par_lot(r)) return " of the runs each setting sets";
    n = courses_par_lot(r);
  }
  return " of " + std::to_string(n.value_or(Experience::nb_courses_lot)) + " runs each";
}

int courses_par_lot(const Reglage& r) {
  int n = Experience::nb_courses_lot;
  for (const auto& [cle, valeur] : r.valeurs)
    if (cle == "runs") n = valeur;
  return n;
}

namespace {

// The sweep's dimensions, the grids when there are several then each varied
// field: their names put in p.varies, their sizes returned. Refuses more than
// max_taches jobs.
std::vector<std::size_t> dimensions(const BalayageLu& b, Plan& p) {
  std::vector<std::size_t> tailles;
  if (b.grilles.size() > 1) {
    p.varies.push_back("config");
    tailles.push_back(b.grilles.size());
  }
  for (const ChampBalaye& c : b.champs) {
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
  return tailles;
}

// Setting k of the sweep, k in mixed radix over tailles, the last dimension fastest.
Reglage reglage_numero(const BalayageLu& b, const std::vector<std::size_t>& tailles,
                       std::size_t k) {
  std::vector<std::size_t> indices(tailles.size());
  std::size_t reste = k;
  for (std::size_t d = tailles.size(); d-- > 0;) {
    indices[d] = reste % tailles[d];
    reste /= tailles[d];
  }
  Reglage r;
  std::size_t d = 0;
  std::string nom;
  if (b.grilles.size() > 1) {
    r.grille = indices[d++];
    nom = b.grilles[r.grille].nom;
  }
  for (const ChampBalaye& c : b.champs) {
    const std::size_t i = c.valeurs.size() > 1 ? indices[d++] : 0;
    r.valeurs.emplace_back(c.cle, c.valeurs[i]);
    if (c.valeurs.size() > 1) {
      if (!nom.empty()) nom += '_';
      nom += c.cle + "=" + Experience::texte_valeur(c.cle, c.valeurs[i]);
    }
  }
  r.nom = nom.empty() ? "base" : nom;
  return r;
}

// The jobs of setting r (the next in p, of identity id), one a batch, added to p.
void ajoute_lots(Plan& p, const BalayageLu& b, const Reglage& r, const std::string& id,
                 const std::string& longemur, const std::filesystem::path& journaux) {
  char marque[9];
  std::snprintf(marque, sizeof marque, "%08x",
                static_cast<unsigned>(melange(fnv1a(id) ^ b.graine) >> 32));
  for (int lot = 0; lot < b.lots; ++lot) {
    Tache t;
    t.numero = static_cast<int>(p.taches.size());
    t.reglage = p.reglages.size();
    t.lot = lot;
    t.graine = graine_tache(b.graine, id, lot, courses_par_lot(r));
    const std::string base = r.nom + "_b" + std::to_string(lot) + "_" + marque;
    t.journal = journaux / (base + ".jsonl");
    t.sortie = journaux / (base + ".out");
    t.arguments = {longemur, "--config", b.grilles[r.grille].absolu.string()};
    for (const auto& [cle, valeur] : r.valeurs)
      t.arguments.insert(t.arguments.end(),
                         {"--set", cle + "=" + Experience::texte_valeur(cle, valeur)});
    t.arguments.insert(t.arguments.end(),
                       {"--seed", std::to_string(t.graine), "--log", t.journal.string()});
    p.taches.push_back(std::move(t));
  }
}

}  // namespace

Plan planifie(const BalayageLu& b, const std::string& longemur,
              const std::filesystem::path& dossier) {
  Plan p;
  const std::vector<std::size_t> tailles = dimensions(b, p);
  std::size_t nb_reglages = 1;
  for (const std::size_t t : tailles) nb_reglages *= t;
  const std::vector<std::string> contenus = empreintes(b);
  for (std::size_t k = 0; k < nb_reglages; ++k) {
    Reglage r = reglage_numero(b, tailles, k);
    ajoute_lots(p, b, r, identite(contenus[r.grille], r), longemur, dossier / "logs");
    p.reglages.push_back(std::move(r));
  }
  return p;
}

void verifie_reglages(const BalayageLu& b, const Plan& p) {
  for (std::size_t k = 0; k < p.reglages.size(); ++k) {
    const Reglage& r = p.reglages[k];
    const GrilleBalayee& g = b.grilles[r.grille];
    // The setting's values from the lines up to ligne; r.valeurs follows b.champs.
    const auto valeurs_jusqua = [&](int ligne) {
      std::vector<Experience::Surcharge> v;
      for (std::size_t i = 0; i < r.valeurs.size(); ++i)
        if (b.champs[i].ligne <= ligne)
          v.push_back(Experience::lire_surcharge(
              r.valeurs[i].first + "=" +
              Experience::texte_valeur(r.valeurs[i].first, r.valeurs[i].second)));
      return v;
    };
    const auto refus = [&](int ligne) -> std::optional<std::string> {
      try {
        Experience::lire_configuration(g.absolu.string(), nullptr, valeurs_jusqua(ligne));
        return std::nullopt;
      } catch (const Experience::ErreurConfiguration& e) {
        return e.what();
      }
    };
    const auto message = refus(INT_MAX);
    if (!message) continue;
    // The line to look at: the first value after which the setting fails.
    int ligne = g.ligne;
    if (!refus(0)) {
      std::vector<int> lignes;
      for (const ChampBalaye& c : b.champs) lignes.push_back(c.ligne);
      std::sort(lignes.begin(), lignes.end());
      for (const int l : lignes)
        if (refus(l)) {
          ligne = l;
          break;
        }
    }
    const int premiere = static_cast<int>(k) * b.lots;
    throw ErreurBalayage(
        b.fichier.string() + ":" + std::to_string(ligne) + ": the setting " + r.nom + " (job" +
        (b.lots == 1
             ? " " + std::to_string(premiere)
             : "s " + std::to_string(premiere) + " to " + std::to_string(premiere + b.lots - 1)) +
        ") cannot run, no job started: " + *message);
  }
}

namespace {

// Shared by both directions: cite_shell leaves words made of these bytes bare, and decite_shell
// accepts no other byte outside quotes unless a backslash precedes it.
constexpr std::string_view caracteres_surs =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./=:,+-@%";

}  // namespace

// Undoes single quotes and backslashes, and returns nothing for other shell syntax instead of
// guessing. An empty word is refused, while '' gives an empty string. A backslash at the very end
// matches no branch and is refused too.
std::optional<std::string> decite_shell(std::string_view mot) {
  if (mot.empty()) return std::nullopt;
  std::string s;
  for (std::size_t i = 0; i < mot.size();) {
    if (mot[i] == '\'') {
      const auto fin = mot.find('\'', i + 1);
      if (fin == std::string_view::npos) return std::nullopt;
      s += mot.substr(i + 1, fin - i - 1);
      i = fin + 1;
    } else if (mot[i] == '\\' && i + 1 < mot.size()) {
      s += mot[i + 1];
      i += 2;
    } else if (caracteres_surs.find(mot[i]) != std::string_view::npos) {
      s += mot[i++];
    } else {
      return std::nullopt;
    }
  }
  return s;
}

std::string cite_shell(std::string_view arg) {
  // An empty argument must be quoted, or it would vanish from the command line.
  const bool sur = !arg.empty() && arg.find_first_not_of(caracteres_surs) == std::string_view::npos;
  if (sur) return std::string(arg);
  std::string s = "'";
  for (const char c : arg) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      s += "'\\''";
    else
      s += c;
  }
  return s + "'";
}

std::string commande_shell(const Tache& t) {
  std::string s;
  for (const std::string& a : t.arguments) {
    if (!s.empty()) s += ' ';
    s += cite_shell(a);
  }
  // The operator stays unquoted so that the shell acts on it, while the path after it is quoted.
  // It redirects standard output alone.
  s += " > ";
  s += cite_shell(t.sortie.string());
  return s;
}

}  // namespace Balayage
