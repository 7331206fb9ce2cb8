/*
 * Turns the text of a batch log, one JSON record per line, into a journal_lu, and words the first
 * difference between two configurations. The reader cuts the text into lines once, then walks them
 * strictly in order: the opening record, which sets how many runs to expect, then each run's
 * records, then the summary. A shared line index moves on only after a record has been accepted,
 * so a message built from it names the line at issue. Each mismatch ends in one throwing function,
 * hence a caller gets a complete log or an exception. One table of parameters serves both the
 * reading and the comparison.
 */
#include "report/lecture_journal.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Main {

namespace {

using json = nlohmann::json;

// The layout of the records this reader knows.
constexpr int format_lu = 1;

// The eleven parameters: their key in the log, their label in the file, their field.
struct champ {
  // The table's order is also the order of comparison, so it decides which difference is reported
  // first.
  const char* cle;
  const char* libelle;
  // A pointer to member lets one loop fill or compare the fields: c.p.*f.membre is c.p.nb_pgms for
  // the first entry.
  int parametres::*membre;
};
constexpr std::array<champ, 11> champs = {{
    {"nb_pgms", "nb de pgms", &parametres::nb_pgms},
    {"nb_essais", "nb d essais", &parametres::nb_essais},
    {"nb_immort", "nb d immortels", &parametres::nb_immort},
    {"nb_part", "nb de participants", &parametres::nb_part},
    {"haut_init_max", "hauteur init max", &parametres::haut_init_max},
    {"haut_max", "hauteur max", &parametres::haut_max},
    {"type_pgm_init", "type pgm init", &parametres::type_pgm_init},
    {"max_gen", "nb generations max", &parametres::max_gen},
    {"largeur", "largeur(x)", &parametres::largeur},
    {"hauteur", "hauteur(y)", &parametres::hauteur},
    {"nb_adj", "nb cases adj", &parametres::nb_adj},
}};

// A value as a message quotes it: scalars as written, at most 40 bytes of
// them; arrays and objects only named, whatever their depth.
std::string montre(const json& v) {
  if (v.is_array()) return "an array";
  if (v.is_object()) return "an object";
  // Escaping to ASCII means the cut below can't split a UTF-8 character, and the replace handler
  // substitutes invalid bytes where dump would otherwise throw. The opening quote counts among the
  // 40 bytes: a plain text of 60 letters shows the quote, 39 letters and "...".
  std::string t = v.dump(-1, ' ', true, json::error_handler_t::replace);
  if (t.size() > 40) t = t.substr(0, 40) + "...";
  return t;
}

// The "results" of a summary as a message quotes them: a flat list of
// numbers in full, anything else named.
std::string resultats_lus(const json& v) {
  // Past 1000 entries the list is named "an array", which keeps the message short; an empty list
  // passes the loop and prints as [].
  if (!v.is_array() || v.size() > 1000) return montre(v);
  for (const json& x : v)
    if (!x.is_number()) return montre(v);
  return v.dump();
}

class Lecteur {
 public:
  // Empty lines are kept, so index + 1 stays the line number in the log. "a\nb\n" gives two lines,
  // since a final newline opens no further one, while "a\n\nb" gives three. Both arguments must
  // outlive the reader, which holds views into texte and a reference to nom.
  Lecteur(std::string_view texte, const std::string& nom) : nom_(nom) {
    std::size_t debut = 0;
    while (debut < texte.size()) {
      std::size_t fin = texte.find('\n', debut);
      if (fin == std::string_view::npos) fin = texte.size();
      std::string_view ligne = texte.substr(debut, fin - debut);
      // Lines ended by CR LF then read the same as lines ended by LF, also in the excerpts that
      // messages quote.
      if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
      lignes_.push_back(ligne);
      debut = fin + 1;
    }
  }

  // To be called once per reader: the result is moved out at the end, and the line index isn't
  // reset.
  journal_lu lit() {
    lit_ouverture();
    for (int k = 0; k < nb_runs_; ++k) lit_run(k);
    lit_resume();
    // A blank extra line is refused too, as with a text ending in two newlines.
    if (pos_ < lignes_.size()) erreur("the end of the log after the summary record");
    j_.lot.nb_lignes = lignes_.size();
    return std::move(j_);
  }

