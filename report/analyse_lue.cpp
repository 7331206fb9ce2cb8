// Reading longemur-analyse's records back for the batch's page.
#include "report/analyse_lue.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "commun/lecture_lot.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "world/eval.hpp"

namespace Rapport {

namespace {

using Json = nlohmann::json;

// A record that is not what it should be: where and what.
class Lecteur {
 public:
  // Keeps its own copy of nom but only a reference to j, so the log must outlive the reader;
  // lit_analyse_texte uses it as a temporary within one call.
  Lecteur(const std::string& nom, const Experience::JournalLu& j) : nom_(nom), j_(j) {}

  // ligne_ is the line lit is on, counted from 1, so a message reads "name:3: ..."; it is still 0
  // when the text is empty. As this never returns, parmi can end on a call to it with no value to
  // give back.
  [[noreturn]] void refuse(const std::string& quoi) const {
    throw Commun::ErreurLot(Plateforme::formate("%s:%zu: ", nom_.c_str(), ligne_) + quoi);
  }

  // The deepest nesting of containers in t, strings skipped.
  static int profondeur(std::string_view t) {
    // d is the depth at the current character and m the greatest reached: {"a":[1,{"b":2}]} gives
    // 3. Nothing is checked here: text whose brackets do not match goes on to Json::parse, which
    // refuses it.
    int d = 0, m = 0;
    bool chaine = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const char c = t[i];
      if (chaine) {
        // The character after a backslash is skipped, so an escaped quote does not end the string
        // and the brackets after it are still taken as text.
        if (c == '\\')
          ++i;
        else if (c == '"')
          chaine = false;
      } else if (c == '"') {
        chaine = true;
      } else if (c == '{' || c == '[') {
        m = std::max(m, ++d);
      } else if (c == '}' || c == ']') {
        --d;
      }
    }
    return m;
  }

  // The reference points into o, so it holds only as long as the record it came from. A field that
  // is present but null is found; it is for the caller to accept or refuse it.
  const Json& champ(const Json& o, const char* nom) const {
    const auto it = o.find(nom);
    if (it == o.end()) refuse(std::string("the record has no \"") + nom + "\"");
    return *it;
  }
  // Both bounds are included, and passing the same value twice demands exactly that value. A
  // number written with a fraction, such as 3.0, is refused, as it is not parsed as an integer.
  long long entier(const Json& o, const char* nom, long long bas, long long haut) const {
    const Json& v = champ(o, nom);
    if (!v.is_number_integer() || v.get<long long>() < bas || v.get<long long>() > haut)
      refuse(Plateforme::formate("\"%s\" is %s, not an integer from %lld to %lld", nom,
                                 v.dump().substr(0, 40).c_str(), bas, haut));
    return v.get<long long>();
  }
  // A number, NaN for null.
  double reel(const Json& o, const char* nom) const {
    const Json& v = champ(o, nom);
    // JSON cannot write NaN, so null stands for it. A missing field is not the same thing: champ
    // has already refused it.
    if (v.is_null()) return std::numeric_limits<double>::quiet_NaN();
    if (!v.is_number() || !std::isfinite(v.get<double>()))
      refuse(std::string("\"") + nom + "\" is not a number");
    return v.get<double>();
  }
  std::string texte(const Json& o, const char* nom) const {
    const Json& v = champ(o, nom);
    if (!v.is_string()) refuse(std::string("\"") + nom + "\" is not a string");
    return v.get<std::string>();
  }
  // Returns the text only when it equals one of l, case included. The refusal quotes at most 40
  // bytes of it, passed through nom_affichable because they come from the file.
  std::string parmi(const Json& o, const char* nom, std::initializer_list<const char*> l) const {
    const std::string v = texte(o, nom);
    for (const char* x : l)
      if (v == x) return v;
    refuse(std::string("\"") + nom + "\" is \"" + Plateforme::nom_affichable(v.substr(0, 40)) +
           "\", not one of the known values");
  }
  const Json& tableau(const Json& o, const char* nom) const {
    const Json& v = champ(o, nom);
    if (!v.is_array()) refuse(std::string("\"") + nom + "\" is not an array");
    return v;
  }

  // Meant to be called once per reader, with a fresh a: the line count, series_ and fin_ carry on
  // from one line to the next and are not reset.
  void lit(std::string_view texte_entier, AnalyseLue& a);

