// The command longemur-report: the effort table of its inputs' runs together
// (read by entrees_rapport), or the comparison of two sets of runs, and the
// optional CSV table, figure and page. Its options are options_rapport's.
#include <algorithm>
#include <climits>
#include <sstream>

#include "commun/lecture_lot.hpp"
#include "commun/options.hpp"
#include "commun/refus.hpp"
#include "experiment/garde_sortie.hpp"
#include "experiment/lecture_journal.hpp"
#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"
#include "report/comparaison.hpp"
#include "report/effort.hpp"
#include "report/entrees_rapport.hpp"
#include "report/figures_analyse.hpp"
#include "report/options_rapport.hpp"
#include "report/page_lot.hpp"
#include "report/table_courses.hpp"
#include "trees/util.hpp"

namespace Rapport {

namespace {

// The effort figure of the page, as SVG text in c.figure, or the reason why
// there is none in c.sans_figure. The figure drawn for --plot is taken when it
// is an SVG one (svg_trace); otherwise one is drawn. Returns true when the
// figure failed for another reason than a missing package.
bool figure_de_page(const TraceConfig& config, const std::string& donnees,
                    std::optional<IssueTrace> deja, std::string svg_trace, ContenuPage& c,
                    std::ostream& err) {
  const std::string paquet = "install the package python3-matplotlib to get it";
  if (deja == IssueTrace::Faite && !svg_trace.empty()) {
    c.figure = std::move(svg_trace);
    return false;
  }
  if (deja == IssueTrace::Dependance) {
    c.sans_figure = "python3 with matplotlib is missing; " + paquet + ".";
    return false;
  }
  std::ostringstream messages;
  const IssueTrace t = dessine(config, donnees, ".svg", "the page", c.figure, messages);
  if (t == IssueTrace::Faite && !c.figure.empty()) return false;
  c.figure.clear();
  if (t == IssueTrace::Dependance) {
    c.sans_figure = "python3 with matplotlib is missing; " + paquet + ".";
    err << nom_rapport << ": the page has no effort figure: " << paquet << "\n";
    return false;
  }
  c.sans_figure = "the plot script failed (see the messages of longemur-report).";
  err << messages.str() << nom_rapport << ": the page has no effort figure\n";
  return true;
}

// What the report's outputs must not replace besides its inputs: a file that
// holds a longemur log or batch output, which a CSV, a page or a figure never
// starts like (a command line with the output's option before a log meant to
// be read, for instance).
std::string garde_rapport(std::string_view debut) {
  const char* quoi = Experience::contenu_longemur(debut);
  if (quoi == nullptr) return {};
  return std::string("it holds ") + quoi +
         " (to read it: longemur-report FILE; to replace it, remove it first)";
}

// The table as CSV: one header line, then one line per generation; R and I
// empty where the table has "-", I "overflow" where it has that word. P keeps
// every digit, so that the file gives the table's values exactly.
std::string csv_effort(const Effort& e) {
  std::string t = "generation,successes,runs,P,R,I\n";
  for (const LigneEffort& l : e.lignes) {
    t += Plateforme::formate("%d,%d,%d,%.17g,", l.generation, l.succes, e.nb_courses, l.p);
    t += (l.r ? std::to_string(*l.r) : std::string()) + ",";
    t += (l.effort ? std::to_string(*l.effort) : l.r ? std::string("overflow") : std::string());
    t += "\n";
  }
  return t;
}

// --compare A B: the runs of B against those of A, the baseline.
// One side, its inputs read one at a time, each dropped once what the
// comparison needs of it is kept: its runs' outcomes and seeds, and the
// fingerprints and names the warnings need, counted against compte's bound.
// Its inputs are noted in lues, which the outputs must not replace.
Echantillon lit_cote(const std::string& cote, const OptionsRapport& o, std::istream& in,
                     std::ostream& err, CompteComparaison& compte, Plateforme::Entrees& lues) {
  const std::vector<std::string> chemins = chemins_cote(cote);
  ConfigurationCommune configuration(o, err);
  IssuesPoolees issues;
  std::vector<Empreintes> copies;
  std::vector<GraineVue> graines;
  std::vector<std::string> noms;
  for (std::size_t i = 0; i < chemins.size(); ++i) {
    EntreeLue l;
    try {
      l = lit_entree(chemins[i], in);
    } catch (const Commun::ErreurLot& e) {
      throw Commun::Refus(e.what());
    }
    configuration.attribue(l);
    configuration.compare(l);
    if (i == 0) configuration.parametres();
    // The seeds of a log whose run records are its runs, one for one.
    const bool alignees = l.journal && l.lu.courses.size() == l.lu.lot.courses.size();
    std::vector<std::uint64_t> g;
    for (const Experience::CourseJournal& r : l.lu.courses) {
      graines.push_back(
          {r.graine, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(r.numero)});
      if (alignees) g.push_back(r.graine);
    }
    issues.ajoute(l.lu.lot, g);
    copies.push_back(empreintes(l));
    if (chemins[i] == "-")
      lues.ajoute(0, "standard input");
    else
      lues.ajoute(chemins[i], "the input " + Plateforme::nom_affichable(chemins[i]));
    compte.ajoute(octets_par_course * l.lu.lot.courses.size() + 3 * l.nom.size() + 128, i + 1,
                  chemins.size(), Plateforme::nom_affichable(cote));
    noms.push_back(std::move(l.nom));
  }
  avertit_copies(copies, err);
  avertit_graines_repetees(std::move(graines), noms, err);
  if (issues.size() == 0) throw Commun::Refus(Plateforme::nom_affichable(cote) + " holds no run");
  return echantillon(cote == "-" ? "standard input" : Plateforme::nom_affichable(cote),
                     std::move(issues).termine(), configuration.parametres().nb_pgms, o.z);
}

std::string courbes_csv(std::span<const Echantillon> e) {
  std::ostringstream c;
  imprime_courbes_csv(c, e);
  return c.str();
}

// Each side of --compare read and pooled as a sample; lues receives every input read.
std::vector<Echantillon> echantillons(const OptionsRapport& o, std::istream& in, std::ostream& err,
                                      Plateforme::Entrees& lues) {
  std::vector<Echantillon> e;
  CompteComparaison compte;
  for (const std::string& cote : o.entrees) e.push_back(lit_cote(cote, o, in, err, compte, lues));
  for (std::size_t i = 1; i < e.size(); ++i)
    if (const std::size_t n = graines_communes(e[i], e[0]); n > 0)
      err << nom_rapport << ": warning: " << e[i].nom << " and " << e[0].nom << " share " << n
          << (n == 1 ? " run seed" : " run seeds")
          << ": the same runs on both sides, which the tests assume independent\n";
  return e;
}

int commande_comparaison(const OptionsRapport& o, std::istream& in, std::ostream& out,
                         std::ostream& err, const TraceConfig& config) {
  Plateforme::Entrees lues;
  if (&out == &std::cout) lues.ajoute_sortie(1, "standard output");
  const std::vector<Echantillon> e = echantillons(o, in, err, lues);
  for (const std::string* fichier : {&o.csv, &o.courbes}) {
    if (fichier->empty() || *fichier == "-") continue;
    try {
      Plateforme::verifie_sortie(*fichier, lues, garde_rapport);
    } catch (const Plateforme::ErreurFichier& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(*fichier) + ": " +
                          x.what());
    }
  }
  const auto lignes = compare(e, 0);
  std::ostringstream csv;
  imprime_comparaison_csv(csv, e, 0, lignes);
  // --csv -: the CSV on standard output, in place of the table.
  if (o.csv == "-")
    out << csv.str();
  else
    imprime_comparaison(out, "longemur-report --compare", e, 0, lignes);
  Plateforme::vide(out);
  for (const auto& [fichier, texte] :
       {std::pair{&o.csv, csv.str()}, std::pair{&o.courbes, courbes_csv(e)}}) {
    if (fichier->empty() || *fichier == "-") continue;
    try {
      Plateforme::ecrit_fichier(*fichier, texte, lues, garde_rapport);
    } catch (const std::exception& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(*fichier) + ": " +
                          x.what());
    }
  }
  if (o.trace.empty()) return 0;
  // Both curves on one figure, drawn as the effort figure is.
  TraceConfig courbes = config;
  courbes.script = std::string(script_courbes());
  return trace(courbes, donnees_courbes(e, e[0].nom + " and " + e[1].nom), o.trace, err, lues,
               garde_rapport) == IssueTrace::Echec
             ? 1
             : 0;
}

