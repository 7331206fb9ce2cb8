// longemur.Program, check, walk and svg: programs read by the tools' reader,
// scored from every start and walked by the checker's functions, drawn by the
// checker's picture.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "commun/images.hpp"
#include "commun/verification.hpp"
#include "python/liaison.hpp"
#include "trees/typage.hpp"
#include "trees/util.hpp"
#include "world/eval.hpp"

namespace Liaison {

namespace {

// A program read back from text: every stored height exact.
struct Programme {
  // Parsed once by the constructor and changed by none of the bindings below, which is what lets
  // equality, hash and pickling all rest on its compact text.
  Typage::prog pgm;
  explicit Programme(std::string_view texte) : pgm(Util::lire_prog(texte)) {}
};
using PtrProgramme = std::shared_ptr<Programme>;

// The simplified form, read back from its compact text so that its heights
// are exact (the simplifier stores 1 in the inner nodes it builds).
PtrProgramme simplifie(const Programme& p) {
  // The compact string is a temporary that lives until make_shared returns, so the constructor's
  // string_view stays valid while it is parsed. The result is a new program; p is left as it was.
  return std::make_shared<Programme>(Util::compact(Util::simpl_prog(p.pgm)));
}

// The decision on each of the 256 readings: bit k of reading r set when
// sensor k (N, NO, NE, O, E, SO, SE, S) sees a wall; the code of
// Eval::resultat each (see DECISIONS).
py::array_t<std::uint8_t> fonction(const Programme& p) {
  py::array_t<std::uint8_t> a(256);
  // Unchecked access skips the bounds test on each write, so the loop must stay within the 256
  // elements allocated above.
  auto v = a.mutable_unchecked<1>();
  for (int r = 0; r < 256; ++r) {
    Eval::capteurs c{};
    // For r = 5, binary 101, bits 0 and 2 are set: N and NE see a wall and the other six do not. r
    // = 0 is a reading with no wall, r = 255 one with walls all round.
    for (int k = 0; k < 8; ++k) c[static_cast<std::size_t>(k)] = (r >> k) & 1;
    v(r) = static_cast<std::uint8_t>(Eval::exec_prog(p.pgm, c));
  }
  return a;
}

// The decision on each free interior cell of the grid, [y, x]; -1 elsewhere.
py::array_t<std::int8_t> comportement(const Programme& p, const Configuration& c) {
  // The grid is indexed [x][y] while the array returned is [y, x], hence the swapped indices
  // below.
  const auto& g = c.p.grille;
  py::array_t<std::int8_t> a({c.p.hauteur, c.p.largeur});
  auto v = a.mutable_unchecked<2>();
  for (int y = 0; y < c.p.hauteur; ++y)
    for (int x = 0; x < c.p.largeur; ++x) {
      // Written before any test because the array is allocated uninitialised. Decision codes start
      // at 0, so -1 cannot be taken for one; this is also why the element type is signed here and
      // unsigned in fonction.
      v(y, x) = -1;
      // A border cell lacks some of its eight neighbours, so it is left out before its sensors are
      // read: with a width of 5, only x = 1 to 3 go on. The range tests come before the grid
      // access and short-circuit it.
      if (x < 1 || y < 1 || x >= c.p.largeur - 1 || y >= c.p.hauteur - 1 ||
          g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0)
        continue;
      Eval::capteurs s{};
      Eval::check_capteurs(x, y, g, s);
      v(y, x) = static_cast<std::int8_t>(Eval::exec_prog(p.pgm, s));
    }
  return a;
}

// A program's score map on a configuration, as longemur-check computes it.
struct Verification {
  // Shared with the Python object, so the program outlives the caller's own reference to it.
  PtrProgramme programme;
  // A copy, so the scores stay paired with the grid and nb_adj they were computed from, whatever
  // becomes of the caller's configuration.
  Configuration configuration;
  Commun::CarteScores carte;
};

// The checker is built on the copy held in v, not on c, and is dropped on return; only its score
// map is kept.
Verification verifie(const PtrProgramme& p, const Configuration& c) {
  Verification v{p, c, {}};
  Commun::Verificateur verif(v.configuration.p.grille, v.configuration.p.nb_adj);
  v.carte = verif.carte(p->pgm);
  return v;
}

// Builds a new array at each access, transposing scores[x][y] to [y, x], so writing to it from
// Python does not alter the check. Negative entries, which incomplets passes over, are copied as
// they are.
py::array_t<int> scores_numpy(const Verification& v) {
  py::array_t<int> a({v.configuration.p.hauteur, v.configuration.p.largeur});
  auto m = a.mutable_unchecked<2>();
  for (int y = 0; y < v.configuration.p.hauteur; ++y)
    for (int x = 0; x < v.configuration.p.largeur; ++x)
      m(y, x) = v.carte.scores[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
  return a;
}

// The starts whose walk does not score nb_adj, by x then y.
std::vector<std::pair<int, int>> incomplets(const Verification& v) {
  std::vector<std::pair<int, int>> r;
  // x is the outer loop, which gives the order by x then y.
  for (int x = 0; x < v.configuration.p.largeur; ++x)
    for (int y = 0; y < v.configuration.p.hauteur; ++y) {
      const int s = v.carte.scores[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)];
      // A negative score marks a cell that is not counted as a start. With nb_adj = 20, a cell
      // scoring 17 is listed, while 20 and -1 are both left out.
      if (s >= 0 && s != v.configuration.p.nb_adj) r.emplace_back(x, y);
    }
  return r;
}

// One literal walk, step by step.
struct Marche {
  PtrProgramme programme;
  // Kept because the reason, description and text of a walk are worked out on demand and need the
  // grid again.
  Configuration configuration;
  Commun::Parcours parcours;
};

// Only the range of the start is checked here, before the coordinates reach the grid: with a width
// of 16, x = 15 is accepted and x = 16 raises ValueError. What kind of cell it is does not matter
// at this point; a walk can end as "no start".
Marche marche(const PtrProgramme& p, const Configuration& c, std::pair<int, int> depart) {
  const auto [x, y] = depart;
  if (x < 0 || y < 0 || x >= c.p.largeur || y >= c.p.hauteur)
    throw py::value_error("start (" + std::to_string(x) + "," + std::to_string(y) +
                          ") outside the " + std::to_string(c.p.largeur) + " x " +
                          std::to_string(c.p.hauteur) + " grid");
  return Marche{p, c, Commun::trace_parcours(c.p.grille, x, y, p->pgm)};
}

// These strings are what Python sees as Walk.end, so changing one changes the interface. The
// switch has no default, which lets a compiler warn when an enumerator is not handled; the empty
// string is reached only by a value outside the cases.
const char* nom_fin(Commun::FinParcours f) {
  switch (f) {
    case Commun::FinParcours::PasDeDepart:
      return "no start";
    case Commun::FinParcours::Decision:
      return "decision";
    case Commun::FinParcours::Mur:
      return "wall";
    case Commun::FinParcours::DejaEntree:
      return "entered before";
  }
  return "";
}

// The checker's picture of p on c with the walks from departs.
std::string image(const PtrProgramme& p, const Configuration& c,
                  const std::vector<std::pair<int, int>>& departs, bool lignes_marches) {
  // Widened before multiplying, since 50000 x 50000 would overflow a 32-bit int. The test comes
  // first so that an oversized grid is refused before any scoring.
  if (static_cast<long long>(c.p.largeur) * c.p.hauteur > Commun::max_cases_image)
    throw py::value_error("a picture draws at most " + std::to_string(Commun::max_cases_image) +
                          " cells");
  const Verification v = verifie(p, c);
  std::vector<Commun::Parcours> marches;
  // Going through marche applies its range check to each start: one start outside the grid raises
  // ValueError and no picture is made. Only the steps are kept from each walk.
  for (const auto& d : departs) marches.push_back(marche(p, c, d).parcours);
  std::ostringstream out;
  Commun::OptionsImage o;
  o.lignes_marches = lignes_marches;
  Commun::image_programme(c.p.grille, v.carte, marches,
                          "compact: " + Util::compact(p->pgm) + "\ngrid: " + c.nom, out, o);
  return out.str();
}

// The class is held by shared_ptr, the same holder that Verification and Marche store, so Python
// and those results share one program.
void lie_programme(py::module_& m) {
  py::class_<Programme, PtrProgramme>(m, "Program")
      .def(py::init<std::string_view>(), py::arg("text"))
      .def_property_readonly("size", [](const Programme& p) { return p.pgm.racine().taille; })
      .def_property_readonly("height", [](const Programme& p) { return p.pgm.haut(); })
      .def_property_readonly("compact", [](const Programme& p) { return Util::compact(p.pgm); })
      .def_property_readonly("printed", [](const Programme& p) { return Util::texte(p.pgm); })
      .def("simplified", &simplifie)
      .def("function", &fonction)
      .def("behaviour", &comportement, py::arg("configuration"))
      .def("__str__", [](const Programme& p) { return Util::compact(p.pgm); })
      .def("__repr__",
           [](const Programme& p) {
             // Python's own repr of the string supplies the quotes and escapes.
             return "Program(" + py::repr(py::str(Util::compact(p.pgm))).cast<std::string>() + ")";
           })
      .def("__eq__",
           [](const Programme& a, const Programme& b) {
             // Must compare the same text that __hash__ hashes, so that equal programs have equal
             // hashes and work as dict keys or set members.
             return Util::compact(a.pgm) == Util::compact(b.pgm);
           })
      .def("__hash__", [](const Programme& p) { return py::hash(py::str(Util::compact(p.pgm))); })
      .def(py::pickle([](const Programme& p) { return Util::compact(p.pgm); },
                      [](const std::string& t) { return std::make_shared<Programme>(t); }));
  py::list decisions;
  // Names are appended in code order, so DECISIONS[code] names a value given by function() or
  // behaviour(). This relies on Rien being the last enumerator and on the codes running from 0
  // without a gap.
  for (int r = 0; r <= static_cast<int>(Eval::resultat::Rien); ++r)
    decisions.append(std::string(Commun::nom_resultat(static_cast<Eval::resultat>(r))));
  m.attr("DECISIONS") = py::tuple(decisions);
}

}  // namespace

void lie_programmes(py::module_& m) {
  // Bound before the functions that take a Program, because the signatures pybind11 writes into
  // docstrings show the Python name only for types already registered.
  lie_programme(m);
  // The program getter hands back the shared program, whereas the configuration getter returns by
  // value: changing what it gives leaves the check untouched.
  py::class_<Verification>(m, "Check")
      .def_property_readonly("program", [](const Verification& v) { return v.programme; })
      .def_property_readonly("configuration", [](const Verification& v) { return v.configuration; })
      .def_property_readonly("scores", &scores_numpy)
      .def_property_readonly("nb_adj", [](const Verification& v) { return v.carte.nb_adj; })
      .def_property_readonly("starts", [](const Verification& v) { return v.carte.nb_departs; })
      .def_property_readonly("complete", [](const Verification& v) { return v.carte.nb_complets; })
      .def_property_readonly("optimal", [](const Verification& v) { return v.carte.optimal(); })
      .def_property_readonly("incomplete", &incomplets)
      .def_property_readonly("text", [](const Verification& v) {
        std::ostringstream out;
        Commun::affiche_carte(v.configuration.p.grille, v.carte, out);
        return out.str();
      });
  py::class_<Marche>(m, "Walk")
      .def_property_readonly("program", [](const Marche& w) { return w.programme; })
      .def_property_readonly("configuration", [](const Marche& w) { return w.configuration; })
      .def_property_readonly("start",
                             [](const Marche& w) {
                               return std::pair<int, int>(w.parcours.depart.x, w.parcours.depart.y);
                             })
      .def_property_readonly("cells",
                             [](const Marche& w) {
                               // Copied into pairs, which pybind11 turns into a list of (x, y)
                               // tuples, in the order of entrees.
                               std::vector<std::pair<int, int>> v;
                               for (const auto& c : w.parcours.entrees) v.emplace_back(c.x, c.y);
                               return v;
                             })
      .def_property_readonly("score", [](const Marche& w) { return w.parcours.score; })
      .def_property_readonly("end", [](const Marche& w) { return nom_fin(w.parcours.fin); })
      .def_property_readonly(
          "decision",
          [](const Marche& w) { return std::string(Commun::nom_resultat(w.parcours.decision)); })
      .def_property_readonly(
          "reason",
          [](const Marche& w) { return Commun::raison_fin(w.configuration.p.grille, w.parcours); })
      .def_property_readonly("description",
                             [](const Marche& w) {
                               return Commun::description_marche(w.configuration.p.grille,
                                                                 w.parcours);
                             })
      .def_property_readonly("text", [](const Marche& w) {
        std::ostringstream out;
        Commun::affiche_parcours(w.configuration.p.grille, w.parcours, out);
        return out.str();
      });
  m.def("check", &verifie, py::arg("program"), py::arg("configuration"),
        "The walk score of program from every start of configuration's grid.");
  // The start arrives as a two-element Python sequence converted to a pair of ints.
  m.def("walk", &marche, py::arg("program"), py::arg("configuration"), py::arg("start"),
        "The walk of program from start (x, y), step by step.");
  m.def("_svg", &image, py::arg("program"), py::arg("configuration"), py::arg("walks"),
        py::arg("walk_lines") = true);
}

}  // namespace Liaison
