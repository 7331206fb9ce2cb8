// Reading a sweep file: the configuration files, the batches per setting, the
// seed and the values of header fields, each value checked as --set checks it.
#include "sweep/lecture_balayage.hpp"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "commun/options.hpp"
#include "experiment/configuration.hpp"
#include "sweep/dossier.hpp"

namespace Balayage {

namespace {

// The largest sweep file read, and its longest line.
constexpr std::uintmax_t max_octets_fichier = 1 << 20;

// Takes off the carriage return too, so a line ended by CR LF reads as one ended by LF. A line of
// blanks alone gives an empty view, which lire_balayage_texte skips. The view points into s, whose
// text must outlive it.
std::string_view sans_blancs(std::string_view s) {
  const auto debut = s.find_first_not_of(" \t\r");
  if (debut == std::string_view::npos) return {};
  const auto fin = s.find_last_not_of(" \t\r");
  return s.substr(debut, fin - debut + 1);
}

// Checks and errors shared by the lit_ functions. It holds only the sweep file's path, which
// erreur puts before the line number.
class Lecteur {
 public:
  explicit Lecteur(const std::filesystem::path& fichier) : fichier_(fichier) {}

  [[noreturn]] void erreur(int ligne, const std::string& message) const {
    throw ErreurBalayage(fichier_.string() + ":" + std::to_string(ligne) + ": " + message);
  }

  // A decimal integer with an optional '-', as a header line writes it.
  static std::optional<long long> entier(std::string_view s) {
    // 1 or 0, used both as the offset of the first digit and as the length a lone "-" fails to
    // exceed.
    const std::size_t signe = s.starts_with('-') ? 1 : 0;
    // At most ten digits after the sign, so v stays within 9,999,999,999 and the loop below cannot
    // overflow. Leading zeros pass ("007" is 7), a "+" does not.
    if (s.size() <= signe || s.size() > signe + 10 ||
        s.find_first_not_of("0123456789", signe) != std::string_view::npos)
      return std::nullopt;
    long long v = 0;
    for (const char c : s.substr(signe)) v = v * 10 + (c - '0');
    return signe ? -v : v;
  }

  // The values of one token: an integer, A..B or A..B/STEP.
  void valeurs(int ligne, std::string_view cle, std::string_view mot, std::vector<int>& v) const {
    const std::string texte(mot);
    const auto points = mot.find("..");
    if (points == std::string_view::npos) {
      // Without ".." the token goes on as written, so an error can quote what the file holds.
      v.push_back(verifiee(ligne, cle, mot));
      return;
    }
    // Searched only after the "..". In "10..50/20", points is 2 and barre is 6, so B is the 6 - 2
    // - 2 = 2 characters "50" and the step is "20": the values are 10, 30 and 50.
    const auto barre = mot.find('/', points);
    const auto a = entier(mot.substr(0, points));
    const auto b = entier(mot.substr(
        points + 2, barre == std::string_view::npos ? std::string_view::npos : barre - points - 2));
    const auto pas = barre == std::string_view::npos ? std::optional<long long>(1)
                                                     : entier(mot.substr(barre + 1));
    // A positive step makes the loop below end, and A <= B makes it give at least one value. B
    // itself may be missed: 1..10/4 gives 1, 5 and 9.
    if (!a || !b || !pas || *pas <= 0 || *a > *b)
      erreur(ligne, "expected a range A..B or A..B/STEP with A <= B and STEP > 0, found \"" +
                        texte + "\"");
    for (long long x = *a; x <= *b; x += *pas) {
      // Tested before each addition, so 0..9999999999 stops at the first value too many instead of
      // filling memory. v already holds the values of the line's earlier tokens, which count as
      // well.
      if (v.size() >= static_cast<std::size_t>(max_valeurs))
        erreur(ligne, std::string(cle) + ": more than " + std::to_string(max_valeurs) + " values");
      v.push_back(verifiee(ligne, cle, std::to_string(x)));
    }
  }

 private:
  // The value as --set KEY=VALUE takes it.
  int verifiee(int ligne, std::string_view cle, std::string_view valeur) const {
    // An option error is turned into a sweep error with its line. The leading "--set " (6
    // characters) is dropped because the sweep file has no such option.
    try {
      return Experience::lire_surcharge(std::string(cle) + "=" + std::string(valeur)).valeur;
    } catch (const Commun::ErreurOptions& e) {
      std::string m = e.what();
      if (m.starts_with("--set ")) m = m.substr(6);
      erreur(ligne, m);
    }
  }