// What the outputs must never replace: every input read, and the
// configuration file when it was read. An output refused as things stand is
// said before the table is printed.
Plateforme::Entrees sorties_verifiees(const OptionsRapport& o,
                                      const std::vector<std::string>& chemins,
                                      const Rassemblement& r, const std::ostream& out) {
  Plateforme::Entrees lues;
  for (const std::string& chemin : chemins) {
    if (chemin == "-")
      lues.ajoute(0, "standard input");
    else
      lues.ajoute(chemin, "the input " + Plateforme::nom_affichable(chemin));
  }
  if (!o.analyse.empty())
    lues.ajoute(o.analyse, "the analysis " + Plateforme::nom_affichable(o.analyse));
  if (r.fichier)
    lues.ajoute(r.chemin_configuration,
                "the configuration " + Plateforme::nom_affichable(r.chemin_configuration));
  if (&out == &std::cout) lues.ajoute_sortie(1, "standard output");
  // (A figure that cannot be written is a failed figure, status 1, after the
  // table: --plot is checked when it is drawn.)
  for (const auto& [sortie, quoi] :
       {std::pair{&o.csv, "no table written to "}, std::pair{&o.page, "no page written to "},
        std::pair{&o.courbes, "no table written to "}}) {
    if (sortie->empty() || (sortie == &o.csv && o.csv == "-")) continue;
    try {
      Plateforme::verifie_sortie(*sortie, lues, garde_rapport);
    } catch (const Plateforme::ErreurFichier& x) {
      throw Commun::Refus(quoi + Plateforme::nom_affichable(*sortie) + ": " + x.what());
    }
  }
  return lues;
}