 private:
  // Builds the message from the current line index, then throws. Callers rely on [[noreturn]]:
  // what follows a failed check may assume that the check held.
  [[noreturn]] void erreur(const std::string& attendu,
                           const std::optional<std::string>& trouve = std::nullopt) const {
    std::string m;
    // With no line left there is nothing to quote, so trouve is ignored here.
    if (pos_ >= lignes_.size()) {
      m = nom_ + ": cut short: the log ends after line " + std::to_string(lignes_.size()) +
          " where " + attendu + " was expected (the batch was stopped, or is still running)";
    } else {
      // The argument of value_or is evaluated even when trouve is set, so extrait needs a valid
      // pos_, which this branch guarantees.
      m = nom_ + ":" + std::to_string(pos_ + 1) + ": expected " + attendu + ", found " +
          trouve.value_or(extrait());
    }
    // A run enters this list once its run record has been accepted, so a run broken off midway
    // isn't counted.
    const std::size_t k = j_.lot.essais.size();
    m += "; read before stopping: " +
         (pos_ == 0 ? std::string("nothing")
                    : Plateforme::formate("%zu complete run%s", k, k == 1 ? "" : "s"));
    throw ErreurLot(m);
  }

  // The limit of 70 applies to bytes of the line before escaping; an escaped byte takes four
  // characters, a tab showing as \x09, so the quoted text can be longer. Escaping byte by byte
  // also copes with a UTF-8 character cut at the limit.
  std::string extrait() const {
    const std::string_view l = lignes_[pos_];
    std::string s;
    for (const char c : l.substr(0, 70))
      s += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
               ? Plateforme::formate("\\x%02x", static_cast<unsigned char>(c))
               : std::string(1, c);
    return "\"" + s + (l.size() > 70 ? "...\"" : "\"");
  }

  // The record of the current line, whose kind must be one of those named.
  json record(const std::string& attendu) {
    if (pos_ >= lignes_.size()) erreur(attendu);
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, reported
    // below like a line that isn't an object.
    json r = json::parse(lignes_[pos_], nullptr, false);
    if (r.is_discarded() || !r.is_object()) erreur(attendu + " (a JSON object on one line)");
    if (!r.contains("record") || !r["record"].is_string())
      erreur(attendu, std::string("an object without a \"record\" field"));
    // Caught here, before callers look at the kind, so that the batch's own message is shown
    // wherever the error record stands.
    if (r["record"] == "error")
      erreur(attendu, "the error record of a batch that ended on a fatal error: \"" +
                          (r.contains("message") && r["message"].is_string()
                               ? r["message"].get<std::string>()
                               : std::string()) +
                          "\"");
    // The kind is left for the caller to check through est, since lit_run accepts two of them.
    return r;
  }

  // Needs a record that has passed through record(): on a const object, operator[] requires the
  // key to exist.
  bool est(const json& r, const char* sorte) const { return r["record"] == sorte; }