  std::filesystem::path fichier_;
};

// The --set keys in the order of the header lines.
std::vector<std::string> cles_en_ordre() {
  // Split at blanks; the position of a key in this vector is its rank in ordonne.
  std::vector<std::string> v;
  std::istringstream s(Experience::liste_cles());
  for (std::string c; s >> c;) v.push_back(c);
  return v;
}

// The name comes from the path as written, before links are resolved: "grids/big
// one/configuration" gives "big_one" and "grids/maze.v2.txt" gives "maze.v2". Two files may get
// the same name here; ordonne tells them apart.
std::string nom_de_grille(const std::filesystem::path& chemin) {
  std::filesystem::path source = chemin.filename() == "configuration" && chemin.has_parent_path()
                                     ? chemin.parent_path().filename()
                                     : chemin.stem();
  std::string nom = source.string();
  for (char& c : nom)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') c = '_';
  // "/configuration" ends here: its parent is the root, which has no file name.
  return nom.empty() ? "config" : nom;
}

// config: PATH, relative to the sweep file's folder: a regular file, given once.
GrilleBalayee lit_grille(const Lecteur& l, int ligne, std::string_view valeur,
                         const std::filesystem::path& dossier, std::set<std::string>& chemins) {
  GrilleBalayee g;
  g.chemin = std::string(valeur);
  const std::filesystem::path p(g.chemin);
  // Resolves links and ".." so that two spellings of one file give the same string, which the
  // duplicate test on chemins below relies on.
  g.absolu = std::filesystem::weakly_canonical(p.is_absolute() ? p : dossier / p);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(g.absolu, ec))
    l.erreur(ligne, "config: no configuration file at " + montre(g.absolu.string()));
  // Its path goes into each job's command: one line, whatever links led to it.
  try {
    refuse_controles(g.absolu.string(), "config: the configuration's path");
  } catch (const ErreurBalayage& e) {
    // Thrown again through l so that the message gains the sweep file and the line.
    l.erreur(ligne, e.what());
  }
  g.ligne = ligne;
  if (!chemins.insert(g.absolu.string()).second)
    l.erreur(ligne, "config: " + g.chemin + " is given twice");
  g.nom = nom_de_grille(p);
  return g;
}

// KEY: VALUES, a --set key given once: its values, each checked as --set
// checks it, none twice.
ChampBalaye lit_champ(const Lecteur& l, int ligne, const std::string& nom, std::string_view valeur,
                      const std::vector<ChampBalaye>& champs) {
  // The name is checked before any value, so a misspelt "batches" or "seed" is reported as an
  // unknown name and not as a bad value.
  const std::vector<std::string> cles = cles_en_ordre();
  if (std::find(cles.begin(), cles.end(), nom) == cles.end())
    l.erreur(ligne, "expected config, batches, seed or one of the keys " +
                        Experience::liste_cles() + ", found \"" + nom + "\"");
  for (const ChampBalaye& c : champs)
    if (c.cle == nom)
      l.erreur(ligne, nom + ": given twice (first on line " + std::to_string(c.ligne) + ")");
  ChampBalaye c{nom, {}, ligne};
  std::istringstream mots{std::string(valeur)};
  // Each token appends to the same list, so "1 3..5" gives 1, 3, 4, 5.
  for (std::string mot; mots >> mot;) l.valeurs(ligne, nom, mot, c.valeurs);
  // Sorting a copy brings equal values together and leaves c.valeurs in the order written. "5
  // 1..10/4" reads as 5, 1, 5, 9, sorts to 1, 5, 5, 9, and 5 is reported.
  std::vector<int> tries = c.valeurs;
  std::sort(tries.begin(), tries.end());
  if (const auto d = std::adjacent_find(tries.begin(), tries.end()); d != tries.end())
    l.erreur(ligne, nom + ": the value " + std::to_string(*d) + " is given twice");
  // Values written singly are not counted in Lecteur::valeurs, so the whole line is counted again
  // here.
  if (c.valeurs.size() > static_cast<std::size_t>(max_valeurs))
    l.erreur(ligne, nom + ": more than " + std::to_string(max_valeurs) + " values");
  return c;
}

// What the lines read so far gave once: batches, seed, the configurations.
struct Vus {
  // Flags are needed because BalayageLu gives both fields defaults: a value of 1 or 0 there does
  // not tell whether its line was read.
  bool lots = false, graine = false;
  std::set<std::string> chemins;
};

// One line NAME: VALUE, read into b.
void lit_ligne(const Lecteur& l, int ligne, std::string_view s,
               const std::filesystem::path& dossier, BalayageLu& b, Vus& vus) {
  // The first colon ends the name; later ones belong to the value, so a path may hold a colon.
  const auto deux_points = s.find(':');
  if (deux_points == std::string_view::npos)
    l.erreur(ligne, "expected NAME: VALUE, found \"" + std::string(s) + "\"");
  const std::string nom(sans_blancs(s.substr(0, deux_points)));
  const std::string_view valeur = sans_blancs(s.substr(deux_points + 1));
  if (valeur.empty()) l.erreur(ligne, nom + ": a value is needed");
  if (nom == "config") {
    b.grilles.push_back(lit_grille(l, ligne, valeur, dossier, vus.chemins));
  } else if (nom == "batches") {
    const auto n = Lecteur::entier(valeur);
    if (vus.lots) l.erreur(ligne, "batches: given twice");
    if (!n || *n < 1 || *n > max_lots)
      l.erreur(ligne, "batches: expected a number of batches from 1 to " +
                          std::to_string(max_lots) + ", found \"" + std::string(valeur) + "\"");
    // The cast loses nothing: n was just found to be between 1 and max_lots.
    b.lots = static_cast<int>(*n);
    vus.lots = true;
  } else if (nom == "seed") {
    // Not read by Lecteur::entier, whose ten digits are too few for a 64-bit seed.
    const auto g = Commun::lire_entier_64(valeur);
    if (vus.graine) l.erreur(ligne, "seed: given twice");
    if (!g)
      l.erreur(ligne, "seed: expected an unsigned 64-bit integer (decimal or 0x-hex), found \"" +
                          std::string(valeur) + "\"");
    b.graine = *g;
    vus.graine = true;
  } else {
    // lit_champ looks for an earlier line of the same key in b.champs, so the new field is added
    // only once it has returned.
    b.champs.push_back(lit_champ(l, ligne, nom, valeur, b.champs));
  }
}

// The fields in the order of the header lines, as the settings name them;
// grid names made unique within the sweep.
void ordonne(BalayageLu& b) {
  // Sorting by rank makes the settings independent of the order of the lines in the file.
  // lit_champ has already refused unknown keys, so the search in rang finds each one.
  const std::vector<std::string> ordre = cles_en_ordre();
  const auto rang = [&ordre](const ChampBalaye& c) {
    return std::find(ordre.begin(), ordre.end(), c.cle) - ordre.begin();
  };
  std::stable_sort(
      b.champs.begin(), b.champs.end(),
      [&rang](const ChampBalaye& a, const ChampBalaye& c) { return rang(a) < rang(c); });
  // The first grid of a name keeps it and the next ones take the first free suffix from -2 on:
  // "a-2", "a", "a" become "a-2", "a", "a-3". The grids stay in file order.
  std::set<std::string> noms;
  for (GrilleBalayee& g : b.grilles) {
    std::string nom = g.nom;
    for (int k = 2; !noms.insert(nom).second; ++k) nom = g.nom + "-" + std::to_string(k);
    g.nom = nom;
  }
}

}  // namespace

