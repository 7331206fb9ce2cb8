// The command-line options of longemur and longemur-diag: --seed S,
// --config PATH, --jobs N, --set KEY=VALUE and --help. They change where seeds
// and the configuration come from, how many runs are made at a time and which
// header fields are overridden, never what a run prints for given parameters.
#include "experiment/options.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "experiment/configuration.hpp"
#include "experiment/contexte.hpp"
#include "experiment/lot.hpp"
#include "platform/sortie.hpp"

namespace Main {

namespace {

constexpr const char* usage_longemur =
    "usage: longemur [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... [--help]\n";

constexpr const char* aide_longemur =
    "Runs a batch of 30 evolution runs on a configuration file and prints each\n"
    "run's statistics, the optimal programs found and a summary.\n"
    "\n"
    "  --seed S       replay: the generator starts in the state of seed S and run k\n"
    "                 of the batch is seeded with S+k (S unsigned 64-bit, decimal or\n"
    "                 0x-hexadecimal); without it every run takes a system seed\n"
    "  --config PATH  read PATH instead of \"configuration\" in the working directory\n"
    "  --jobs N       make N runs at a time (default 1; 0: one per core, at most 1024);\n"
    "                 the output is the same, byte for byte, whatever N\n"
    "  --set KEY=VALUE  take VALUE for one header field of the configuration, at every\n"
    "                 read, as if its line said it (repeatable; the last one of a key\n"
    "                 counts); the keys:\n";

constexpr const char* aide_longemur_fin = "  --help         print this help and exit\n";

// The value of --jobs: decimal digits, 0 to max_jobs.
int lire_jobs(const std::string& texte) {
  int v = 0;
  for (const char c : texte) {
    if (c < '0' || c > '9' || v > max_jobs) {
      v = -1;
      break;
    }
    v = v * 10 + (c - '0');
  }
  if (texte.empty() || v < 0 || v > max_jobs)
    throw ErreurOptions("--jobs expects a number of runs at a time from 0 (one per core) to " +
                        std::to_string(max_jobs) + ", got '" + texte + "'");
  return v;
}

}  // namespace

options_commande lire_options(std::span<const std::string> arguments) {
  options_commande o;
  for (std::size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view a = arguments[k];
    if (a == "--help") {
      o.aide = true;
    } else if (est_option(a, "--seed")) {
      const std::string v = valeur_option(arguments, k, "--seed", a);
      o.graine = lire_entier_64(v);
      if (!o.graine)
        throw ErreurOptions("--seed expects an unsigned 64-bit integer (decimal or 0x-hex), got '" +
                            v + "'");
    } else if (est_option(a, "--config")) {
      const std::string v = valeur_option(arguments, k, "--config", a);
      if (v.empty()) throw ErreurOptions("--config expects a file path, got an empty one");
      o.configuration = v;
    } else if (est_option(a, "--jobs")) {
      o.jobs = lire_jobs(valeur_option(arguments, k, "--jobs", a));
    } else if (est_option(a, "--set")) {
      o.surcharges.push_back(lire_surcharge(valeur_option(arguments, k, "--set", a)));
    } else if (a.size() > 1 && a[0] == '-') {
      throw ErreurOptions("unknown option '" + std::string(a) + "'");
    } else {
      o.noms.emplace_back(a);
    }
  }
  return o;
}

void applique(const options_commande& o, Contexte& ctx) {
  if (o.graine) {
    ctx.gen.graine(*o.graine);
    ctx.graines = Plateforme::source_suite(*o.graine);
  } else {
    ctx.gen.graine(0);
    ctx.graines = Plateforme::source_systeme();
  }
  if (o.configuration) ctx.configuration = *o.configuration;
  if (o.jobs) ctx.jobs = *o.jobs;
  ctx.surcharges = o.surcharges;
}

std::optional<int> prepare_longemur(int argc, const char* const* argv, Contexte& ctx,
                                    std::ostream& out, std::ostream& err) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  try {
    const options_commande o = lire_options(arguments);
    if (!o.noms.empty()) throw ErreurOptions("unexpected argument '" + o.noms.front() + "'");
    if (o.aide) {
      out << usage_longemur << aide_longemur << aide_cles() << aide_longemur_fin;
      return Plateforme::execute([] {}, out, err);  // 2 when the help cannot be written
    }
    applique(o, ctx);
    ctx.out = &out;
    ctx.err = &err;
    return std::nullopt;
  } catch (const ErreurOptions& e) {
    err << "longemur: " << e.what() << '\n' << usage_longemur;
    err.flush();
    return 2;
  }
}

}  // namespace Main