// The effort table on out (the CSV with --csv -), then the files of --csv and --curves.
// Each run of the inputs pooled, as the runs table shows it: a log gives its
// seed and best program, a text output neither.
std::vector<LigneCourse> lignes_courses(const Rassemblement& r) {
  std::vector<LigneCourse> v;
  std::size_t i = 0;
  for (const EntreeLue& l : r.entrees)
    for (std::size_t k = 0; k < l.lu.lot.courses.size() && i < r.lot.courses.size(); ++k, ++i) {
      const Commun::CourseLue& c = r.lot.courses[i];
      LigneCourse x;
      x.numero = c.numero;
      x.issue = c.succes ? "optimum" : c.borne.value_or("generations");
      x.succes = c.succes;
      x.generations = static_cast<int>(c.generations.size());
      if (l.journal && k < l.lu.courses.size()) {
        x.graine = l.lu.courses[k].graine;
        x.meilleur = l.lu.courses[k].meilleur;
      }
      v.push_back(std::move(x));
    }
  return v;
}

void ecrit_tables(const OptionsRapport& o, const Effort& e, const Rassemblement& r,
                  const Plateforme::Entrees& lues, std::ostream& out) {
  if (o.courses)
    imprime_courses(out, r.source, lignes_courses(r));
  else if (o.csv == "-")
    out << csv_effort(e);
  else
    imprime_effort(out, e, r.lot, r.source);
  Plateforme::vide(out);
  if (!o.csv.empty() && o.csv != "-") {
    try {
      Plateforme::ecrit_fichier(o.csv, csv_effort(e), lues, garde_rapport);
    } catch (const std::exception& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(o.csv) + ": " +
                          x.what());
    }
  }
  if (!o.courbes.empty()) {
    // The success curve of the runs pooled, as --compare writes each side's.
    try {
      const std::vector<Echantillon> seul{echantillon_du_lot(r.titre, r.lot, r.p().nb_pgms, o.z)};
      Plateforme::ecrit_fichier(o.courbes, courbes_csv(seul), lues, garde_rapport);
    } catch (const std::exception& x) {
      throw Commun::Refus("no table written to " + Plateforme::nom_affichable(o.courbes) + ": " +
                          x.what());
    }
  }
}