// Relative configuration paths are resolved from fichier's parent folder, so fichier should carry
// its folder; lire_balayage passes an absolute path.
BalayageLu lire_balayage_texte(std::string_view texte, const std::filesystem::path& fichier) {
  const Lecteur l(fichier);
  BalayageLu b;
  b.fichier = fichier;
  const std::filesystem::path dossier = fichier.parent_path();
  Vus vus;
  int ligne = 0;
  // Blank and comment lines count in ligne too, so errors give the number an editor shows. A last
  // line without a line feed is read like the others: fin becomes the size, and debut passes it.
  for (std::size_t debut = 0; debut < texte.size();) {
    ++ligne;
    auto fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) fin = texte.size();
    std::string_view s = texte.substr(debut, fin - debut);
    debut = fin + 1;
    // A comment starts at a "#" that begins the line or follows a blank.
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) {
        // Cut at the first such "#" only: "config: a#b.txt # note" keeps "config: a#b.txt ",
        // trimmed below.
        s = s.substr(0, i);
        break;
      }
    s = sans_blancs(s);
    if (!s.empty()) lit_ligne(l, ligne, s, dossier, b, vus);
  }
  // Known only once the text is read through, so the error carries the last line's number, or 0
  // for an empty text.
  if (b.grilles.empty())
    l.erreur(ligne, "no \"config: PATH\" line: the sweep needs a configuration");
  ordonne(b);
  return b;
}

// A directory is refused first because on Linux opening one for reading can succeed, and the
// failure would show only at the read.
BalayageLu lire_balayage(const std::filesystem::path& fichier) {
  std::error_code ec;
  if (std::filesystem::is_directory(fichier, ec))
    throw ErreurBalayage(fichier.string() + ": a directory, not a sweep file");
  std::ifstream f(fichier, std::ios::binary);
  if (!f) throw ErreurBalayage(fichier.string() + ": cannot open the sweep file");
  const auto taille = std::filesystem::file_size(fichier, ec);
  if (!ec && taille > max_octets_fichier)
    throw ErreurBalayage(fichier.string() + ": more than " + std::to_string(max_octets_fichier) +
                         " bytes: not a sweep file");
  // One byte more than the limit, so that a longer file shows itself in the count read even when
  // file_size failed or the file grew after it was asked.
  std::string texte(max_octets_fichier + 1, '\0');
  f.read(texte.data(), static_cast<std::streamsize>(texte.size()));
  texte.resize(static_cast<std::size_t>(f.gcount()));
  if (texte.size() > max_octets_fichier)
    throw ErreurBalayage(fichier.string() + ": more than " + std::to_string(max_octets_fichier) +
                         " bytes: not a sweep file");
  return lire_balayage_texte(texte, std::filesystem::absolute(fichier));
}

}  // namespace Balayage