  // A field that must hold an integer of type T (int, long long, uint64).
  template <class T>
  T entier(const json& r, const char* cle) const {
    // The presence test must come first for the same reason. 3 passes but 3.0 doesn't, because the
    // JSON library stores it as floating point.
    if (!r.contains(cle) || !r[cle].is_number_integer())
      erreur(Plateforme::formate("an integer \"%s\" field in this record", cle),
             r.contains(cle) ? montre(r[cle]) : std::string("none"));
    // Seeds take their own path because the upper half of the 64-bit range doesn't fit in a long
    // long; a negative number is refused.
    if constexpr (std::is_same_v<T, std::uint64_t>) {
      if (!r[cle].is_number_unsigned())
        erreur(Plateforme::formate("an unsigned \"%s\" field", cle), montre(r[cle]));
      return r[cle].get<std::uint64_t>();
    } else {
      const long long v = r[cle].get<long long>();
      // The comparison is made on the wide value before the cast, so 3000000000 in an int field is
      // refused instead of narrowed.
      if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        erreur(Plateforme::formate("a \"%s\" field within bounds", cle), montre(r[cle]));
      return static_cast<T>(v);
    }
  }
  double reel(const json& r, const char* cle) const {
    // Integers are accepted as well: a mean written as 3 reads as 3.0.
    if (!r.contains(cle) || !r[cle].is_number())
      erreur(Plateforme::formate("a number \"%s\" field in this record", cle),
             r.contains(cle) ? montre(r[cle]) : std::string("none"));
    return r[cle].get<double>();
  }
  bool booleen(const json& r, const char* cle) const {
    if (!r.contains(cle) || !r[cle].is_boolean())
      erreur(Plateforme::formate("a true or false \"%s\" field in this record", cle),
             r.contains(cle) ? montre(r[cle]) : std::string("none"));
    return r[cle].get<bool>();
  }
  std::string texte(const json& r, const char* cle) const {
    if (!r.contains(cle) || !r[cle].is_string())
      erreur(Plateforme::formate("a text \"%s\" field in this record", cle),
             r.contains(cle) ? montre(r[cle]) : std::string("none"));
    return r[cle].get<std::string>();
  }
  // An optional field that, when there, holds a list of texts.
  std::vector<std::string> textes(const json& r, const char* cle) const {
    std::vector<std::string> v;
    // An absent field and a null one both give an empty list, so the caller can't tell "not
    // recorded" from "none".
    if (!r.contains(cle) || r[cle].is_null()) return v;
    const auto liste = [&] {
      erreur(Plateforme::formate("a \"%s\" field that is a list of texts", cle), montre(r[cle]));
    };
    if (!r[cle].is_array()) liste();
    for (const json& t : r[cle]) {
      if (!t.is_string()) liste();
      v.push_back(t.get<std::string>());
    }
    return v;
  }

  void lit_ouverture() {
    const json r = record("the opening record {\"record\": \"batch\", ...}");
    if (!est(r, "batch"))
      erreur("the opening record {\"record\": \"batch\", ...}",
             "a \"" + r["record"].get<std::string>() + "\" record");
    // Checked ahead of the other fields, so that a log of another layout is reported as such and
    // not as lacking some field.
    if (entier<int>(r, "format") != format_lu)
      erreur(Plateforme::formate("a log of format %d", format_lu),
             "format " + montre(r["format"]) + " (written by another version of longemur)");
    // Zero is accepted: the summary record must then come right after this one.
    nb_runs_ = entier<int>(r, "runs");
    if (nb_runs_ < 0) erreur("a number of runs of at least 0", montre(r["runs"]));
    j_.chemin_configuration = texte(r, "configuration");
    j_.commande = textes(r, "command");
    j_.surcharges = textes(r, "overrides");
    if (r.contains("first_seed") && !r["first_seed"].is_null())
      j_.graine = entier<std::uint64_t>(r, "first_seed");
    // Without a parameters object the configuration stays empty and the breeding and grid aren't
    // looked at. With one, the eleven keys, the breeding and the grid become compulsory.
    if (r.contains("parameters") && r["parameters"].is_object()) {
      configuration_lot c;
      const json& p = r["parameters"];
      for (const champ& f : champs) c.p.*f.membre = entier<int>(p, f.cle);
      c.schema = texte(r, "breeding");
      c.p.grille = grille(r);
      j_.configuration = std::move(c);
    }
    ++pos_;
  }

  // The grid of the opening record, [x][y] as the reader gives it.
  Eval::grille grille(const json& r) const {
    const char* attendu = "a \"grid\" whose \"rows\" are the grid's rows of '0' and '1'";
    if (!r.contains("grid") || !r["grid"].is_object() || !r["grid"].contains("rows") ||
        !r["grid"]["rows"].is_array())
      erreur(attendu, std::string("none"));
    const json& rangees = r["grid"]["rows"];
    const std::size_t hauteur = rangees.size();
    // The first row sets the width for the others. No rows gives an empty grid; a first row that
    // isn't text gives width 0 and is refused by the loop at y = 0.
    const std::size_t largeur =
        hauteur > 0 && rangees[0].is_string() ? rangees[0].get_ref<const std::string&>().size() : 0;
    Eval::grille g(largeur, std::vector<int>(hauteur, 1));
    for (std::size_t y = 0; y < hauteur; ++y) {
      if (!rangees[y].is_string() || rangees[y].get_ref<const std::string&>().size() != largeur)
        erreur(attendu, Plateforme::formate("row %zu of another width", y));
      const std::string& s = rangees[y].get_ref<const std::string&>();
      for (std::size_t x = 0; x < largeur; ++x) {
        if (s[x] != '0' && s[x] != '1') erreur(attendu, Plateforme::formate("'%c'", s[x]));
        // The text goes by rows but the grid is indexed by column first: rows "01" and "00" set
        // g[1][0] to 1 and the other three cells to 0.
        g[x][y] = s[x] - '0';
      }
    }
    return g;
  }