// With no optimal program, the best program of the logs' runs (the highest
// score, then the earliest generation, then the first run) and its
// simplified form, in c.progs, and what the page says of it in c.meilleur.
void meilleur_du_lot(const Rassemblement& r, ContenuPage& c) {
  const Experience::CourseJournal* choisie = nullptr;
  const EntreeLue* entree = nullptr;
  int numero = 0, decalage = 0;
  for (const EntreeLue& l : r.entrees) {
    for (const Experience::CourseJournal& k : l.lu.courses) {
      if (!k.meilleur || k.meilleur->programme.empty()) continue;
      const Experience::MeilleurCourse& m = *k.meilleur;
      if (choisie == nullptr || m.score > choisie->meilleur->score ||
          (m.score == choisie->meilleur->score && m.generation < choisie->meilleur->generation)) {
        choisie = &k;
        entree = &l;
        numero = decalage + k.numero;
      }
    }
    decalage += static_cast<int>(l.lu.courses.size());
  }
  if (choisie == nullptr) return;
  Commun::ProgDuLot trouve;
  trouve.pgm = Util::lire_prog(choisie->meilleur->programme);  // read and checked by the reader
  trouve.ligne = static_cast<long long>(choisie->ligne_fin);
  trouve.test = numero;
  trouve.verdict = "Programme non optimal";
  Commun::ProgDuLot simple;
  simple.pgm = Util::simpl_prog(trouve.pgm);
  simple.ligne = trouve.ligne;
  simple.test = trouve.test;
  simple.simplifie = true;
  simple.verdict = trouve.verdict;
  c.progs.clear();
  c.progs.push_back(std::move(trouve));
  c.progs.push_back(std::move(simple));
  const long long optimum = static_cast<long long>(r.p().nb_essais) * r.p().nb_adj;
  c.meilleur = ContenuPage::Meilleur{entree->source, numero, choisie->meilleur->score,
                                     choisie->meilleur->generation,
                                     static_cast<int>(std::min<long long>(optimum, INT_MAX))};
}

// What the page says of the batch and of each input.
ContenuPage contenu_page(Rassemblement& r, const Effort& e) {
  const std::vector<EntreeLue>& entrees = r.entrees;
  ContenuPage c;
  c.source = r.source;
  c.configuration =
      entrees[0].journal ? entrees[0].lu.entete.chemin_configuration : r.chemin_configuration;
  if (entrees.size() == 1) c.graine = entrees[0].lu.entete.graine;
  for (const EntreeLue& l : entrees)
    c.origines.push_back({l.source, l.journal,
                          l.journal ? l.lu.entete.chemin_configuration : l.nom_configuration,
                          l.lu.entete.graine, l.lu.entete.surcharges, l.lu.entete.commande});
  c.p = &r.p();
  c.lot = &r.lot;
  c.e = &e;
  c.progs = std::move(r.progs);
  if (c.progs.empty()) meilleur_du_lot(r, c);
  return c;
}

