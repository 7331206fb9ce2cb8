// longemur-sweep COMMAND SWEEPFILE [options]: the jobs of a sweep, running
// them through GNU parallel or a Slurm job array, their progress and the
// results table; longemur-sweep job DIR N: one job of a sweep's job list.
#include "sweep/commande.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>

#include "commun/options.hpp"
#include "commun/refus.hpp"
#include "experiment/lot.hpp"
#include "experiment/progression.hpp"
#include "platform/nom_affichable.hpp"
#include "platform/sortie.hpp"
#include "sweep/dossier.hpp"
#include "sweep/execution.hpp"
#include "sweep/export.hpp"
#include "sweep/figure.hpp"
#include "sweep/grappe.hpp"
#include "sweep/liste_taches.hpp"
#include "sweep/page_etude.hpp"
#include "sweep/resultats.hpp"

namespace Balayage {

namespace {

// Turns a command line into one action on a parameter sweep and an exit status. The arguments are
// read into one options record, checked against the command, then dispatched: job works straight
// from the list in its folder, while the other commands first read the sweep file and plan its
// jobs. run and slurm check the settings and the older logs, take the folder's lock, and write the
// job list before handing out job numbers. The result commands gather the finished batches by
// setting, in the plan's order, and render them as tables, CSV, figures or a page. Refusals travel
// as exceptions, and a status of 128 or more from run ends the command at once.
constexpr const char* usage =
    "usage: longemur-sweep jobs|run|slurm|status|table|compare|export SWEEPFILE [OPTION]...\n"
    "       longemur-sweep job DIR N [--record ID]\n";

// The limits are joined in from max_taches and memoire_tache_mio(), so the help follows them when
// they change. commande_balayage puts usage in front of this text.
const std::string aide =
    std::string() +
    "Parameter studies: every batch of every setting of SWEEPFILE is one job, a plain\n"
    "longemur command with its own seed and its own log in DIR/logs.\n"
    "\n"
    "  jobs    print each job's number, state (done, running, failed, to-run) and command\n"
    "  run     run the jobs not done through GNU parallel, showing how many are done,\n"
    "          running and left, then print the table; run again after a stop to go on\n"
    "  slurm   write DIR/sweep.sbatch, a Slurm job array of the jobs neither done nor\n"
    "          running, each task running its share of them one after another\n"
    "  status  the jobs done, running and left, and the time left: each job running or\n"
    "          left taking the mean time of those done, as many at a time as run now\n"
    "  table   the results: per setting, runs, successes, success rate with its 95%\n"
    "          Wilson interval, mean generation of success, least computational effort\n"
    "          and its generation, CPU time\n"
    "  compare  each setting against a baseline: success counts by Fisher's exact test\n"
    "           with the difference of rates and its 95% Newcombe interval, time to success\n"
    "           over every run by the log-rank test (failures censored at their last\n"
    "           generation), generations of the successful runs only by the Mann-Whitney\n"
    "           U test (exact when small) with A12, least effort with its bootstrap and\n"
    "           Wilson 95% intervals; Holm's correction over the settings, verdict at 0.05\n"
    "  export  every run and every generation of the finished batches, as CSV files in\n"
    "          the folder of --csv DIR: runs.csv and generations.csv, one row each, with\n"
    "          the setting's values, the batch, the run and its seed (quoted text, so that\n"
    "          no reader rounds it); an empty field where there is no value\n"
    "  job     run job N of the job list that run or slurm wrote in the sweep's folder\n"
    "          DIR, its output to its file there (what GNU parallel and the Slurm\n"
    "          script run); a job done already is left as it is, one stopped half-way\n"
    "          is continued from its log (longemur --resume)\n"
    "\n"
    "  --dir DIR         the sweep's folder (default: SWEEPFILE without its extension,\n"
    "                    followed by .runs)\n"
    "  --slots N         run: jobs at a time on each machine (default: one per core)\n"
    "  --sshlogin LOGIN  run: run jobs on LOGIN as GNU parallel does (repeatable; \":\"\n"
    "                    is this machine); DIR, the configurations, longemur and\n"
    "                    longemur-sweep must be seen at the same paths there\n"
    "  --tasks N         slurm: at most N array tasks (default 1000); task t runs the\n"
    "                    jobs left t, t+N, t+2N, ...\n"
    "  --throttle N      slurm: at most N array tasks running at once (the array's %N,\n"
    "                    1 to " +
    std::to_string(max_taches) +
    ")\n"
    "  --sbatch OPTION   slurm: an sbatch option for the script, as --partition=short\n"
    "                    (repeatable; each one #SBATCH line); the memory asked for is\n"
    "                    --mem=" +
    std::to_string(memoire_tache_mio()) +
    "M unless one sets it\n"
    "  --csv FILE        table, run, compare: also write the table as CSV (\"-\": the CSV\n"
    "                    on standard output, in place of the table); export: the\n"
    "                    folder (it must exist) that runs.csv and generations.csv go to\n"
    "  --baseline NAME   compare: the setting the others are compared with, by its\n"
    "                    name in the jobs' files (pgms=1000; default: the first)\n"
    "  --plot FILE       table, run: draw the success rate and the least effort\n"
    "                    against the varied field; compare: draw every setting's\n"
    "                    success curve (.png or .svg; needs python3-matplotlib)\n"
    "  --curves FILE     compare: also write every setting's success curve as CSV\n"
    "  --html PAGE       table, run: also write the study page PAGE, one self-contained\n"
    "                    HTML file: the table, every setting's success curve and mean\n"
    "                    best score by generation, the comparison against the baseline\n"
    "                    (--baseline) and a link to each finished batch's page, written\n"
    "                    in DIR/pages by longemur-report --html\n"
    "  --record ID       job: refuse unless the job list has this identity (the\n"
    "                    commands that hand out jobs pass it)\n"
    "  -h, --help        print this help and exit\n"
    "  --version         print the version and exit\n"
    "\n"
    "Exit status: 0 done; 1 some job failed or the figure could not be drawn; 2 bad\n"
    "command line, sweep file or log; 128+N stopped by signal N.\n";

// What the command line said, before any default is applied. An empty optional means that the
// option was not given, which is how lire_job and verifie_commande can refuse an option that does
// not belong to the command.
struct OptionsBalayage {
  std::string commande;
  std::string fichier;   // the sweep file, or the sweep's folder for job
  long long numero = 0;  // job: the job's number
  // When absent, execute derives the folder from the sweep file's name.
  std::optional<std::string> dossier;
  // When absent, execute_course chooses according to whether there are logins.
  std::optional<int> places;
  std::vector<std::string> connexions;
  std::optional<std::string> csv;
  std::optional<std::string> figure;
  std::optional<std::string> courbes;    // compare: the success curves' CSV
  std::optional<std::string> page;       // table, run: the study page
  std::optional<std::string> liste;      // job: the job list's identity
  std::optional<int> taches;             // slurm: the most array tasks
  std::optional<int> simultanees;        // slurm: the most array tasks running at once
  std::vector<std::string> sbatch;       // slurm: sbatch options, in order
  std::optional<std::string> reference;  // compare: the baseline setting's name
  Commun::Standard standard;
};

// v as a number from 1 to max, or a refusal saying that the option nom expects quoi.
int de_1_a(const std::string& nom, const std::string& v, int max, const std::string& quoi) {
  // The number is compared with max in 64 bits before it is narrowed to int, so a huge value is
  // refused rather than wrapped. With max 1000, "0" and "1001" are refused, and so is "0x10"
  // whatever the reader makes of it. max must not be negative, as it is cast to unsigned.
  const auto n = Commun::lire_entier_64(v);
  if (!n || *n < 1 || *n > static_cast<std::uint64_t>(max) || v.starts_with("0x"))
    throw Commun::ErreurOptions(nom + " expects " + quoi + " from 1 to " + std::to_string(max) +
                                ", got '" + v + "'");
  return static_cast<int>(*n);
}

// v as a file's name (not empty, not standard output's "-") for the option nom.
std::string nom_de_fichier(const std::string& nom, const std::string& v) {
  // "-" is refused because the outputs named this way have no standard output form. --csv does not
  // pass through here, as "-" has a meaning there.
  if (v.empty() || v == "-")
    throw Commun::ErreurOptions(nom + " expects a file name, got '" + v + "'");
  return v;
}

// The options of every command, each read into o as it is met.
std::vector<Commun::Option> options_balayage(OptionsBalayage& o) {
  // The callbacks keep a reference to o, so o must outlive this list and stay where it is while
  // the arguments are analysed. Checks on a single value are made here; those that depend on the
  // command wait for lire_job or verifie_commande.
  return {
      {"--dir", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--dir expects a folder, got an empty one");
         o.dossier = v;
       }},
      {"--slots", true,
       [&](const std::string& v) {
         o.places = de_1_a("--slots", v, Experience::max_jobs, "a number of jobs at a time");
       }},
      {"--sshlogin", true,
       [&](const std::string& v) {
         // The login becomes an argument of its own after --sshlogin in the call to GNU parallel;
         // one with a leading dash could be read there as another option.
         if (v.empty() || v.starts_with("-"))
           throw Commun::ErreurOptions(
               "--sshlogin expects a login as GNU parallel takes it, got '" + v + "'");
         // Each use adds a login, and execute_course passes them on in this order.
         o.connexions.push_back(v);
       }},
      {"--tasks", true,
       [&](const std::string& v) {
         o.taches = de_1_a("--tasks", v, max_taches, "a number of array tasks");
       }},
      {"--throttle", true,
       [&](const std::string& v) {
         o.simultanees =
             de_1_a("--throttle", v, max_taches, "a number of array tasks running at once");
       }},
      {"--sbatch", true,
       [&](const std::string& v) {
         exige_option_sbatch(v);
         o.sbatch.push_back(v);
       }},
      {"--csv", true, [&](const std::string& v) { o.csv = v; }},
      {"--curves", true, [&](const std::string& v) { o.courbes = nom_de_fichier("--curves", v); }},
      {"--html", true, [&](const std::string& v) { o.page = nom_de_fichier("--html", v); }},
      {"--baseline", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--baseline expects a setting's name, got ''");
         o.reference = v;
       }},
      {"--record", true,
       [&](const std::string& v) {
         // The identity is compared as text, so its form is exact: fifteen digits, or an
         // upper-case A, are refused.
         if (v.size() != 16 || v.find_first_not_of("0123456789abcdef") != std::string::npos)
           throw Commun::ErreurOptions(
               "--record expects a job list's identity, 16 hexadecimal digits, "
               "got '" +
               v + "'");
         o.liste = v;
       }},
      {"--plot", true,
       [&](const std::string& v) {
         // The comparison is case-sensitive: curve.png passes and curve.PNG is refused.
         if (!v.ends_with(".png") && !v.ends_with(".svg"))
           throw Commun::ErreurOptions("--plot expects a file name ending in .png or .svg, got '" +
                                       v + "'");
         o.figure = v;
       }},
  };
}

