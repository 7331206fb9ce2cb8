// The command line of longemur-report.
#include "report/options_rapport.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/sortie.hpp"

namespace Rapport {

// This line and the help below are written by hand, not built from the option table in
// lit_options, so a new option has to be added to both as well.
const char* const usage_rapport =
    "usage: longemur-report [FILE...] [--config PATH] [--z Z] [--csv FILE] [--plot "
    "FILE.svg|FILE.png] "
    "[--html FILE] [--analysis FILE] [--curves FILE] [--runs] [--compare A B]\n";

const char* const aide_rapport =
    "Reads the output of a longemur batch or its log (--log), from each FILE (a folder: the\n"
    "logs, *.jsonl, it holds) or from standard input when FILE is absent or \"-\", and prints for "
    "every generation i the runs that found\n"
    "an optimal program by generation i, P(M,i), the runs needed R(z) and the effort\n"
    "I(M,i,z) = M x (i+1) x R(z), then the minimum. Several inputs of one configuration are\n"
    "pooled into one table; inputs of different configurations are refused.\n"
    "\n"
    "  --config PATH  the configuration a text output ran on, for the population size M\n"
    "                 (default: configuration); a log records its own\n"
    "  --z Z          the wanted probability of success, 0 < Z < 1 (default: 0.99)\n"
    "  --csv FILE     also writes the table to FILE as CSV (\"-\": the CSV on standard\n"
    "                 output, in place of the table)\n"
    "  --compare      compares the runs of B with those of A, the baseline (each a\n"
    "                 batch output, a log or a folder of logs pooled): the success\n"
    "                 counts by Fisher's exact test with the difference of rates and its\n"
    "                 95% Newcombe interval, the time to success over every run by the\n"
    "                 log-rank test (failures censored at their last generation), the\n"
    "                 generations of the successful runs only by the Mann-Whitney U test\n"
    "                 (exact when small) with A12, and the least effort of each with its\n"
    "                 bootstrap and Wilson 95% intervals; --csv writes it as CSV, --plot\n"
    "                 draws both success curves on one figure\n"
    "  --curves FILE  also writes the success curve of the runs (Kaplan-Meier, with its\n"
    "                 pointwise 95% interval) to FILE as CSV; with --compare, both\n"
    "  --plot FILE    also draws P(M,i), I(M,i,z) and every run's scores to FILE (.svg or .png),\n"
    "                 with python3-matplotlib\n"
    "  --html FILE    also writes one self-contained page of the batch to FILE: the\n"
    "                 configuration, the effort, the runs, and every optimal program\n"
    "                 with its grid and its walk from any start chosen on the page\n"
    "  --runs         prints the table of the runs in place of the effort table: how\n"
    "                 each ended, its seed and its best program (score, the generation\n"
    "                 that first reached it, size, height, program), as a log records\n"
    "                 them (\"-\" for what a text output does not record)\n"
    "  --analysis FILE with --html, the page also shows the exact analysis of the batch\n"
    "                 (longemur-analyse LOG --jsonl FILE, LOG the one input): its figures,\n"
    "                 the classes of optimal programs, and each line of descent, whose\n"
    "                 steps the page's viewer shows with their walks\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Exit status: 0 when the table is printed and the figure and page asked for are\n"
    "written, or when the figure is left out for want of python3-matplotlib (a message\n"
    "says so); 1 when the table is printed but drawing the figure failed (for instance\n"
    "a folder that does not exist); 2 on a bad command line, a configuration that\n"
    "cannot be read, an input that is not a batch's output or log, a configuration\n"
    "that cannot be known or differs between inputs, or a table or page that cannot\n"
    "be written.\n";

// Ignores the case of s only: suffixe must be given in lower case. "Effort.SVG" ends with ".svg".
bool finit_par(std::string s, std::string_view suffixe) {
  // The unsigned char parameter matters, because std::tolower is undefined for the negative values
  // a plain char can hold in a non-ASCII name.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  // Strictly longer, so a bare ".svg" with no name before it is refused.
  return s.size() > suffixe.size() && s.ends_with(suffixe);
}

namespace {

// Turns the text of --z into a number, or throws ErreurOptions quoting that text. "0.99" passes;
// "1", "0" and "0.99x" do not.
double lit_z(const std::string& texte) {
  char* fin = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a value left by an
  // earlier call would refuse a good number.
  errno = 0;
  const double z = std::strtod(texte.c_str(), &fin);
  // fin must reach the end of the text, which refuses trailing characters. The empty text needs
  // its own test, because there strtod stops at the start, which is also the end. The negated
  // range refuses "nan", which strtod reads as a number.
  if (texte.empty() || fin != texte.c_str() + texte.size() || errno != 0 || !(z > 0 && z < 1))
    throw Commun::ErreurOptions("--z expects a probability strictly between 0 and 1, found \"" +
                                texte + "\"");
  return z;
}

// Refuses options that do not go together.
void verifie_options(const OptionsRapport& o) {
  // These checks need all the options at once, so they run after parsing, whatever order the
  // options were typed in.
  if (o.comparer) {
    // A folder counts as one input here, however many logs it holds. With no input typed the count
    // is 0, since the default "-" has not been added yet.
    if (o.entrees.size() != 2)
      throw Commun::ErreurOptions(Plateforme::formate(
          "--compare expects two inputs, the baseline A and B (each a batch output, a log or a "
          "folder of logs), found %zu",
          o.entrees.size()));
    if (!o.page.empty())
      throw Commun::ErreurOptions("--compare makes no page: --html is for one set of runs");
    if (o.courses)
      throw Commun::ErreurOptions("--compare prints no runs table: --runs is for one set of runs");
  }
  // Only "-" clashes: with a file name, the runs table goes to standard output and the CSV to the
  // file. Under --compare this cannot be reached with --runs, refused just above.
  if (o.courses && o.csv == "-")
    throw Commun::ErreurOptions(
        "--runs prints the runs table on standard output, where --csv - would print the "
        "effort's CSV: give --csv a file");
}

}  // namespace

// Each option's function checks its own value and writes it into o while the arguments are read;
// then come the checks between options, and last the default input. Refusals are thrown as
// ErreurOptions, and standard receives what analyse_options returns.
OptionsRapport lit_options(std::span<const std::string> arguments, Commun::Standard& standard) {
  OptionsRapport o;
  // One row per option: a new option is a new row and a field of OptionsRapport.
  const Commun::Option options[] = {
      {"--config", true, [&](const std::string& v) { o.configuration = v; }},
      {"--z", true, [&](const std::string& v) { o.z = lit_z(v); }},
      {"--plot", true,
       [&](const std::string& v) {
         // The ending is checked while reading the command line, so a wrong one is refused before
         // any input is read.
         if (!finit_par(v, ".svg") && !finit_par(v, ".png"))
           throw Commun::ErreurOptions(
               "--plot expects a file name ending in .svg or .png, found \"" + v + "\"");
         o.trace = v;
       }},
      {"--html", true,
       [&](const std::string& v) {
         // An empty o.page means that no page was asked for, as verifie_options reads it, so an
         // empty name would pass for the option being absent.
         if (v.empty()) throw Commun::ErreurOptions("--html expects a file name, found \"\"");
         o.page = v;
       }},
      {"--compare", false, [&](const std::string&) { o.comparer = true; }},
      {"--runs", false, [&](const std::string&) { o.courses = true; }},
      {"--analysis", true,
       [&](const std::string& v) {
         if (v.empty()) throw Commun::ErreurOptions("--analysis expects a file name, found \"\"");
         o.analyse = v;
       }},
      {"--curves", true,
       [&](const std::string& v) {
         // Unlike --csv, this option does not take "-": the curves go to a named file only.
         if (v.empty() || v == "-")
           throw Commun::ErreurOptions("--curves expects a file name, found \"" + v + "\"");
         o.courbes = v;
       }},
      {"--csv", true,
       [&](const std::string& v) {
         // "-" is let through, as it asks for the CSV on standard output; its clash with --runs is
         // left to verifie_options.
         if (v.empty()) throw Commun::ErreurOptions("--csv expects a file name, found \"\"");
         o.csv = v;
       }},
  };
  // The last function receives the arguments that are inputs. They are kept in the order received,
  // which --compare relies on to tell the baseline A from B.
  standard = Commun::analyse_options(arguments, options, [&](const std::string& a) {
    // Standard input can be read only once, so a second "-" would find nothing left. Only "-" is
    // tested: a path given twice is accepted here.
    if (a == "-" && std::find(o.entrees.begin(), o.entrees.end(), a) != o.entrees.end())
      throw Commun::ErreurOptions("standard input (\"-\") given twice");
    o.entrees.push_back(a);
  });
  // Has to come before the default input is added: otherwise --compare with no input would report
  // one found instead of none.
  verifie_options(o);
  if (o.entrees.empty()) {
    o.entrees.push_back("-");
    // Tells this default apart from a "-" typed by the user, which leaves the same single entry in
    // o.entrees.
    o.entree_implicite = true;
  }
  return o;
}

}  // namespace Rapport