// The page (--html): the effort figure (the one --plot drew as SVG, when it
// did), the success curve beside it, the rest from the runs. True when a
// figure of it could not be drawn (status 1); throws Refus when it cannot be written.
bool ecrit_page_du_lot(const OptionsRapport& o, const TraceConfig& config, const Effort& e,
                       Rassemblement& r, const std::string& donnees,
                       const std::optional<IssueTrace>& figure, std::string svg_trace,
                       const Plateforme::Entrees& lues, std::ostream& err) {
  bool echec = false;
  ContenuPage c = contenu_page(r, e);
  AnalyseLue lue;
  AnalysePage analyse;
  if (!o.analyse.empty()) {
    if (r.entrees.size() != 1 || !r.entrees[0].journal)
      throw Commun::Refus("--analysis " + Plateforme::nom_affichable(o.analyse) +
                          ": an analysis is of one batch: give that batch's log as the one input");
    try {
      lue = lit_analyse(o.analyse, r.entrees[0].lu);
    } catch (const Commun::ErreurLot& x) {
      throw Commun::Refus(std::string("no page written: ") + x.what());
    }
    analyse.a = &lue;
    analyse.source = Plateforme::nom_affichable(o.analyse);
    if (figures_de_page(lue, config, analyse, err)) {
      err << nom_rapport << ": the page has no figures of the analysis\n";
      echec = true;
    }
    c.analyse = &analyse;
  }
  if (figure_de_page(config, donnees, figure, std::move(svg_trace), c, err)) echec = true;
  const std::vector<Echantillon> seul{echantillon_du_lot(r.titre, r.lot, r.p().nb_pgms, o.z)};
  c.intervalle = seul[0].effort;
  // The success curve beside the effort figure, when that one could be drawn.
  if (!c.figure.empty()) {
    TraceConfig courbes = config;
    courbes.script = std::string(script_courbes());
    std::ostringstream messages;
    if (dessine(courbes, donnees_courbes(seul, r.titre), ".svg", "the page", c.courbe, messages) ==
        IssueTrace::Echec) {
      err << messages.str() << nom_rapport << ": the page has no success curve\n";
      c.courbe.clear();
      echec = true;
    }
  }
  try {
    std::ostringstream page;
    ecrit_page(c, page);
    Plateforme::ecrit_fichier(o.page, page.str(), lues, garde_rapport);
  } catch (const std::exception& x) {
    throw Commun::Refus("no page written to " + Plateforme::nom_affichable(o.page) + ": " +
                        x.what());
  }
  return echec;
}

// The command; throws Refus where it refuses.
int rapport(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
            std::ostream& err, const TraceConfig& config) {
  Commun::Standard standard;
  const OptionsRapport o = lit_options(arguments, standard);
  if (Commun::demande_standard(standard)) {
    Commun::ecrit_standard(standard, nom_rapport, std::string(usage_rapport) + aide_rapport, out);
    return 0;
  }

  if (!o.analyse.empty() && o.page.empty())
    throw Commun::Refus("--analysis adds its sections to the page: give --html FILE too");
  if (o.comparer) return commande_comparaison(o, in, out, err, config);

  // A command line that names no input reads standard input; on a terminal
  // that is almost always a mistake (a file meant to be read given after an
  // output option), so it is said rather than waited on.
  if (o.entree_implicite && &in == &std::cin && Plateforme::est_terminal(0))
    throw Commun::Refus(
        "no batch output or log named, and standard input is a terminal: name the files to read "
        "(longemur-report FILE... [--csv OUT]), or give \"-\" to read standard input");

  // A folder gives its logs, as a side of --compare does.
  std::vector<std::string> chemins;
  for (const std::string& entree : o.entrees)
    for (std::string& c : chemins_cote(entree)) chemins.push_back(std::move(c));
  Rassemblement r = rassemble(chemins, o, in, err);
  const Experience::parametres& p = r.p();
  const Plateforme::Entrees lues = sorties_verifiees(o, chemins, r, out);

  const Effort e = calcule_effort(r.lot, p.nb_pgms, o.z);
  ecrit_tables(o, e, r, lues, out);
  const long long produit = static_cast<long long>(p.nb_essais) * p.nb_adj;
  const int optimum = produit >= 0 && produit <= INT_MAX ? static_cast<int>(produit) : -1;
  std::optional<IssueTrace> figure;
  std::string svg_trace;
  if (!o.trace.empty())
    figure = trace(config, donnees_trace(e, r.lot, optimum, r.titre), o.trace, err, lues,
                   garde_rapport, finit_par(o.trace, ".svg") ? &svg_trace : nullptr);
  int statut = figure == IssueTrace::Echec ? 1 : 0;
  if (!o.page.empty() &&
      ecrit_page_du_lot(o, config, e, r, donnees_trace(e, r.lot, optimum, r.titre), figure,
                        std::move(svg_trace), lues, err))
    statut = 1;
  return statut;
}

}  // namespace

int commande_rapport(std::span<const std::string> arguments, std::istream& in, std::ostream& out,
                     std::ostream& err, const TraceConfig& config) {
  return Commun::execute_outil(
      {nom_rapport, usage_rapport}, [&] { return rapport(arguments, in, out, err, config); }, out,
      err);
}

}  // namespace Rapport