// job DIR N: the folder and the job's number; no option but --record.
OptionsBalayage lire_job(const std::vector<std::string>& noms, OptionsBalayage o) {
  // The names are job itself, the folder and the number. noms[3] is read only in the branch where
  // there are more than three.
  if (noms.size() != 3)
    throw Commun::ErreurOptions(noms.size() < 3 ? "job expects the sweep's folder and a job number"
                                                : "unexpected argument '" + noms[3] + "'");
  const std::string& n = noms[2];
  const auto v = Commun::lire_entier_64(n);
  // Testing the characters as well keeps out signs, spaces and hexadecimal prefixes. Numbers count
  // from 0, so max_taches itself is already too large.
  if (!v || n.empty() || n.find_first_not_of("0123456789") != std::string::npos ||
      *v >= static_cast<std::uint64_t>(max_taches))
    throw Commun::ErreurOptions("job expects a job number from 0 to " +
                                std::to_string(max_taches - 1) + ", got '" + n + "'");
  if (noms[1].empty())
    throw Commun::ErreurOptions("job expects the sweep's folder, got an empty one");
  o.commande = noms[0];
  o.fichier = noms[1];
  // The range check above has bounded the value, so the conversion loses nothing.
  o.numero = static_cast<long long>(*v);
  if (o.dossier || o.places || !o.connexions.empty() || o.csv || o.figure || o.courbes || o.page ||
      o.taches || o.simultanees || !o.sbatch.empty())
    throw Commun::ErreurOptions("job takes no option but --record");
  return o;
}

