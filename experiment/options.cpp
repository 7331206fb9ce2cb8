// The command-line options of longemur and longemur-diag: --seed S,
// --config PATH, --jobs N, --set KEY=VALUE, --log FILE, --output FILE,
// --replace, --resume LOG (longemur's), --progress,
// --no-progress, -h/--help and --version. They change where seeds and the
// configuration come from, how many runs are made at a time, which header
// fields are overridden and what is recorded beside the output, never what a
// run prints for given parameters.
#include "experiment/options.hpp"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/conseils.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "experiment/reprise.hpp"
#include "platform/sortie.hpp"
#include "platform/terminal.hpp"

namespace Experience {

namespace {

// Also handed to refuse when the command line is bad, so it must make sense without the help text
// that follows it in prepare_longemur.
constexpr const char* usage_longemur =
    "usage: longemur [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... [--log FILE] "
    "[--output FILE] [--replace] [--max-steps N] [--resume LOG] [--[no-]progress] [--help]\n";

// The help is cut in two because prepare_longemur puts the text of aide_cles() between the halves;
// this one therefore has to end on its "the keys:" line.
constexpr const char* aide_longemur =
    "Runs a batch of 30 evolution runs on a configuration file and prints each\n"
    "run's statistics, the optimal programs found and a summary.\n"
    "\n"
    "  --seed S       replay: the generator starts in the state of seed S and run k\n"
    "                 of the batch is seeded with S+k (S unsigned 64-bit, decimal or\n"
    "                 0x-hexadecimal); without it the batch draws S from the system and\n"
    "                 says it on standard error when that is a terminal\n"
    "  --config PATH  read PATH instead of \"configuration\" in the working directory\n"
    "  --jobs N       make N runs at a time (default 1, at most 1024; 0: one per CPU\n"
    "                 the process may use, its affinity mask and cgroup CPU quota);\n"
    "                 the output is the same, byte for byte, whatever N\n"
    "  --set KEY=VALUE  take VALUE for one header field of the configuration, at every\n"
    "                 read, as if its line said it (repeatable; the last one of a key\n"
    "                 counts); the keys:\n";

constexpr const char* aide_longemur_fin =
    "  --log FILE     also write the batch's record to FILE as JSON Lines: the\n"
    "                 configuration and seed, every generation, every run, the summary\n"
    "  --output FILE  write the text output to FILE instead of standard output (the\n"
    "                 same bytes)\n"
    "  --max-steps N  let the batch state up to N walk steps (default 1e12): runs x\n"
    "                 programs x walks x cells x generations, as the configuration\n"
    "                 and --set give them; a batch past it is refused before it starts\n"
    "  --replace      let --log and --output replace a file that holds a longemur log\n"
    "                 or batch output (without it such a file is refused and left as\n"
    "                 it was)\n"
    "  --resume LOG   continue the stopped batch that the log LOG records: the runs it\n"
    "                 records as finished are not made again, the others are made with\n"
    "                 their own seeds, LOG and the --output FILE are continued (cut\n"
    "                 back to the last run both hold whole); the configuration, its\n"
    "                 overrides and the first seed are LOG's (--config, --set, --seed,\n"
    "                 when given, must be the same); the result is the uninterrupted\n"
    "                 batch's, at any --jobs; status 0 and nothing done when LOG's\n"
    "                 batch is complete, 2 when it cannot be continued\n"
    "  --progress     show a progress line on standard error (default: when it is a\n"
    "                 terminal); --no-progress: never\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n";

constexpr const char* statuts_longemur =
    "\n"
    "Exit status: 0 when the batch has run to its end (whether or not its runs found\n"
    "an optimal program; a run past a bound of one run counts as failed), 2 on a bad\n"
    "command line, a configuration that cannot be read, a process-wide limit or\n"
    "output that cannot be written.\n";

// The value of --jobs: decimal digits, 0 to max_jobs.
int lire_jobs(const std::string& texte) {
  // The bound is tested before each digit is taken in, so v stays within ten times max_jobs plus 9
  // and cannot overflow, however long the text. With max_jobs at 1024, "10245" leaves the loop as
  // 10245 and is refused below, while a sixth digit would set -1. Leading zeros pass: "008" gives
  // 8.
  int v = 0;
  for (const char c : texte) {
    if (c < '0' || c > '9' || v > max_jobs) {
      v = -1;
      break;
    }
    v = v * 10 + (c - '0');
  }
  // An empty text leaves v at 0, which is a valid value, hence its own test.
  if (texte.empty() || v < 0 || v > max_jobs)
    throw Commun::ErreurOptions(
        "--jobs expects a number of runs at a time from 0 (one per core) to " +
        std::to_string(max_jobs) + ", got '" + texte + "'");
  return v;
}

// The value of --max-steps: a count of walk steps, digits with an optional
// exponent (1e13), at least 1 and at most 1e18.
double lire_max_pas(const std::string& texte) {
  // Without an 'e', substr(0, npos) takes the whole text as the mantissa and the exponent is "0";
  // "1e13" splits into "1" and "13". A capital E is not split off, so it fails the digit test.
  const std::size_t e = texte.find('e');
  // Stricter than stod, which would accept signs, leading spaces, a decimal point or trailing
  // text.
  const auto chiffres = [](std::string_view s) {
    return !s.empty() && s.size() <= 19 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string_view mantisse = std::string_view(texte).substr(0, e);
  const std::string_view exposant =
      e == std::string::npos ? std::string_view("0") : std::string_view(texte).substr(e + 1);
  double v = 0;
  // Two exponent digits at most keep stoi in range and the product finite (below 1e118). A
  // malformed text such as "1e" or "e5" leaves v at 0, which the range test below refuses with the
  // same message.
  if (chiffres(mantisse) && chiffres(exposant) && exposant.size() <= 2)
    v = std::stod(std::string(mantisse)) * std::pow(10.0, std::stoi(std::string(exposant)));
  if (!(v >= 1 && v <= 1e18))
    throw Commun::ErreurOptions(
        "--max-steps expects a number of walk steps from 1 to 1e18 (digits, or as 1e13), got '" +
        texte + "'");
  return v;
}

// "PROGRAMME: seed S (replay with --seed S)" and its line feed.
std::string ligne_graine(std::string_view programme, std::uint64_t s) {
  const std::string graine = std::to_string(s);
  return std::string(programme) + ": seed " + graine + " (replay with --seed " + graine + ")\n";
}

}  // namespace

// The handlers capture o by reference and fill it while analyse_options runs. Most assign, so a
// later call replaces the earlier value; --set appends, which keeps the overrides in order. The
// optional fields stay empty when their option is absent, and applique and prepare_lot rely on
// that to tell "not given" from a given value.
OptionsCommande lire_options(std::span<const std::string> arguments) {
  OptionsCommande o;
  // One row per option: a new option is a new row and a field of OptionsCommande.
  const Commun::Option options[] = {
      {"--seed", true,
       [&](const std::string& v) {
         // The result is stored before it is tested: an empty optional means the text was no
         // 64-bit integer, and the throw then abandons o.
         o.graine = Commun::lire_entier_64(v);
         if (!o.graine)
           throw Commun::ErreurOptions(
               "--seed expects an unsigned 64-bit integer (decimal or 0x-hex), got '" + v + "'");
       }},
      {"--config", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--config expects a file path, got an empty one");
         o.configuration = v;
       }},
      {"--jobs", true, [&](const std::string& v) { o.jobs = lire_jobs(v); }},
      {"--set", true, [&](const std::string& v) { o.surcharges.push_back(lire_surcharge(v)); }},
      {"--log", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--log expects a file path, got an empty one");
         o.journal = v;
       }},
      {"--output", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--output expects a file path, got an empty one");
         o.sortie = v;
       }},
      {"--resume", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--resume expects the path of a log, got an empty one");
         o.reprise = v;
       }},
      {"--replace", false, [&](const std::string&) { o.remplace = true; }},
      {"--max-steps", true, [&](const std::string& v) { o.max_pas = lire_max_pas(v); }},
      {"--progress", false, [&](const std::string&) { o.progression = true; }},
      {"--no-progress", false, [&](const std::string&) { o.progression = false; }},
  };
  // Arguments that are not options are collected, not refused: whether they are allowed is the
  // caller's decision, and prepare_longemur accepts none.
  const Commun::Standard s = Commun::analyse_options(
      arguments, options, [&](const std::string& n) { o.noms.push_back(n); });
  o.aide = s.aide;
  o.version = s.version;
  return o;
}