  // Reads records up to and including the run record. Generations must be numbered 0, 1, 2 and so
  // on without a gap, since the number expected is the count already read.
  void lit_run(int k) {
    essai_lu e;
    e.numero = k;
    e.ligne_entete = pos_ + 1;
    std::optional<std::uint64_t> graine;
    for (;;) {
      const int g = static_cast<int>(e.generations.size());
      const std::string attendu =
          Plateforme::formate("the generation record %d of run %d or its run record", g, k);
      const json r = record(attendu);
      if (!est(r, "generation") && !est(r, "run"))
        erreur(attendu, "a \"" + r["record"].get<std::string>() + "\" record");
      if (entier<int>(r, "run") != k) erreur(attendu, "a record of run " + montre(r["run"]));
      const std::uint64_t s = entier<std::uint64_t>(r, "seed");
      // The first record of the run fixes the seed, and the later ones must repeat it.
      if (graine && s != *graine)
        erreur(Plateforme::formate("the seed %llu of run %d",
                                   static_cast<unsigned long long>(*graine), k),
               montre(r["seed"]));
      graine = s;
      if (est(r, "run")) {
        lit_fin(r, e);
        break;
      }
      // Tested after the run branch, so once a generation was optimal the run record is the one
      // kind still accepted.
      if (e.succes)
        erreur(Plateforme::formate("the run record of run %d after its optimal generation", k));
      if (entier<int>(r, "generation") != g)
        erreur(Plateforme::formate("the record of generation %d", g),
               "generation " + montre(r["generation"]));
      e.generations.push_back({g, entier<int>(r, "best"), reel(r, "mean"),
                               entier<int>(r, "tallest"), reel(r, "mean_height")});
      if (booleen(r, "optimal")) e.succes = g;
      ++pos_;
    }
    // The loop can't be left before a record has set graine. Seed and run are added together,
    // keeping the two lists parallel.
    j_.graines.push_back(*graine);
    j_.lot.essais.push_back(std::move(e));
  }

  // The run record of run e, which must agree with its generations.
  void lit_fin(const json& r, essai_lu& e) {
    const bool succes = booleen(r, "success");
    if (succes != e.succes.has_value())
      erreur(e.succes ? "a run record with \"success\": true after an optimal generation"
                      : "a run record with \"success\": false (no generation was optimal)",
             montre(r["success"]));
    // Read for a successful run alone; a failed one isn't asked for this field.
    if (e.succes && entier<int>(r, "generation") != *e.succes)
      erreur(Plateforme::formate("the generation %d of the optimal programs", *e.succes),
             montre(r["generation"]));
    // A count, not an index: a run whose optimal generation is number 4 must say 5.
    if (entier<long long>(r, "generations") != static_cast<long long>(e.generations.size()))
      erreur(Plateforme::formate("\"generations\": %zu, the generation records read",
                                 e.generations.size()),
             montre(r["generations"]));
    // Kept in run order for lit_resume, which compares the whole list.
    resultats_.push_back(entier<int>(r, "result"));
    if (!r.contains("optimal") || !r["optimal"].is_array())
      erreur("an \"optimal\" list in the run record", std::string("none"));
    // A failed run must have the list too, but it may be empty.
    if (e.succes && r["optimal"].empty())
      erreur("the optimal programs of a successful run", std::string("an empty list"));
    for (const json& o : r["optimal"]) {
      if (!o.is_object()) erreur("an optimal program object", montre(o));
      const bool verifie = booleen(o, "verified");
      const bool simple = booleen(o, "simplified_verified");
      ++e.nb_rapports;
      if (!verifie) ++e.nb_rapports_non_optimaux;
      // The order matters: entries of progs alternate between the program found and its simplified
      // form, both with the line of this run record.
      for (const bool simplifie : {false, true}) {
        const std::string t = texte(o, simplifie ? "simplified" : "program");
        prog_du_lot p;
        try {
          p.pgm = Util::lire_prog(t);
        } catch (const Util::ErreurLecture& x) {
          erreur("an optimal program in the compact notation", x.what());
        }
        p.ligne = static_cast<int>(pos_ + 1);
        p.test = e.numero;
        p.simplifie = simplifie;
        p.verdict = simplifie ? (simple ? "Version simplifiee" : "Version simplifiee incorrecte...")
                              : (verifie ? "OK" : "Programme non optimal");
        j_.progs.push_back(std::move(p));
      }
    }
    // The step past the run record is taken here, which is why lit_run leaves its loop without
    // one.
    ++pos_;
  }