// COMMAND SWEEPFILE, and each option given to a command that takes it.
OptionsBalayage verifie_commande(const std::vector<std::string>& noms, OptionsBalayage o) {
  // The nested choice tells the three mistakes apart: no name at all, a command without its sweep
  // file, and a third name. noms[2] is read only in the last case.
  if (noms.size() != 2)
    throw Commun::ErreurOptions(noms.empty() ? "a command and a sweep file are needed"
                                : noms.size() == 1
                                    ? "a sweep file is needed after '" + noms[0] + "'"
                                    : "unexpected argument '" + noms[2] + "'");
  o.commande = noms[0];
  o.fichier = noms[1];
  // job is not in this list because lire sends it to lire_job before coming here. A new command
  // must be added here and given its branch in execute.
  static const std::vector<std::string> commandes = {"jobs",  "run",     "slurm", "status",
                                                     "table", "compare", "export"};
  if (std::find(commandes.begin(), commandes.end(), o.commande) == commandes.end())
    throw Commun::ErreurOptions("unknown command '" + o.commande + "'");
  if ((o.places || !o.connexions.empty()) && o.commande != "run")
    throw Commun::ErreurOptions("--slots and --sshlogin apply to run only");
  // A study in one command: run then writes the table's CSV and figure as table does.
  if (o.figure && o.commande != "table" && o.commande != "run" && o.commande != "compare")
    throw Commun::ErreurOptions("--plot applies to table, run and compare only");
  if (o.courbes && o.commande != "compare")
    throw Commun::ErreurOptions("--curves applies to compare only");
  if (o.csv && o.commande != "table" && o.commande != "run" && o.commande != "compare" &&
      o.commande != "export")
    throw Commun::ErreurOptions("--csv applies to table, run, compare and export only");
  // For export the value is a folder, so standard output's "-" has no meaning. execute relies on
  // this check when it dereferences o.csv without testing it.
  if (o.commande == "export" && (!o.csv || *o.csv == "-" || o.csv->empty()))
    throw Commun::ErreurOptions(
        "export expects --csv DIR, the folder that runs.csv and "
        "generations.csv go to");
  if (o.page && o.commande != "table" && o.commande != "run")
    throw Commun::ErreurOptions("--html applies to table and run only");
  // The study page compares the settings too.
  if (o.reference && o.commande != "compare" && !o.page)
    throw Commun::ErreurOptions("--baseline applies to compare and to --html only");
  // Slurm settings given to run would otherwise be dropped without a word, so they are refused.
  if ((o.taches || o.simultanees || !o.sbatch.empty()) && o.commande != "slurm")
    throw Commun::ErreurOptions("--tasks, --throttle and --sbatch apply to slurm only");
  if (o.liste) throw Commun::ErreurOptions("--record applies to job only");
  return o;
}