// The seeding done here is complete in itself, but for a batch prepare_lot runs afterwards and
// replaces both the generator's state and the source of seeds.
void applique(const OptionsCommande& o, Contexte& ctx) {
  if (o.graine) {
    ctx.gen.graine(*o.graine);
    ctx.graines = Plateforme::source_suite(*o.graine);
  } else {
    ctx.gen.graine(0);
    ctx.graines = Plateforme::source_systeme();
  }
  if (o.configuration) ctx.configuration = *o.configuration;
  // Kept apart from the path because --config may name the default file itself;
  // indique_configuration adds its hint only when this is false.
  ctx.configuration_donnee = o.configuration.has_value();
  if (o.jobs) ctx.jobs = *o.jobs;
  ctx.surcharges = o.surcharges;
}

// Call it after ctx.err_terminal is set, since that decides whether the seed is announced.
void prepare_lot(const OptionsCommande& o, Contexte& ctx, std::string_view programme,
                 std::ostream& err) {
  // Drawn once and then used as if given: the generator, the seed sequence and graine_lot all take
  // the same s, so the announced value is enough to replay the batch.
  const std::uint64_t s = o.graine ? *o.graine : Plateforme::graine_systeme();
  ctx.gen.graine(s);
  ctx.graines = Plateforme::source_suite(s);
  ctx.graine_lot = s;
  ctx.journal = o.journal;
  ctx.sortie = o.sortie;
  ctx.remplace = o.remplace;
  // Without the option, the bound already in ctx stands.
  if (o.max_pas) ctx.max_pas = *o.max_pas;
  ctx.progression = o.progression;
  // Read again by rappelle_graine, which repeats the line only for a drawn seed.
  ctx.graine_tiree = !o.graine;
  if (!o.graine && ctx.err_terminal) {
    // Only on a terminal: in a file or a pipe the streams stay as they always were.
    err << ligne_graine(programme, s);
    err.flush();
  }
}

