/*
 * Checks the runs a log records in two ways. One writes a run's text again from its records,
 * walking each recorded optimal program anew and refusing a verdict or simplified form that
 * differs. The other makes the run again from its seed, with an observer that compares generations
 * as evolution reports them, then compares the ending, the optimal programs and the text. A byte
 * the records cannot supply is marked in the expected text and matched loosely.
 */
#include "experiment/reprise_controle.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <sstream>
#include <vector>

#include "experiment/limites.hpp"
#include "experiment/rapport_optimal.hpp"
#include "experiment/reprise_commun.hpp"
#include "experiment/texte_lot.hpp"
#include "platform/sortie.hpp"
#include "trees/util.hpp"

namespace Experience {

namespace {

// The optimal programs that run r of j records, each followed by its
// simplified form, in the order of the run record.
std::vector<const Commun::ProgDuLot*> programmes_de(const JournalLu& j, int r) {
  std::vector<const Commun::ProgDuLot*> v;
  for (const Commun::ProgDuLot& p : j.progs)
    if (p.test == r) v.push_back(&p);
  return v;
}

// texte between double quotes, escaped and cut as messages show it.
std::string entre_guillemets(const std::string& texte) {
  std::string s(1, '"');
  s += Plateforme::echappe(texte, 80);
  s += '"';
  return s;
}

std::string oui_non(bool b) {
  return b ? "true" : "false";
}

// "NOM:LIGNE: run R's QUOI records X, DIT Y: CONCLUSION"
[[noreturn]] void refuse(const std::string& nom, std::size_t ligne, int r, const std::string& quoi,
                         const std::string& lu, const std::string& dit, const std::string& donne,
                         const char* conclusion) {
  throw ErreurReprise(Plateforme::formate("%s:%zu: run %d's %s records %s, %s %s: %s", nom.c_str(),
                                          ligne, r, quoi.c_str(), lu.c_str(), dit.c_str(),
                                          donne.c_str(), conclusion));
}

constexpr const char* pas_fait =
    "the log is not what its configuration and first seed make (it is left as it was)";

// Compares what the replay of run r tells with the records, generation by generation.
class Controle : public Suivi {
 public:
  // j and nom are kept by reference and must outlive the observer; r must be a valid index into
  // j.courses.
  Controle(const JournalLu& j, int r, const std::string& nom)
      : j_(j), r_(r), c_(j.courses[static_cast<std::size_t>(r)]), nom_(nom) {
    dit_ = Plateforme::formate("its replay from seed %llu gives",
                               static_cast<unsigned long long>(c_.graine));
  }
  void debut(std::uint64_t) override {}
  void generation(const BilanGeneration& b) override {
    const int g = b.generation;
    // Checked before the records are indexed: with 12 recorded generations, 0 to 11, a replay that
    // reaches 12 is refused here, on the run record's line.
    if (g >= c_.generations)
      refuse(nom_, c_.ligne_fin, r_, "run record", Plateforme::formate("%d generations", g), dit_,
             "one more", pas_fait);
    const std::size_t i = static_cast<std::size_t>(g);
    const Commun::LigneStat& x = j_.lot.courses[static_cast<std::size_t>(r_)].generations[i];
    const DetailsGeneration& d = c_.details[i];
    const auto ecart = [&](const char* champ, const std::string& lu, const std::string& fait) {
      if (lu != fait)
        refuse(nom_, c_.premiere_ligne + i, r_,
               Plateforme::formate("generation %d \"%s\"", g, champ), lu, dit_, fait, pas_fait);
    };
    // Seventeen significant digits tell any two different finite doubles apart, so no rounding
    // hides a drift.
    const auto reel = [](double v) { return Plateforme::formate("%.17g", v); };
    ecart("best", std::to_string(x.score_max), std::to_string(b.scores.max));
    ecart("mean", reel(x.score_moy), reel(b.scores.moy));
    ecart("tallest", std::to_string(x.haut_max), std::to_string(b.hauts.max));
    ecart("mean_height", reel(x.haut_moy), reel(b.hauts.moy));
    ecart("nodes", std::to_string(d.noeuds), std::to_string(b.noeuds));
    ecart("reduction", oui_non(d.reduction), oui_non(b.reduction));
    ecart("mutation_rate", d.taux_mutation ? std::to_string(*d.taux_mutation) : "null",
          b.taux ? std::to_string(*b.taux) : "null");
    // An empty succes equals no generation, so a run recorded without success expects false
    // throughout.
    ecart("optimal", oui_non(c_.succes == g), oui_non(b.optimal));
    // A count, not an index; rejoue_course uses it to catch a replay that stops early.
    faites_ = g + 1;
  }
  void optimal(const Typage::prog& pgm, const VerdictOptimal&) override {
    // Kept as compact text, the form compare_optimaux gives the recorded programs.
    optimaux_.push_back(Util::compact(pgm));
  }

  int faites() const { return faites_; }
  const std::vector<std::string>& optimaux() const { return optimaux_; }
  const std::string& dit() const { return dit_; }