// Reads the arguments in two passes: the options fill o while the plain names are collected, then
// the names decide which check o goes through. o is moved only after the analysis, since the
// callbacks in options refer to it.
OptionsBalayage lire(std::span<const std::string> a) {
  OptionsBalayage o;
  const std::vector<Commun::Option> options = options_balayage(o);
  std::vector<std::string> noms;
  o.standard =
      Commun::analyse_options(a, options, [&](const std::string& x) { noms.push_back(x); });
  // A request such as --help is answered without a command or a sweep file, so it leaves before
  // the names are checked; the other fields are then not to be relied on.
  if (Commun::demande_standard(o.standard)) return o;
  if (!noms.empty() && noms[0] == "job") return lire_job(noms, std::move(o));
  return verifie_commande(noms, std::move(o));
}

// Only the last extension goes: studies/a.b.txt gives studies/a.b.runs, and a name without an
// extension just gains .runs. The += joins the text without a path separator, so the folder lies
// beside the sweep file.
std::filesystem::path dossier_par_defaut(const std::filesystem::path& fichier) {
  std::filesystem::path d = fichier;
  d.replace_extension();
  d += ".runs";
  return d;
}

// A log left incomplete by an attempt that stopped is run again, as is a failed one.
const char* nom_etat(const Tache& t) {
  // The order of the tests matters: a job being run again after a failure must show as running, so
  // en_cours is asked before the failed state is looked at.
  const EtatTache e = etat(t);
  if (e == EtatTache::Finie) return "done";
  if (en_cours(t)) return "running";
  return e == EtatTache::Echouee ? "failed" : "to-run";
}

// The finished jobs' logs, by setting; with scores, every generation's best score too.
std::vector<std::vector<LotJournal>> lots_finis(const Plan& p, Attentes& attentes,
                                                bool scores = false) {
  // One entry per setting, at the setting's own index in the plan, and left empty when none of its
  // jobs is finished. Callers index this and p.reglages together.
  std::vector<std::vector<LotJournal>> lots(p.reglages.size());
  for (const Tache& t : p.taches) {
    // Logs that are incomplete or failed are skipped, so a batch counts in the results only once
    // it is whole.
    if (etat(t) != EtatTache::Finie) continue;
    lots[t.reglage].push_back(lire_lot_tache(t, attentes, scores));
  }
  return lots;
}

// The rows of the table from the finished jobs' logs.
std::vector<std::optional<LigneResultat>> lignes(std::span<const std::vector<LotJournal>> lots) {
  // A setting without a finished batch gets an empty row instead of being dropped, which keeps row
  // i on setting i. It also means that resultat is not called on an empty list.
  std::vector<std::optional<LigneResultat>> v;
  for (std::size_t i = 0; i < lots.size(); ++i)
    v.push_back(lots[i].empty() ? std::nullopt : std::optional(resultat(i, lots[i])));
  return v;
}