 private:
  void ouverture(const Json& r, AnalyseLue& a);
  void generation(const Json& r, AnalyseLue& a);
  void course(const Json& r);
  void descente(const Json& r, AnalyseLue& a);
  void classe(const Json& r, AnalyseLue& a);
  // The result can index j_.courses and series_ directly. For a log without runs the range is 0 to
  // -1, which refuses any number.
  int numero_course(const Json& r) const {
    return static_cast<int>(entier(r, "run", 0, static_cast<long long>(j_.courses.size()) - 1));
  }

  std::string nom_;
  const Experience::JournalLu& j_;
  std::size_t ligne_ = 0;
  // Sized by ouverture, so generation may index it only after the "analysis" record; lit keeps
  // that order.
  std::vector<int> series_;  // per run, its series' index in a, or -1
  // Set by the "summary" record: after it any record is refused, and a text that ends without it
  // is refused as cut short.
  bool fin_ = false;
};

// Ties the file to the batch and sets what later records are checked against: a.optimum bounds
// each "best", a.lectures gives the length of each behaviour, and series_ gets one entry a run.
void Lecteur::ouverture(const Json& r, AnalyseLue& a) {
  const auto& p = j_.entete.configuration->p;
  if (entier(r, "format", 1, 1) != 1) refuse("an unknown format");
  if (entier(r, "nb_essais", p.nb_essais, p.nb_essais) != p.nb_essais ||
      entier(r, "nb_adj", p.nb_adj, p.nb_adj) != p.nb_adj)
    refuse("the analysis of another configuration");
  // Widened before the multiplication so that the product is made in long long: 4 and 157 give
  // 628.
  a.optimum = static_cast<long long>(p.nb_essais) * p.nb_adj;
  // Called for its check alone: the range holds one value, so any other optimum is refused.
  entier(r, "optimum", a.optimum, a.optimum);
  const Json& l = tableau(r, "readings");
  // The readings are worked out again from the log's grid and the file must list the same ones in
  // the same order, since letter i of a behaviour belongs to reading i.
  const std::vector<std::uint8_t> motifs = Eval::fait_terrain(p.grille).motifs;
  if (l.size() != motifs.size()) refuse("\"readings\" are not those of the batch's grid");
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (!l[i].is_number_integer() || l[i].get<long long>() != motifs[i])
      refuse("\"readings\" are not those of the batch's grid");
    a.lectures.push_back(motifs[i]);
  }
  series_.assign(j_.courses.size(), -1);
}

// Adds one generation to its run's series, opening the series at the run's first record. Runs may
// come in any order, but each one's generations must be together and count up from 0.
void Lecteur::generation(const Json& r, AnalyseLue& a) {
  const int k = numero_course(r);
  if (series_[static_cast<std::size_t>(k)] < 0) {
    series_[static_cast<std::size_t>(k)] = static_cast<int>(a.series.size());
    a.series.push_back({});
    a.series.back().course = k;
  }
  // Taken after the push_back above, which may move the series in memory and would leave an
  // earlier reference dangling.
  SerieAnalyse& s = a.series[static_cast<std::size_t>(series_[static_cast<std::size_t>(k)])];
  // Only the last series may grow. With records of runs 0, 0, 1, 0 the fourth is refused, because
  // run 1's series is now the last.
  if (&s != &a.series.back())
    refuse(Plateforme::formate("run %d's generations are not together", k));
  const auto max_gen = j_.entete.configuration->p.max_gen;
  const long long g = entier(r, "generation", 0, max_gen);
  // The number must equal the count already stored, which rules out gaps and repeats and makes the
  // index in each vector the generation. With the range above, a series holds at most max_gen + 1
  // values.
  if (g != static_cast<long long>(s.meilleur.size()))
    refuse(Plateforme::formate("run %d: generation %lld where %zu was expected", k, g,
                               s.meilleur.size()));
  const auto pgms = static_cast<long long>(j_.entete.configuration->p.nb_pgms);
  // Each vector of the series gets one value per record, so they stay of equal length. A refusal
  // halfway leaves them uneven, but the exception drops the whole result.
  s.meilleur.push_back(static_cast<double>(entier(r, "best", 0, a.optimum)));
  s.exact_meilleur.push_back(reel(r, "exact_best"));
  s.arbres.push_back(static_cast<double>(entier(r, "trees", 0, pgms)));
  s.fonctions.push_back(static_cast<double>(entier(r, "functions", 0, pgms)));
  s.comportements.push_back(static_cast<double>(entier(r, "behaviours", 0, pgms)));
  s.cartes.push_back(static_cast<double>(entier(r, "score_maps", 0, pgms)));
  s.taille.push_back(reel(r, "size"));
  s.efficaces.push_back(reel(r, "effective"));
  s.inefficaces.push_back(reel(r, "ineffective"));
  s.non_atteints_grille.push_back(reel(r, "unreached_on_grid"));
}

