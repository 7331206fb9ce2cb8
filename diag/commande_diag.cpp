// longemur-diag NAME [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]...:
// one diagnostic routine, run or batch, chosen by name.
#include <string>

#include "commun/options.hpp"
#include "diag/diagnostics.hpp"
#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/evolution.hpp"
#include "experiment/lot.hpp"
#include "experiment/options.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"

namespace Diag {

namespace {

// Serves twice: it opens the help in aide_diag and follows the message of a refused command line.
// It ends in its own line feed because Commun::refuse writes it as it stands and adds none.
constexpr const char* usage_diag =
    "usage: longemur-diag NAME [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... "
    "[--log FILE] [--replace] [--max-steps N] [--[no-]progress] [--help]\n";

// The table and lit_la_configuration both hold this wrapper rather than Experience::test52, since
// routines are told apart by comparing function pointers; the two places must name the same
// function.
void course_52(Experience::Contexte& ctx) {
  Experience::test52(ctx);
}
void course_50(Experience::Contexte& ctx) {
  Experience::test50(ctx);
}

// Row order is the order of the help and of the names listed in error messages. A new row that
// reads the configuration must also be added to lit_la_configuration, or --config and --set are
// refused for it; a new batch must be added to the test for lot in principal_diag.
constexpr Routine table_routines[] = {
    {"test1", test1, "the example program's walk from every cell of the built-in room"},
    {"test2", test2, "the header values of a ten-line configuration echoed, then its grid"},
    {"test3", test3, "the two example programs scored on the grid of a ten-line configuration"},
    {"test4", test4,
     "the depth tables and their lookups, ending on purpose with ValeurHorsTab (status 2)"},
    {"test5", test5, "programs 0 to 10 of two initial populations, from the unseeded generator"},
    {"test6", test6, "ten random programs scored on a ten-line configuration, a tournament winner"},
    {"test7", test7, "the example program, its copy, and the copy with its heights"},
    {"test8", test8, "statistics of sub-program draws from the example program"},
    {"test10", test10, "seeds the generator, then prints an empty count of modified programs"},
    {"test50", course_50, "one evolution run bred by crossover"},
    {"test51", Experience::test51, "the batch of 30 runs bred by crossover, and its summary"},
    {"test52", course_52, "one evolution run, as each run of longemur's batch"},
    {"test53", Experience::test53, "the batch of 30 runs and its summary: what longemur runs"},
};

// Declared ahead because lecteurs_configuration calls it before its definition.
bool lit_la_configuration(const Routine& r);

// The routines that read the configuration, "test2, test3, ..." (where --config
// and --set apply): the help names them, and the completion reads them there.
std::string lecteurs_configuration() {
  std::string s;
  // Follows the table's order, not that of the list in lit_la_configuration, and gives "test2,
  // test3, test6, test50, test51, test52, test53". The separator is left out while s is still
  // empty.
  for (const Routine& r : table_routines)
    if (lit_la_configuration(r)) s += std::string(s.empty() ? "" : ", ") + r.nom;
  return s;
}

// The help: the usage, one line per routine, the options and the exit statuses.
std::string aide_diag() {
  std::string s = usage_diag;
  s += "Runs one diagnostic routine, evolution run or batch by name. NAME is one of:\n";
  // Names are padded to seven columns, so "test1" gets two blanks more than the two before the
  // description; a name longer than seven characters would push its description out of line.
  for (const Routine& r : table_routines) s += Plateforme::formate("  %-7s %s\n", r.nom, r.sens);
  // This paragraph is written by hand, unlike the two lists below built by lecteurs_configuration,
  // so it must be edited when a routine changes layout.
  s += "test2, test3 and test6 read the older ten-line layout (\"profondeur max: <integer>\" in\n"
       "place of \"hauteur init max: <integer>\", no \"hauteur max\" line); test50 to test53\n"
       "read the eleven-line layout of longemur. The other routines read no file.\n"
       "\n"
       "  --seed S       as for longemur\n"
       "  --config PATH  as for longemur, for the routines that read the configuration:\n"
       "                 " +
       lecteurs_configuration() +
       "\n"
       "  --jobs N, --log FILE, --replace, --max-steps N, --progress, --no-progress\n"
       "                 for the batches test53 and test51, as for longemur\n"
       "  --set KEY=VALUE  as for longemur, for the routines that read the\n"
       "                 configuration: " +
       lecteurs_configuration() +
       ";\n"
       "                 the keys:\n";
  s += Experience::aide_cles();
  s += "  -h, --help     print this help and exit\n"
       "  --version      print the version and exit\n"
       "\n"
       "Exit status: 0 when the routine ends normally, 2 on a bad command line, a\n"
       "configuration that cannot be read, or an error that ends the routine (test4\n"
       "always; test52 and test50 when no optimal program is found within the budget).\n";
  return s;
}

std::string liste_noms() {
  std::string s;
  for (const Routine& r : table_routines) s += std::string(s.empty() ? "" : " ") + r.nom;
  return s;
}

// Whether r reads the configuration, where --set applies.
bool lit_la_configuration(const Routine& r) {
  // The braced list deduces a single element type, so all the functions in it must share one
  // signature.
  for (const auto corps :
       {test2, test3, test6, course_50, Experience::test51, course_52, Experience::test53})
    if (r.corps == corps) return true;
  return false;
}

// The match is exact, case included. The pointer leads into the static table and stays valid; it
// is null for an unknown name.
const Routine* cherche(const std::string& nom) {
  for (const Routine& r : table_routines)
    if (nom == r.nom) return &r;
  return nullptr;
}

}  // namespace

std::span<const Routine> routines_diagnostic() {
  return table_routines;
}

// Works in two stages: the command line is checked in full inside the try, where an ErreurOptions
// ends with the usage line and status 2, and only then does the routine run.
int principal_diag(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool err_terminal) {
  // Skips the program name; with argc at 0 both ends are argv, which gives an empty list instead
  // of a range running backwards.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const Routine* choisie = nullptr;
  Experience::Contexte ctx;
  try {
    const Experience::OptionsCommande o = Experience::lire_options(arguments);
    // Comes before the name is checked, so --help alone is enough. The braces fill Standard by
    // position: aide first, then version.
    if (const Commun::Standard s{o.aide, o.version};
        Commun::demande_standard(s))  // 2 when out fails
      return Plateforme::execute(
          [&] { Commun::ecrit_standard(s, "longemur-diag", aide_diag(), out); }, out, err);
    if (o.noms.size() != 1)
      throw Commun::ErreurOptions(
          o.noms.empty() ? "a routine name is needed (one of: " + liste_noms() + ")"
                         : "one routine name expected, got " + std::to_string(o.noms.size()) +
                               " (one of: " + liste_noms() + ")");
    choisie = cherche(o.noms.front());
    if (choisie == nullptr)
      throw Commun::ErreurOptions("unknown routine '" + o.noms.front() +
                                  "' (one of: " + liste_noms() + ")");
    // Options meant for batches are refused for the other routines rather than silently ignored.
    const bool lot = choisie->corps == Experience::test53 || choisie->corps == Experience::test51;
    if (o.jobs && !lot)
      throw Commun::ErreurOptions("--jobs applies to the batches test53 and test51 only");
    if (o.journal && !lot)
      throw Commun::ErreurOptions("--log applies to the batches test53 and test51 only");
    if (o.remplace && !lot)
      throw Commun::ErreurOptions("--replace applies to the batches test53 and test51 only");
    if (o.max_pas && !lot)
      throw Commun::ErreurOptions("--max-steps applies to the batches test53 and test51 only");
    // Refused for every routine, batches included.
    if (o.sortie || o.reprise)
      throw Commun::ErreurOptions("--output and --resume are longemur's own");
    // Only a progression set to true is refused; unset or false passes with any routine.
    if (o.progression.value_or(false) && !lot)
      throw Commun::ErreurOptions("--progress applies to the batches test53 and test51 only");
    if (o.configuration && !lit_la_configuration(*choisie))
      throw Commun::ErreurOptions(
          "--config applies to the routines that read the configuration only (" +
          std::string(choisie->nom) + " reads none)");
    if (!o.surcharges.empty() && !lit_la_configuration(*choisie))
      throw Commun::ErreurOptions("--set applies to the routines that read the configuration only");
    Experience::applique(o, ctx);
    ctx.out = &out;
    ctx.err = &err;
    ctx.err_terminal = err_terminal;
    ctx.commande.assign(argv, argv + argc);
    // Called once ctx is filled, and still inside the try, so that an ErreurOptions it throws is
    // reported as a refused command line.
    if (lot) Experience::prepare_lot(o, ctx, "longemur-diag", err);
  } catch (const Commun::ErreurOptions& e) {
    return Commun::refuse("longemur-diag", usage_diag, e, err);
  }
  // choisie cannot be null here, since an unknown name has already returned. Outside the try, an
  // exception from the routine goes to Plateforme::execute and not to the handler above.
  const int statut = Plateforme::execute(
      [&] { Experience::indique_configuration(ctx, [&] { choisie->corps(ctx); }); }, out, err);
  // After a fatal error the terminal's last line is the fatal line, whole.
  out.flush();
  // The last argument is true only when the routine succeeded, descriptors 1 and 2 share a
  // terminal and out's last line is still open.
  Experience::rappelle_graine(
      ctx, "longemur-diag", err,
      statut == 0 && Plateforme::meme_terminal(1, 2) && Plateforme::ligne_ouverte(out));
  return statut;
}

}  // namespace Diag