// The progress line: the jobs by state, the time since the run started and
// the estimate of the time left; rewritten in place on a terminal (every
// second), one line per change of the counts elsewhere. Ended before any
// other message, which is written whole, the line drawn again after it.
class Progression {
 public:
  // The elapsed time counts from construction, on the steady clock, so a change of the system's
  // time does not disturb it. err is kept by reference and must outlive this object.
  Progression(std::ostream& err, bool terminal)
      : err_(err), terminal_(terminal), debut_(std::chrono::steady_clock::now()) {}
  void montre(const Compte& c) {
    const std::string compte = texte_compte(c);
    const double ecoule =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - debut_).count();
    std::string t =
        std::string(nom_balayage) + ": " + compte + "; " + Experience::texte_duree(ecoule);
    // The estimate may be empty, and its comma is then left out too.
    if (const std::string e = texte_estimation(c); !e.empty()) t += ", " + e;
    // On a terminal the whole text is compared, so the line moves with the elapsed time. Elsewhere
    // only the counts are: going from 5 to 6 seconds with the same counts writes nothing, which
    // keeps a log file from growing with each call.
    if (terminal_ ? t == dernier_ : compte == compte_) return;
    dernier_ = t;
    compte_ = compte;
    // The carriage return goes back to the start of the line and the escape sequence erases it, so
    // a shorter text leaves no tail of the longer one.
    if (terminal_)
      err_ << "\r\033[K" << t << std::flush;
    else
      err_ << t << '\n' << std::flush;
  }
  // m has to bring its own newline, otherwise the progress line is drawn again right behind it.
  // Off a terminal there is no line to erase or restore, and m is simply written.
  void message(std::string_view m) {
    if (terminal_ && !dernier_.empty()) err_ << "\r\033[K";
    err_ << m;
    if (terminal_ && !dernier_.empty()) err_ << dernier_;
    err_ << std::flush;
  }
  // Ends the line, so that what follows starts a line of its own.
  void termine() {
    if (terminal_ && !dernier_.empty()) err_ << '\n' << std::flush;
    // An empty dernier_ means that no line is on the screen, so a second call, such as the
    // destructor's after an explicit one, adds no blank line.
    dernier_.clear();
  }
  // Covers the ways out by an exception, where the explicit call to termine is not reached.
  ~Progression() { termine(); }

 private:
  std::ostream& err_;
  bool terminal_;
  std::chrono::steady_clock::time_point debut_;
  std::string dernier_, compte_;
};

// compare: every setting with a finished batch against the baseline.
int execute_comparaison(const OptionsBalayage& o, const BalayageLu& b, const Plan& p,
                        Attentes& attentes, const Environnement& env, std::ostream& out,
                        std::ostream& err) {
  const auto lots = lots_finis(p, attentes);
  std::vector<Rapport::Echantillon> e;
  // An index into e, not into p.reglages: settings without a finished batch are missing from e.
  // With settings a, b and c, nothing finished for a, and baseline c, e holds b and c and the
  // index is 1.
  std::optional<std::size_t> reference;
  std::vector<std::string> absents;
  for (std::size_t i = 0; i < p.reglages.size(); ++i) {
    const std::string& nom = p.reglages[i].nom;
    if (lots[i].empty()) {
      absents.push_back(nom);
      continue;
    }
    // Taken before the push, e.size() is the place this setting is about to get. Without
    // --baseline the first setting that has a finished batch is chosen.
    if (!reference && (!o.reference || *o.reference == nom)) reference = e.size();
    e.push_back(echantillon_reglage(nom, lots[i]));
  }
  // The two causes need different answers from the user, waiting for a batch or correcting the
  // name, so the plan is searched again to tell them apart.
  if (o.reference && !reference) {
    const bool connu = std::any_of(p.reglages.begin(), p.reglages.end(),
                                   [&](const Reglage& r) { return r.nom == *o.reference; });
    std::string noms;
    for (const Reglage& r : p.reglages) noms += (noms.empty() ? "" : ", ") + r.nom;
    throw ErreurBalayage("--baseline " + Plateforme::nom_affichable(*o.reference) +
                         (connu ? ": that setting has no finished batch yet"
                                : ": no such setting in the sweep (its settings: " + noms + ")"));
  }
  // Past this point reference is set: either the named baseline was found above, or e is not empty
  // and its first setting was taken. That is what permits *reference below.
  if (e.size() < 2)
    throw ErreurBalayage(
        Plateforme::formate("%zu of the %zu settings %s a finished batch: a comparison needs two",
                            e.size(), p.reglages.size(), e.size() == 1 ? "has" : "have"));
  for (const std::string& a : absents)
    err << nom_balayage << ": " << a << " has no finished batch yet: left out of the comparison\n";
  const auto l = Rapport::compare(e, *reference);
  // Both forms are rendered in memory first, so the choice of what goes to standard output and
  // what goes to a file is made afterwards.
  std::ostringstream table, csv;
  Rapport::imprime_comparaison(
      table, "longemur-sweep compare " + Plateforme::nom_affichable(b.fichier.string()), e,
      *reference, l);
  Rapport::imprime_comparaison_csv(csv, e, *reference, l);
  // --csv -: the CSV on standard output, in place of the table.
  const bool csv_sortie = o.csv == "-";
  out << (csv_sortie ? csv.str() : table.str());
  Plateforme::vide(out);
  const Plateforme::Entrees entrees = entrees_table(p, b);
  if (o.csv && !csv_sortie) ecrit_table(*o.csv, csv.str(), entrees);
  if (o.courbes) {
    std::ostringstream courbes;
    Rapport::imprime_courbes_csv(courbes, e);
    ecrit_table(*o.courbes, courbes.str(), entrees);
  }
  if (!o.figure) return 0;
  // The curves' script, drawn as the table's figure is.
  Environnement courbes = env;
  // The script is replaced in a copy, as env belongs to the caller and is constant.
  courbes.script = std::string(Rapport::script_courbes());
  return dessine(courbes, Rapport::donnees_courbes(e, b.fichier.filename().string()), *o.figure,
                 entrees, err)
             ? 0
             : 1;
}