// Stores nothing: it only checks that the run's seed is the log's.
void Lecteur::course(const Json& r) {
  const int k = numero_course(r);
  const Json& g = champ(r, "seed");
  // Compared as unsigned 64-bit: a seed may pass what a long long holds, which entier could not
  // accept.
  if (!g.is_number_unsigned() ||
      g.get<std::uint64_t>() != j_.courses[static_cast<std::size_t>(k)].graine)
    refuse(Plateforme::formate("run %d's seed is not the log's: the analysis of another batch", k));
}

// The descent is built in d and moved into a only once each step has passed.
void Lecteur::descente(const Json& r, AnalyseLue& a) {
  const auto& p = j_.entete.configuration->p;
  DescenteLue d;
  d.course = numero_course(r);
  d.position = static_cast<int>(entier(r, "position", 0, p.nb_pgms - 1));
  const Json& etapes = tableau(r, "steps");
  // Step i is generation i, so there are at most max_gen + 1 of them; the count is checked before
  // any step is copied.
  if (etapes.empty() || etapes.size() > static_cast<std::size_t>(p.max_gen) + 1)
    refuse(Plateforme::formate("a descent of %zu steps: from 1 to %d expected", etapes.size(),
                               p.max_gen + 1));
  for (const Json& e : etapes) {
    if (!e.is_object()) refuse("a step is not an object");
    EtapeLue x;
    x.generation = static_cast<int>(entier(e, "generation", 0, p.max_gen));
    x.position = static_cast<int>(entier(e, "position", 0, p.nb_pgms - 1));
    x.operateur = parmi(e, "operator", {"initial", "copy", "mutation", "crossover"});
    x.taille = static_cast<int>(entier(e, "size", 1, std::numeric_limits<int>::max()));
    x.exact = reel(e, "exact");
    x.effet = parmi(e, "effect", {"none", "neutral", "silent", "better", "worse"});
    x.programme = texte(e, "program");
    if (x.generation != static_cast<int>(d.etapes.size()))
      refuse(Plateforme::formate("a descent's step of generation %d where %zu was expected",
                                 x.generation, d.etapes.size()));
    d.etapes.push_back(std::move(x));
  }
  a.descentes.push_back(std::move(d));
}

void Lecteur::classe(const Json& r, AnalyseLue& a) {
  ClasseLue c;
  c.numero = static_cast<int>(entier(r, "class", 1, std::numeric_limits<int>::max()));
  // Classes must come numbered 1, 2, 3 and so on, so class n is at index n - 1 of a.classes.
  if (c.numero != static_cast<int>(a.classes.size()) + 1)
    refuse(Plateforme::formate("class %d where %zu was expected", c.numero, a.classes.size() + 1));
  c.comportement = texte(r, "behaviour");
  if (c.comportement.size() != a.lectures.size() ||
      c.comportement.find_first_not_of(".NOES") != std::string::npos)
    refuse("\"behaviour\" is not one of N, O, E, S or . for each of the grid's readings");
  for (const Json& k : tableau(r, "runs")) {
    // The range is checked as long long before the value is narrowed to int, so a huge number
    // cannot turn into a valid run.
    if (!k.is_number_integer() || k.get<long long>() < 0 ||
        k.get<long long>() >= static_cast<long long>(j_.courses.size()))
      refuse("\"runs\" holds what is not a run of the batch");
    c.courses.push_back(k.get<int>());
  }
  c.fonctions = static_cast<int>(entier(r, "functions", 1, std::numeric_limits<int>::max()));
  const Json& m = tableau(r, "members");
  if (m.empty()) refuse("a class without members");
  c.membres = static_cast<int>(m.size());
  // "smallest" is an index into "members", not a size. The test for an empty array comes first, so
  // the range holds at least 0; of the members only their count and this one's program are kept.
  const long long i = entier(r, "smallest", 0, static_cast<long long>(m.size()) - 1);
  if (!m[static_cast<std::size_t>(i)].is_object()) refuse("a member is not an object");
  c.plus_petit = texte(m[static_cast<std::size_t>(i)], "program");
  c.canonique = texte(r, "canonical");
  a.classes.push_back(std::move(c));
}