// The missing file is looked for only once corps has failed, so a readable configuration costs no
// extra check.
void indique_configuration(const Contexte& ctx, const std::function<void()>& corps) {
  try {
    corps();
  } catch (const ErreurConfiguration& e) {
    std::error_code ec;
    // symlink_status does not follow links: a dangling link counts as an existing entry and keeps
    // its original error. The error_code overload reports a failed lookup through ec instead of
    // throwing, and any type other than not_found lets the first error through.
    if (ctx.configuration_donnee || std::filesystem::symlink_status(ctx.configuration, ec).type() !=
                                        std::filesystem::file_type::not_found)
      throw;
    // Same exception type as the one caught, so handlers further out treat it alike.
    throw ErreurConfiguration(std::string(e.what()) + " (no file \"" + ctx.configuration +
                              "\" in the working folder: " + conseil_configuration() + ")");
  }
}

void rappelle_graine(const Contexte& ctx, std::string_view programme, std::ostream& err,
                     bool saut_de_ligne) {
  // The last test also guards the dereference of graine_lot below.
  if (!ctx.graine_tiree || !ctx.err_terminal || !ctx.graine_lot) return;
  if (saut_de_ligne) err << '\n';
  err << ligne_graine(programme, *ctx.graine_lot);
  err.flush();
}