int execute_course(const OptionsBalayage& o, const BalayageLu& b, const Plan& p,
                   const std::filesystem::path& dossier, const Environnement& env,
                   std::ostream& err) {
  // Held until this function returns, so during the whole of GNU parallel's work. execute_slurm
  // locks the same folder, which keeps both from handing out the same jobs; the tables are written
  // after it is released.
  const Verrou verrou(dossier);
  // A log left incomplete or failed by an earlier attempt is made anew; a job
  // that another process runs (a Slurm task) is left to it.
  std::vector<const Tache*> a_faire;
  int ailleurs = 0;
  for (const Tache& t : p.taches) {
    if (etat(t) == EtatTache::Finie) continue;
    if (libere(t))
      a_faire.push_back(&t);
    else
      ++ailleurs;
  }
  // The jobs done are what remains of the total: with 10 jobs, 4 to run and 1 running elsewhere, 5
  // are already done. The two counts cannot overlap, so the subtraction does not go below zero.
  err << nom_balayage << ": " << p.taches.size() << " jobs, "
      << p.taches.size() - a_faire.size() - static_cast<std::size_t>(ailleurs) << " already done, "
      << a_faire.size() << " to run";
  if (ailleurs > 0) err << ", " << ailleurs << " running in another process";
  err << '\n';
  // Not a failure, even when jobs still run elsewhere: execute goes on to write the table of what
  // is finished. It also keeps GNU parallel from being started with an empty list.
  if (a_faire.empty()) return 0;
  // GNU parallel gets job numbers only, and the sweep's own command for each.
  const std::string identite = ecrit_liste(p, b, dossier);
  const std::filesystem::path joblog = dossier / "joblog.txt";
  // GNU parallel opens this file itself from the path it is given, so the path is checked
  // beforehand.
  refuse_non_regulier(joblog);
  std::vector<std::string> c = {env.parallel, "--will-cite", "--joblog", joblog.string()};
  // With logins but no --slots the option is left out and GNU parallel applies its own default on
  // each machine. Without logins 100% asks for one job per core.
  if (o.places || o.connexions.empty())
    c.insert(c.end(), {"--jobs", o.places ? std::to_string(*o.places) : std::string("100%")});
  for (const std::string& l : o.connexions) c.insert(c.end(), {"--sshlogin", l});
  // With -q GNU parallel quotes the command, so a folder name with spaces arrives as one argument.
  // {} is replaced by a job number, and ::: ends the command and opens the list of numbers added
  // next.
  c.insert(c.end(),
           {"-q", env.balayage, "job", dossier.string(), "{}", "--record", identite, ":::"});
  for (const Tache* t : a_faire) c.push_back(std::to_string(t->numero));
  // The terminal is asked about through descriptor 2, so err is expected to be the process's
  // standard error.
  Progression progression(err, ::isatty(2) != 0);
  // The first callback counts the jobs afresh each time it is called. The second sends messages
  // through the progress object, so that they do not land in the middle of its line.
  const int statut = lance_parallel(
      c, [&] { progression.montre(compte_taches(p, true)); },
      [&](std::string_view m) { progression.message(m); });
  progression.termine();
  // After a stop by a signal the unfinished jobs have not necessarily failed, so they are not
  // listed as failures.
  if (statut >= 128) return statut;
  int echecs = 0;
  // Success is judged by the state of each job handed out, not by a status of GNU parallel below
  // 128.
  for (const Tache* t : a_faire) {
    if (etat(*t) == EtatTache::Finie) continue;
    // The counter goes on past the limit: with 8 failures five logs are named and the summary
    // still says 8.
    if (echecs++ < 5)
      err << nom_balayage << ": job " << t->numero
          << " failed; its log: " << montre(t->journal.string()) << "\n";
  }
  if (echecs > 0) {
    err << nom_balayage << ": " << echecs << " of " << a_faire.size() << " jobs failed (see "
        << montre(joblog.string()) << ")\n";
    return 1;
  }
  return 0;
}

