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

namespace Main {

namespace {

constexpr const char* usage_diag =
    "usage: longemur-diag NAME [--seed S] [--config PATH] [--jobs N] [--set KEY=VALUE]... "
    "[--help]\n";

void run_52(Contexte& ctx) {
  test52(ctx);
}
void run_50(Contexte& ctx) {
  test50(ctx);
}

constexpr routine table_routines[] = {
    {"test1", test1},   {"test2", test2},   {"test3", test3},   {"test4", test4},
    {"test5", test5},   {"test6", test6},   {"test7", test7},   {"test8", test8},
    {"test10", test10}, {"test50", run_50}, {"test51", test51}, {"test52", run_52},
    {"test53", test53},
};

std::string liste_noms() {
  std::string s;
  for (const routine& r : table_routines) s += std::string(s.empty() ? "" : " ") + r.nom;
  return s;
}

// Whether r reads the configuration, where --set applies.
bool lit_la_configuration(const routine& r) {
  for (const auto corps : {test2, test3, test6, run_50, test51, run_52, test53})
    if (r.corps == corps) return true;
  return false;
}

const routine* cherche(const std::string& nom) {
  for (const routine& r : table_routines)
    if (nom == r.nom) return &r;
  return nullptr;
}

}  // namespace

std::span<const routine> routines_diagnostic() {
  return table_routines;
}

int principal_diag(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const routine* choisie = nullptr;
  Contexte ctx;
  try {
    const options_commande o = lire_options(arguments);
    if (o.aide) {
      out << usage_diag
          << "Runs one diagnostic routine, evolution run or batch by name; --seed and\n"
          << "--config work as for longemur, and so does --jobs for the batches test53\n"
          << "and test51, and --set KEY=VALUE for the routines that read the\n"
          << "configuration (test2, test3, test6, test50 to test53); the keys:\n"
          << aide_cles() << "NAME: " << liste_noms() << '\n';
      return Plateforme::execute([] {}, out, err);  // 2 when the help cannot be written
    }
    if (o.noms.size() != 1)
      throw ErreurOptions(o.noms.empty()
                              ? "a routine name is needed"
                              : "one routine name expected, got " + std::to_string(o.noms.size()));
    choisie = cherche(o.noms.front());
    if (choisie == nullptr) throw ErreurOptions("unknown routine '" + o.noms.front() + "'");
    if (o.jobs && choisie->corps != test53 && choisie->corps != test51)
      throw ErreurOptions("--jobs applies to the batches test53 and test51 only");
    if (!o.surcharges.empty() && !lit_la_configuration(*choisie))
      throw ErreurOptions("--set applies to the routines that read the configuration only");
    applique(o, ctx);
    ctx.out = &out;
    ctx.err = &err;
  } catch (const ErreurOptions& e) {
    err << "longemur-diag: " << e.what() << '\n' << usage_diag << "NAME: " << liste_noms() << '\n';
    err.flush();
    return 2;
  }
  return Plateforme::execute([&] { choisie->corps(ctx); }, out, err);
}

}  // namespace Main