std::optional<int> prepare_longemur(int argc, const char* const* argv, Contexte& ctx,
                                    std::ostream& out, std::ostream& err, bool err_terminal) {
  // Skips the program name; with argc at 0 both ends are argv and the list is empty, where argv +
  // 1 would run past the end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    const OptionsCommande o = lire_options(arguments);
    if (!o.noms.empty())
      throw Commun::ErreurOptions("unexpected argument '" + o.noms.front() + "'");
    const std::string aide = std::string(usage_longemur) + aide_longemur + aide_cles() +
                             aide_longemur_fin + statuts_longemur;
    // Help and version are answered before ctx is touched and before any seed is drawn. Running
    // them through execute turns a failed write into its exit status.
    if (const Commun::Standard s{o.aide, o.version};
        Commun::demande_standard(s))  // 2 when out fails
      return Plateforme::execute([&] { Commun::ecrit_standard(s, "longemur", aide, out); }, out,
                                 err);
    // The order matters: applique sets the configuration path, overrides and jobs, and
    // err_terminal must be in ctx before prepare_lot reads it.
    applique(o, ctx);
    ctx.out = &out;
    ctx.err = &err;
    ctx.err_terminal = err_terminal;
    ctx.commande.assign(argv, argv + argc);
    // A resumed batch bypasses prepare_lot, because its first seed comes from the log and none may
    // be drawn or announced here; what prepare_reprise returns is passed on to the caller.
    if (o.reprise) return prepare_reprise(o, ctx, err);
    prepare_lot(o, ctx, "longemur", err);
    return std::nullopt;
  } catch (const Commun::ErreurOptions& e) {
    return Commun::refuse("longemur", usage_longemur, e, err);
  } catch (const ErreurReprise& e) {
    // Gives the reason without the usage line: the command line was well formed, it is the log
    // that cannot be continued.
    err << "longemur: cannot resume: " << e.what() << '\n';
    err.flush();
    return 2;
  } catch (const Plateforme::Interruption& i) {
    // Stopped before the batch began (a long hash of the configuration): by
    // the signal, as a batch is.
    out.flush();
    // The flush above comes first because a process ended by a signal does not empty its stream
    // buffers.
    Plateforme::termine_par(i.signal);
  }
}

// Two stages: prepare_longemur settles the command line and may end the program, then the batch
// runs inside execute, which turns what escapes it into a status. The seed reminder comes after
// both, whatever that status is.
int principal_longemur(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                       bool err_terminal) {
  Contexte ctx;
  if (const auto fin = prepare_longemur(argc, argv, ctx, out, err, err_terminal)) return *fin;
  const int statut = Plateforme::execute(
      [&] {
        try {
          // The batch runs inside indique_configuration so that a missing default file gets its
          // hint before the error reaches execute.
          indique_configuration(ctx, [&] { test53(ctx); });
        } catch (const Plateforme::Interruption& i) {
          // Stopped by a signal: how to go on, after what was printed.
          out.flush();
          // out is flushed first so that, on a shared terminal, this line lands below the results
          // already printed. The rethrow leaves the ending itself to execute.
          err << ligne_reprise(ctx, i.signal);
          err.flush();
          throw;
        }
      },
      out, err);
  // After a fatal error the terminal's last line is the fatal line, whole.
  out.flush();
  // A line feed is asked for only when the batch succeeded, descriptors 1 and 2 are the same
  // terminal and out's last line is still open; otherwise it would add a blank line.
  rappelle_graine(ctx, "longemur", err,
                  statut == 0 && Plateforme::meme_terminal(1, 2) && Plateforme::ligne_ouverte(out));
  return statut;
}

}  // namespace Experience