// longemur-sweep job DIR N: job N of the list in DIR, as run or slurm wrote it.
int execute_job(const OptionsBalayage& o, const Environnement& env, std::ostream& err) {
  const std::filesystem::path dossier = std::filesystem::absolute(o.fichier);
  refuse_controles(dossier.string(), "the sweep folder");
  // The job checks the folders that run or slurm made and does not create them.
  verifie_dossier(dossier);
  verifie_dossier(dossier / "logs");
  // The identity is empty unless --record was given. The status of the job launched becomes the
  // command's own.
  return lance_tache(lit_tache(dossier, o.numero, env.longemur, o.liste), err);
}

// run and slurm: no job starts before every setting has been read as its
// batch will read it, nor over logs whose runs the settings as they read now
// would leave aside.
void prepare_dossier(const BalayageLu& b, const Plan& p, const std::filesystem::path& dossier) {
  // Comes before the folders are made, so a setting that is refused does not leave a new, empty
  // sweep folder behind.
  verifie_reglages(b, p);
  cree_dossier(dossier);
  cree_dossier(dossier / "logs");
  Attentes anciennes(p, b);
  // An empty text means that no older log is in the way. What is a refusal here is a mere warning
  // in execute for the commands that start no job.
  if (const std::string m = journaux_anciens(p, anciennes, dossier); !m.empty())
    throw ErreurBalayage(m +
                         "; their runs would be left aside, no job started: restore what "
                         "changed, run into another folder (--dir DIR), or move those logs "
                         "away");
}

// slurm: the array script of the jobs left to do, and how to submit it.
int execute_slurm(const OptionsBalayage& o, const BalayageLu& b, const Plan& p,
                  const std::filesystem::path& dossier, const Environnement& env, std::ostream& out,
                  std::ostream& err) {
  cree_dossier(dossier / "slurm");
  // Not while run hands out the jobs; those that run elsewhere stay out of the array.
  const Verrou verrou(dossier);
  std::vector<int> a_faire;
  int ailleurs = 0;
  for (const Tache& t : p.taches) {
    if (etat(t) == EtatTache::Finie) continue;
    // This only asks whether the job is running, where execute_course calls libere: nothing is
    // started here, the numbers are merely collected.
    if (en_cours(t))
      ++ailleurs;
    else
      a_faire.push_back(t.numero);
  }
  // An array needs at least one job, and the division that gives the jobs per task below relies on
  // the list not being empty.
  if (a_faire.empty()) {
    if (ailleurs == 0)
      err << nom_balayage << ": all " << p.taches.size() << " jobs are done; no script written\n";
    else
      err << nom_balayage << ": " << ailleurs << " of " << p.taches.size()
          << " jobs are running and the others are done; no script written\n";
    return 0;
  }
  // The list comes before the script, which carries its identity.
  const std::string identite = ecrit_liste(p, b, dossier);
  const std::filesystem::path script = dossier / "sweep.sbatch";
  OptionsSlurm os;
  if (o.taches) os.taches = *o.taches;
  os.simultanees = o.simultanees;
  os.sbatch = o.sbatch;
  ecrit_dans_dossier(
      script, script_slurm(p, a_faire, dossier, b.fichier.string(), env.balayage, identite, os));
  // The path goes alone to standard output, so a shell can capture it for sbatch; the remarks go
  // to err.
  out << script.string() << '\n';
  // There are never more tasks than jobs left, so a short list gives one job to each task.
  const std::size_t taches = std::min(a_faire.size(), static_cast<std::size_t>(os.taches));
  err << nom_balayage << ": " << a_faire.size() << " of " << p.taches.size()
      << " jobs in the array";
  // The division rounds up: 2500 jobs over 1000 tasks give (2500 + 999) / 1000 = 3 jobs at most
  // for a task.
  if (taches < a_faire.size())
    err << ", " << taches << " tasks of up to " << (a_faire.size() + taches - 1) / taches
        << " jobs each";
  if (o.simultanees) err << ", at most " << *o.simultanees << " running at once";
  if (ailleurs > 0) err << " (" << ailleurs << " running elsewhere left out)";
  // The path is quoted for the shell, so that the command can be pasted even when the folder's
  // name has spaces.
  err << "; submit with: sbatch " << cite_shell(script.string()) << '\n';
  return 0;
}