 private:
  const JournalLu& j_;
  const int r_;
  const CourseJournal& c_;
  const std::string& nom_;
  std::string dit_;
  int faites_ = 0;
  std::vector<std::string> optimaux_;
};

}  // namespace

std::string texte_course(const parametres& p, const JournalLu& j, int r, const std::string& nom) {
  const CourseJournal& c = j.courses[static_cast<std::size_t>(r)];
  const Commun::CourseLue& lue = j.lot.courses[static_cast<std::size_t>(r)];
  std::ostringstream out;
  Plateforme::imprime(out, entete_course_test53, r);
  for (int g = 0; g < c.generations; ++g) {
    const Commun::LigneStat& x = lue.generations[static_cast<std::size_t>(g)];
    Plateforme::imprime(out, format_ligne_generation, g, x.score_max, x.score_moy, x.haut_max,
                        x.haut_moy);
    // Outside the success generation only a reduction can add a line. At the success generation
    // the programs' report follows and the reduction flag is not looked at.
    if (c.succes != g) {
      if (c.details[static_cast<std::size_t>(g)].reduction) out << ligne_reduction;
      continue;
    }
    out << ligne_optimaux;
    const std::array<int, 1> optimum = {p.nb_essais * p.nb_adj};
    const std::vector<const Commun::ProgDuLot*> progs = programmes_de(j, r);
    // Entries go in pairs: 0 and 1 are program 0 and its simplified form, 2 and 3 are program 1,
    // hence i / 2 in messages.
    for (std::size_t i = 0; i + 1 < progs.size(); i += 2) {
      const Commun::ProgDuLot& pgm = *progs[i];
      const Commun::ProgDuLot& simple = *progs[i + 1];
      // Walked again from every start, as the run walked it when it found it.
      const std::optional<VerdictOptimal> v = aff_optimal(p, optimum, 0, pgm.pgm, out);
      const auto ligne = static_cast<std::size_t>(pgm.ligne);
      const std::string quoi = Plateforme::formate("optimal program %zu", i / 2);
      // aff_optimal has been given out for its report; its verdict must also agree with the
      // recorded word, where only "OK" counts as complete.
      if (v->complet != (pgm.verdict == "OK"))
        refuse(nom, ligne, r, quoi + " \"verified\"", oui_non(pgm.verdict == "OK"),
               "walked again from every start it is", oui_non(v->complet),
               "the log's programs are not what the run found (it is left as it was)");
      if (Util::compact(v->simplifie) != Util::compact(simple.pgm))
        refuse(nom, ligne, r, quoi + " \"simplified\"", entre_guillemets(Util::compact(simple.pgm)),
               "its program simplifies to", entre_guillemets(Util::compact(v->simplifie)),
               "the log's programs are not what the run found (it is left as it was)");
      if (v->simplifie_complet != (simple.verdict == "Version simplifiee"))
        refuse(nom, ligne, r, quoi + " \"simplified_verified\"",
               oui_non(simple.verdict == "Version simplifiee"),
               "walked again from every start it is", oui_non(v->simplifie_complet),
               "the log's programs are not what the run found (it is left as it was)");
    }
  }
  // A bound ends the run, so its line comes after the completed generations, just as rejoue_course
  // adds it once evolution has thrown.
  if (c.borne) out << ligne_borne_attendue(*c.borne, static_cast<std::size_t>(p.nb_pgms));
  return out.str();
}

std::string ligne_borne_attendue(const Depassement& d, std::size_t nb_pgms) {
  // The line is made with program number 0. For a height bound that digit, 8 characters into
  // "program 0 is ", then becomes octet_libre, so meme_texte accepts "program 137 is " as well.
  std::string l = ligne_borne(ErreurLimite(d, detail_depassement(d, nb_pgms, 0)));
  // The log does not record which program passed the height bound: its
  // number is any text.
  if (d.borne == Borne::Hauteur)
    if (const std::size_t i = l.find("program 0 is "); i != std::string::npos)
      l[i + 8] = octet_libre;
  return l;
}

// One pass without going back: an octet_libre ends at the first byte equal to the one after it.
// Over "program 137 is", j stays on it for 1, 3 and 7, then the space moves j by 2, past both. An
// octet_libre needs a byte after it, since j cannot pass it otherwise.
bool meme_texte(std::string_view fait, std::string_view attendu) {
  std::size_t i = 0, j = 0;
  for (; i < fait.size() && j < attendu.size(); ++i) {
    if (attendu[j] == octet_libre) {
      if (j + 1 < attendu.size() && fait[i] == attendu[j + 1]) {
        j += 2;
      } else if (fait[i] == '\n') {
        return false;
      }
      continue;
    }
    if (fait[i] != attendu[j++]) return false;
  }
  return i == fait.size() && j == attendu.size();
}

namespace {

// The bounds a run is made again under: a run the log records as ended by a
// bound is made again under the limit recorded, which it must reach where the log says.
BornesCourse bornes_rejouees(const BornesCourse& bornes, const CourseJournal& c) {
  // The recorded limit can lower the present one but not raise it: under a present 800 nodes, a
  // recorded 500 gives 500 and a recorded 900 gives 800. A bound then met at 800 differs from the
  // record and is refused.
  BornesCourse b = bornes;
  if (c.borne) {
    if (c.borne->borne == Borne::Hauteur)
      b.max_haut = static_cast<int>(std::min<long long>(c.borne->limite, b.max_haut));
    if (c.borne->borne == Borne::Noeuds) b.max_noeuds = std::min(c.borne->limite, b.max_noeuds);
    if (c.borne->borne == Borne::Octets) b.max_octets = std::min(c.borne->limite, b.max_octets);
  }
  return b;
}

// The optimal programs of run r made again against those the log records, in order.
void compare_optimaux(const JournalLu& j, int r, const Controle& controle, const std::string& nom) {
  const CourseJournal& c = j.courses[static_cast<std::size_t>(r)];
  std::vector<std::string> lus;
  for (const Commun::ProgDuLot* x : programmes_de(j, r))
    if (!x->simplifie) lus.push_back(Util::compact(x->pgm));
  // Goes to the end of the longer list, so a missing or extra program is refused: with 2 recorded
  // and 3 made, i = 2 shows "none" against the third.
  for (std::size_t i = 0; i < std::max(lus.size(), controle.optimaux().size()); ++i) {
    const auto montre = [&](const std::vector<std::string>& v) {
      return i < v.size() ? entre_guillemets(v[i]) : std::string("none");
    };
    if (i >= lus.size() || i >= controle.optimaux().size() || lus[i] != controle.optimaux()[i])
      refuse(nom, c.ligne_fin, r, Plateforme::formate("optimal program %zu", i), montre(lus),
             controle.dit(), montre(controle.optimaux()), pas_fait);
  }
}

}  // namespace

// The checks that can name a log line come first: a differing generation stops evolution at once,
// then come the ending, the bound and the programs. The text comes last, as its refusal names no
// line.
void rejoue_course(const parametres& p, Schema schema, FabriqueScoreur scoreur,
                   const BornesCourse& bornes, const JournalLu& j, int r, const std::string& texte,
                   const std::string& nom) {
  const CourseJournal& c = j.courses[static_cast<std::size_t>(r)];
  const BornesCourse b = bornes_rejouees(bornes, c);
  std::optional<Depassement> borne;
  Controle controle(j, r, nom);
  std::ostringstream out;
  Plateforme::imprime(out, entete_course_test53, r);
  Plateforme::Generateur gen;
  gen.graine(c.graine);
  std::optional<int> succes;
  try {
    // succes stays empty when evolution throws, which must then match a record without success.
    succes = evolution(gen, p, schema, out, scoreur, &controle, nullptr, nullptr, b);
  } catch (const Typage::AucunPgmTrouve&) {
  } catch (const ErreurLimite& e) {
    // Ending on a bound is an outcome to compare, not a failure: its line joins the text and the
    // bound is kept for the comparison below.
    out << ligne_borne(e);
    borne = e.depassement();
  } catch (const ErreurReprise&) {
    // ErreurReprise is itself a std::exception; without this clause the next one would wrap a
    // refusal by controle as a run that fails.
    throw;
  } catch (const std::exception& e) {
    throw ErreurReprise(Plateforme::formate("%s: run %d made again from its seed %llu fails (",
                                            nom.c_str(), r,
                                            static_cast<unsigned long long>(c.graine)) +
                        Plateforme::description(e) + "), where the log records it whole");
  }
  // More generations than recorded were already refused in Controle::generation, so a differing
  // count here means fewer. Two empty succes are equal.
  if (controle.faites() != c.generations || succes != c.succes)
    refuse(nom, c.ligne_fin, r, "run record",
           Plateforme::formate("%d generations", c.generations) +
               (c.succes ? Plateforme::formate(" and a success at %d", *c.succes) : ""),
           controle.dit(),
           Plateforme::formate("%d", controle.faites()) +
               (succes ? Plateforme::formate(" and a success at %d", *succes) : ""),
           pas_fait);
  // One description serves both the comparison and the message, so whatever differs can be seen in
  // the refusal.
  const auto decrit = [](const std::optional<Depassement>& d) {
    return d ? Plateforme::formate("the %s bound in generation %d (limit %lld, value %lld)",
                                   mot_borne(d->borne), d->generation, d->limite, d->valeur)
             : std::string("no bound");
  };
  if (decrit(borne) != decrit(c.borne))
    refuse(nom, c.ligne_fin, r, "run record", decrit(c.borne), controle.dit(), decrit(borne),
           pas_fait);
  compare_optimaux(j, r, controle, nom);
  // What the run prints beyond its records, the same too.
  if (!meme_texte(out.str(), texte))
    throw ErreurReprise(Plateforme::formate("%s: run %d's text made again differs from the text "
                                            "its records give: ",
                                            nom.c_str(), r) +
                        pas_fait);
}

}  // namespace Experience