void Lecteur::lit(std::string_view t, AnalyseLue& a) {
  std::size_t debut = 0;
  while (debut < t.size()) {
    // Counted before any check, so that a refusal names the line being read.
    ++ligne_;
    const std::size_t fin = t.find('\n', debut);
    if (fin == std::string_view::npos) refuse("the last line is cut short (no line feed)");
    const std::string_view l = t.substr(debut, fin - debut);
    debut = fin + 1;
    // Measured on the raw text before parsing, so the parser is not given a deeply nested record.
    // A descent, an object holding an array of objects, has depth 3 and passes.
    if (profondeur(l) > max_profondeur_analyse)
      refuse(Plateforme::formate("a record nested deeper than %d levels", max_profondeur_analyse));
    Json r;
    try {
      r = Json::parse(l);
    } catch (const Json::exception&) {
      refuse("not a JSON record");
    }
    if (!r.is_object() || !r.contains("record") || !r["record"].is_string())
      refuse("not an analysis record (no \"record\")");
    const std::string quoi = r["record"].get<std::string>();
    if (fin_) refuse("a record after the summary");
    if (ligne_ == 1 && quoi != "analysis")
      refuse("not the output of longemur-analyse --jsonl (its first record is \"analysis\")");
    if (quoi == "analysis") {
      if (ligne_ != 1) refuse("a second \"analysis\" record");
      ouverture(r, a);
    } else if (quoi == "generation") {
      generation(r, a);
    } else if (quoi == "run") {
      course(r);
    } else if (quoi == "descent") {
      descente(r, a);
    } else if (quoi == "class") {
      classe(r, a);
    } else if (quoi == "summary") {
      fin_ = true;
    } else {
      refuse("an unknown record \"" + Plateforme::nom_affichable(quoi.substr(0, 40)) + "\"");
    }
  }
  if (ligne_ == 0) refuse("empty: not the output of longemur-analyse --jsonl");
  if (!fin_) refuse("no summary record: the analysis is cut short");
}

}  // namespace

AnalyseLue lit_analyse_texte(std::string_view texte, const std::string& nom,
                             const Experience::JournalLu& j) {
  // Checked before the reader is made, because its methods dereference the configuration without
  // testing it.
  if (!j.entete.configuration) throw Commun::ErreurLot(nom + ": the log records no configuration");
  AnalyseLue a;
  a.nom = nom;
  Lecteur(nom, j).lit(texte, a);
  return a;
}

AnalyseLue lit_analyse(const std::filesystem::path& chemin, const Experience::JournalLu& j) {
  const std::string nom = Plateforme::nom_affichable(chemin.string());
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one; the regular-file test below then refuses both.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw Commun::ErreurLot(nom + ": cannot open the analysis: " + std::strerror(errno));
  struct ::stat s {};
  // Asked of the open descriptor, not of the path, so the file tested is the file read even if the
  // path changes meanwhile.
  if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
    ::close(fd);
    throw Commun::ErreurLot(nom + ": not a regular file, not read as an analysis");
  }
  if (static_cast<std::uint64_t>(s.st_size) > max_octets_analyse) {
    ::close(fd);
    throw Commun::ErreurLot(
        Plateforme::formate("%s: %lld bytes: an analysis read back is at most %zu", nom.c_str(),
                            static_cast<long long>(s.st_size), max_octets_analyse));
  }
  // Read to its end, no further than the bound, whatever the size said.
  std::string t;
  char tampon[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, tampon, sizeof tampon);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno before the message is made.
      const int e = errno;
      ::close(fd);
      throw Commun::ErreurLot(nom + ": read error: " + std::strerror(e));
    }
    if (n == 0) break;
    t.append(tampon, static_cast<std::size_t>(n));
    // The file may have grown since fstat. The test follows each append, so t passes the bound by
    // at most one 64 KiB buffer before it is refused.
    if (t.size() > max_octets_analyse) {
      ::close(fd);
      throw Commun::ErreurLot(Plateforme::formate("%s: an analysis read back is at most %zu bytes",
                                                  nom.c_str(), max_octets_analyse));
    }
  }
  ::close(fd);
  return lit_analyse_texte(t, nom, j);
}

}  // namespace Rapport
