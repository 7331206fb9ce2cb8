// The command line of longemur-check.
#include "check/demande.hpp"

namespace Verif {

// Holds the checking form alone; aide_verif adds the --count-adj form as a second line. The
// closing newline is part of the string because that second line is joined straight onto it.
const std::string_view usage_verif =
    "usage: longemur-check [--config PATH] [--from-batch] [--walk X,Y]... [--svg PATH] [FILE]\n";

namespace {

// Nothing ties this text to the table in lire_demande: a row added there is parsed without
// appearing here, so the two have to be kept in step by hand.
constexpr const char* aide =
    "Checks programs on the grid of a configuration file: for each program, the\n"
    "score of the walk from every free interior start, and whether every one of\n"
    "them enters all the cells to visit (the program is then optimal on the grid).\n"
    "\n"
    "Programs are read from FILE, or from standard input without FILE or with \"-\",\n"
    "one after another, each in the printer's layout of longemur, as in\n"
    "  (SI (e)\n"
    "      (ouest)\n"
    "      (est))\n"
    "or in the compact form Si(E, Ouest, Est); blanks and line breaks are free and\n"
    "\"#\" starts a comment that runs to the end of its line.\n"
    "\n"
    "  --config PATH  the grid of PATH instead of \"configuration\" in the working\n"
    "                 directory; a log read with --from-batch gives its own grid\n"
    "  --from-batch   FILE is the output of longemur or its log (--log): check every\n"
    "                 optimal program it reports, and the simplified version of each\n"
    "  --walk X,Y     also draw the walk of every program from the cell (X,Y): the\n"
    "                 grid with S at the start and, on each cell entered, the number\n"
    "                 of the move that entered it (1 for the first move; * a cell to\n"
    "                 visit never entered), then the cells entered and the stop: the\n"
    "                 move refused (nord, ouest, est, sud) and why, or the decision\n"
    "                 that is not a move; may be given several times\n"
    "  --svg PATH     also draw each program as an SVG picture: the grid, the score\n"
    "                 of every start on a colour scale and the walks asked for;\n"
    "                 PATH is the picture of the only program read, or an existing\n"
    "                 directory that receives program-N.svg for program N\n"
    "  --count-adj PATH  count the cells to visit of the grid of PATH (the free\n"
    "                 cells with a wall among their eight neighbours) and print the\n"
    "                 count, then the header line \"nb cases adj: N\" to write in PATH;\n"
    "                 status 1 when PATH says another count\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Output: a \"grid:\" line, then per program the lines \"program N:\" (where it was\n"
    "read), \"compact:\", \"height:\", \"scores:\" followed by the map (x across, y\n"
    "down, # a wall), \"complete: K of M starts score A\", \"incomplete:\" listing the\n"
    "other starts (only when there are some) and \"verdict: optimal\" or \"verdict:\n"
    "not optimal\", then each walk asked for; a last \"summary:\" line.\n"
    "\n"
    "Exit status: 0 when every program is optimal on the grid, 1 when one is not,\n"
    "2 on bad input (option, file, program text or configuration) or when a\n"
    "picture cannot be written.\n";

// Accepts digits alone, so a sign, a blank or an empty text gives nullopt. The limit of nine
// characters keeps the largest result at 999999999, within a 32-bit int, so the loop needs no
// overflow test. Leading zeros count towards the nine: "007" gives 7, but ten zeros are refused.
std::optional<int> entier(std::string_view t) {
  if (t.empty() || t.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    // For "42", v goes from 0 to 4, then to 4 * 10 + 2 = 42.
    v = v * 10 + (c - '0');
  }
  return v;
}

// "X,Y" with two decimal integers.
std::optional<Commun::CaseXY> case_de(std::string_view t) {
  // Only the first comma splits; a second one stays in the right part, where entier refuses it:
  // "3,4,5" leaves "4,5" for y.
  const std::size_t virgule = t.find(',');
  if (virgule == std::string_view::npos) return std::nullopt;
  const auto x = entier(t.substr(0, virgule));
  // With the comma last, as in "3,", virgule + 1 equals the size, which substr accepts; the empty
  // part then fails in entier.
  const auto y = entier(t.substr(virgule + 1));
  if (!x || !y) return std::nullopt;
  return Commun::CaseXY{*x, *y};
}

}  // namespace

std::string aide_verif() {
  return std::string(usage_verif) + "       longemur-check --count-adj PATH\n" + aide;
}

// Works in two steps: analyse_options is given handlers that fill d by reference, then the
// combination test looks at the finished d. A handler throws on a bad value, so a partly filled
// Demande is not returned.
Demande lire_demande(std::span<const std::string> arguments) {
  Demande d;
  // One row per option: a new option is a new row and a field of Demande.
  const Commun::Option options[] = {
      {"--from-batch", false, [&](const std::string&) { d.depuis_lot = true; }},
      {"--config", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--config expects a file path, got an empty one");
         d.configuration = v;
         // The path alone cannot tell a default from a given one, as "--config configuration"
         // leaves the same text; the --count-adj test below relies on this flag.
         d.configuration_donnee = true;
       }},
      {"--walk", true,
       [&](const std::string& v) {
         // case_de checks the form only; no grid is known here, so a cell outside it gets past
         // this point.
         const auto c = case_de(v);
         if (!c)
           throw Commun::ErreurOptions("--walk expects a cell X,Y (two integers from 0), got '" +
                                       v + "'");
         d.marches.push_back(*c);
       }},
      {"--count-adj", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions(
               "--count-adj expects a configuration's path, got an empty one");
         d.compte_adj = v;
       }},
      {"--svg", true,
       [&](const std::string& v) {
         if (v.empty())
           throw Commun::ErreurOptions("--svg expects a file or directory path, got an empty one");
         d.images = v;
       }},
  };
  d.standard = Commun::analyse_options(arguments, options, [&](const std::string& a) {
    // A set fichier means a FILE was already taken; testing before the assignment keeps the first
    // name for the message.
    if (d.fichier)
      throw Commun::ErreurOptions("more than one FILE: '" + *d.fichier + "' and '" + a + "'");
    d.fichier = a;
  });
  // Tested after parsing, so the order of the options does not matter. d.standard is not part of
  // it: --help or --version beside --count-adj passes this test.
  if (d.compte_adj &&
      (d.configuration_donnee || d.depuis_lot || !d.marches.empty() || d.images || d.fichier))
    throw Commun::ErreurOptions("--count-adj takes no other option and no FILE");
  return d;
}

}  // namespace Verif