  void lit_resume() {
    const std::string attendu = "the summary record {\"record\": \"summary\", ...}";
    const json r = record(attendu);
    if (!est(r, "summary")) erreur(attendu, "a \"" + r["record"].get<std::string>() + "\" record");
    // Compared as whole lists, so length and order count: runs that gave 3 then 5 need [3,5], and
    // a batch of no runs needs [].
    if (!r.contains("results") || r["results"] != json(resultats_))
      erreur("the results " + json(resultats_).dump() + " of the run records",
             r.contains("results") ? resultats_lus(r["results"]) : std::string("none"));
    ++pos_;
  }

  const std::string& nom_;
  std::vector<std::string_view> lignes_;
  // Zero-based index of the line being read; messages add 1.
  std::size_t pos_ = 0;
  int nb_runs_ = 0;
  std::vector<int> resultats_;
  journal_lu j_;
};

}  // namespace

// Looks at one character and parses nothing, so a malformed log is still sent to the reader, which
// can say where it fails. Empty or blank text gives false.
bool est_journal(std::string_view texte) {
  const std::size_t p = texte.find_first_not_of(" \t\r\n");
  return p != std::string_view::npos && texte[p] == '{';
}

journal_lu lire_journal(std::string_view texte, const std::string& nom) {
  return Lecteur(texte, nom).lit();
}

std::string difference_configurations(const configuration_lot& a, const std::string& nom_a,
                                      const configuration_lot& b, const std::string& nom_b) {
  if (a.schema && b.schema && *a.schema != *b.schema)
    return "the breeding is " + *a.schema + " in " + nom_a + " and " + *b.schema + " in " + nom_b;
  for (const champ& f : champs) {
    if (a.p.*f.membre != b.p.*f.membre)
      return Plateforme::formate("%s is %d in %s and %d in %s", f.libelle, a.p.*f.membre,
                                 nom_a.c_str(), b.p.*f.membre, nom_b.c_str());
  }
  // Returns -1 outside a grid, which differs from both cell values, so grids of unequal size can
  // be compared without a separate size test.
  const auto cellule = [](const Eval::grille& g, std::size_t x, std::size_t y) {
    return x < g.size() && y < g[x].size() ? g[x][y] : -1;
  };
  const std::size_t largeur = std::max(a.p.grille.size(), b.p.grille.size());
  // The loop has no bound on y: it ends at the first row where neither grid has a cell. For equal
  // parameters and grids of 3 and 4 rows that agree on the first three, row 3 gives -1 against a
  // cell and the difference is reported at (0,3). Two empty grids end at y = 0.
  for (std::size_t y = 0;; ++y) {
    bool reste = false;
    for (std::size_t x = 0; x < largeur; ++x) {
      const int ca = cellule(a.p.grille, x, y), cb = cellule(b.p.grille, x, y);
      reste = reste || ca >= 0 || cb >= 0;
      if (ca != cb) {
        const auto nom = [](int c) { return c == 0 ? "free" : c > 0 ? "a wall" : "outside"; };
        return Plateforme::formate("the grids differ at cell (%zu,%zu): %s in %s, %s in %s", x, y,
                                   nom(ca), nom_a.c_str(), nom(cb), nom_b.c_str());
      }
    }
    if (!reste) break;
  }
  return {};
}

}  // namespace Main