// table and run: the table of the finished batches (the CSV on out with
// --csv -), run's copies in the folder, then --csv, --plot and --html; 1 when
// a figure or the page failed, else statut.
int ecrit_resultats(const OptionsBalayage& o, const BalayageLu& b, const Plan& p,
                    Attentes& attentes, const std::filesystem::path& dossier,
                    const Environnement& env, std::ostream& out, std::ostream& err, int statut) {
  // The scores of each generation are asked for only when the study page is wanted, as it is what
  // draws them.
  const auto lots = lots_finis(p, attentes, o.page.has_value());
  const auto l = lignes(lots);
  std::ostringstream table, csv;
  imprime_table(table, p, b, l);
  imprime_csv(csv, p, b, l);
  // --csv -: the CSV on standard output, in place of the table.
  const bool csv_sortie = o.csv == "-";
  out << (csv_sortie ? csv.str() : table.str());
  Plateforme::vide(out);
  // These copies are written whatever --csv says, and also when some jobs failed, since the table
  // then holds the batches that did finish.
  if (o.commande == "run") {
    ecrit_dans_dossier(dossier / "table.txt", table.str());
    ecrit_dans_dossier(dossier / "table.csv", csv.str());
  }
  if (o.csv || o.figure) {
    const Plateforme::Entrees entrees = entrees_table(p, b);
    if (o.csv && !csv_sortie) ecrit_table(*o.csv, csv.str(), entrees);
    // A failed figure does not stop the page from being attempted. The status is only ever raised
    // to 1, so a failure brought from the run is not hidden by a figure that succeeds.
    if (o.figure && !dessine(env, donnees_figure(p, b, l), *o.figure, entrees, err)) statut = 1;
  }
  if (o.page) {
    const EntreesPage en{std::filesystem::absolute(*o.page), dossier, lots, l, o.reference};
    if (ecrit_page_etude(p, b, en, env, err) != 0) statut = 1;
  }
  return statut;
}

int execute(const OptionsBalayage& o, std::ostream& out, std::ostream& err,
            const Environnement& env) {
  // Must come first: for job, o.fichier is the sweep's folder and cannot be read as a sweep file.
  if (o.commande == "job") return execute_job(o, env, err);
  const BalayageLu b = lire_balayage(o.fichier);
  // Made absolute because the jobs' commands and the Slurm script carry this path and may start
  // from another working directory.
  const std::filesystem::path dossier = std::filesystem::absolute(
      o.dossier ? std::filesystem::path(*o.dossier) : dossier_par_defaut(o.fichier));
  // Every path the jobs or the script are given is one line.
  refuse_controles(b.fichier.string(), "the sweep file");
  refuse_controles(dossier.string(), "the sweep folder");
  const Plan p = planifie(b, env.longemur, dossier);
  // jobs and status return before prepare_dossier, so looking at a sweep does not create its
  // folder.
  if (o.commande == "jobs") {
    for (const Tache& t : p.taches)
      out << t.numero << ' ' << nom_etat(t) << ' ' << commande_shell(t) << '\n';
    return 0;
  }
  if (o.commande == "status") {
    // Whether a run is under way is asked of the folder here, whereas execute_course passes true
    // because it is itself that run.
    const Compte c = compte_taches(p, en_marche(dossier));
    out << texte_compte(c) << " (" << p.taches.size() << " jobs)";
    if (const std::string e = texte_estimation(c); !e.empty()) out << "; " << e;
    out << '\n';
    return 0;
  }
  // Creates the folder that both commands then lock, so it has to come before either of them.
  if (o.commande == "run" || o.commande == "slurm") prepare_dossier(b, p, dossier);
  if (o.commande == "slurm") return execute_slurm(o, b, p, dossier, env, out, err);
  int statut = 0;
  Attentes attentes(p, b);
  // run is left out because prepare_dossier has already refused in the same situation.
  if (o.commande != "run")
    if (const std::string m = journaux_anciens(p, attentes, dossier); !m.empty())
      err << nom_balayage << ": warning: " << m << "; left out\n";
  if (o.commande == "export") {
    exporte(p, b, attentes, *o.csv);
    return 0;
  }
  if (o.commande == "compare") return execute_comparaison(o, b, p, attentes, env, out, err);
  if (o.commande == "run") {
    // Done before the launch, so that a log that does not belong here stops the command before
    // hours of computing and not when the table is made.
    refuse_journaux_etrangers(p, attentes);
    statut = execute_course(o, b, p, dossier, env, err);
    // A run stopped by a signal writes no table and passes its status on. A status of 1 carries
    // on, so the finished batches are still shown.
    if (statut >= 128) return statut;
  }
  return ecrit_resultats(o, b, p, attentes, dossier, env, out, err, statut);
}

}  // namespace

int commande_balayage(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
                      const Environnement& env) {
  return Commun::execute_outil(
      {nom_balayage, usage},
      [&] {
        // Reading the arguments inside this function lets the errors it throws reach
        // execute_outil, which also has the usage text.
        const OptionsBalayage o = lire(arguments);
        // Has to come before execute, since lire then returns without having filled in the command
        // or the file.
        if (Commun::demande_standard(o.standard)) {
          Commun::ecrit_standard(o.standard, nom_balayage, std::string(usage) + aide, out);
          return 0;
        }
        try {
          return execute(o, out, err, env);
        } catch (const std::filesystem::filesystem_error& e) {
          // A folder or file the system refused, named by the library's message.
          throw Commun::Refus(e.what());
        }
      },
      out, err);
}

}  // namespace Balayage
