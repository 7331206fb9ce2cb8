// longemur.Configuration: a configuration read by the tools' reader, its
// --set overrides checked by the tools' checks, its grid as a numpy array.
#include "experiment/configuration.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sstream>
#include <string>

#include "platform/fichier.hpp"
#include "platform/nom_affichable.hpp"
#include "python/liaison.hpp"
#include "world/eval.hpp"

namespace Liaison {

namespace {

using Experience::parametres;

// The --set keys, in the order of the header values.
std::vector<std::string> cles() {
  std::vector<std::string> v;
  std::istringstream in(Experience::liste_cles_entete());
  for (std::string c; in >> c;) v.push_back(c);
  return v;
}

// The grid as an array of rows: [y, x], north first, 1 for a wall.
py::array_t<std::uint8_t> grille_numpy(const Eval::grille& g, int largeur, int hauteur) {
  py::array_t<std::uint8_t> a({hauteur, largeur});
  auto v = a.mutable_unchecked<2>();
  for (int y = 0; y < hauteur; ++y)
    for (int x = 0; x < largeur; ++x)
      v(y, x) = g[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] != 0 ? 1 : 0;
  return a;
}

// The cells to visit as an array like the grid's.
py::array_t<bool> a_visiter_numpy(const Configuration& c) {
  const parametres& p = c.p;
  py::array_t<bool> a({p.hauteur, p.largeur});
  auto v = a.mutable_unchecked<2>();
  for (int y = 0; y < p.hauteur; ++y)
    for (int x = 0; x < p.largeur; ++x)
      v(y, x) = x > 0 && y > 0 && x < p.largeur - 1 && y < p.hauteur - 1 &&
                p.grille[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] == 0 &&
                Eval::a_visiter(p.grille, x, y);
  return a;
}

Configuration lit(const std::string& chemin) {
  Configuration c;
  c.nom = chemin;
  c.chemin = chemin;
  relit(c);
  return c;
}

// The same configuration with the overrides "KEY=VALUE" after its own.
Configuration avec(const Configuration& c, const std::vector<std::string>& surcharges) {
  Configuration n = c;
  for (const std::string& s : surcharges) n.surcharges.push_back(Experience::lire_surcharge(s));
  relit(n);
  return n;
}

// A configuration of the grid g (rows [y, x], non-zero a wall) with the
// header values of modele and nb_adj counted on the grid.
Configuration depuis_grille(py::array_t<long long, py::array::c_style | py::array::forcecast> a,
                            const Configuration& modele, const std::string& nom) {
  if (a.ndim() != 2) throw py::value_error("the grid must be a two-dimensional array [y, x]");
  const auto v = a.unchecked<2>();
  if (v.shape(0) > Experience::max_cellules_grille ||
      v.shape(1) > Experience::max_cellules_grille ||
      v.shape(0) * v.shape(1) > Experience::max_cellules_grille)
    throw py::value_error("the grid has more than " +
                          std::to_string(Experience::max_cellules_grille) + " cells");
  parametres p = modele.p;
  p.hauteur = static_cast<int>(v.shape(0));
  p.largeur = static_cast<int>(v.shape(1));
  p.grille.assign(static_cast<std::size_t>(p.largeur),
                  std::vector<int>(static_cast<std::size_t>(p.hauteur), 0));
  for (int y = 0; y < p.hauteur; ++y)
    for (int x = 0; x < p.largeur; ++x)
      p.grille[static_cast<std::size_t>(x)][static_cast<std::size_t>(y)] = v(y, x) != 0 ? 1 : 0;
  p.nb_adj = Eval::nb_cases_a_visiter(p.grille);
  Configuration c;
  c.nom = nom;
  c.contenu = Experience::texte_configuration(p);
  relit(c);
  return c;
}

py::dict valeurs(const Configuration& c) {
  py::dict d;
  const auto v = Experience::valeurs_entete(c.p);
  const auto k = cles();
  for (std::size_t i = 0; i < v.size() && i < k.size(); ++i) d[py::str(k[i])] = v[i];
  return d;
}

// Writes the configuration, overrides applied, through the tools' writer,
// never over the file it was read from.
void ecrit(const Configuration& c, const std::string& chemin) {
  Plateforme::Entrees entrees;
  if (c.chemin)
    entrees.ajoute(*c.chemin, "the configuration " + Plateforme::nom_affichable(*c.chemin));
  Plateforme::ecrit_fichier(chemin, Experience::texte_configuration(c.p), entrees);
}

}  // namespace

void relit(Configuration& c) {
  std::ostringstream avertissements;
  if (c.contenu)
    c.p = Experience::lire_configuration(c.nom, Experience::ContenuConfiguration{*c.contenu, false},
                                         &avertissements, c.surcharges);
  else
    c.p = Experience::lire_configuration(*c.chemin, &avertissements, c.surcharges);
  c.avertissements = avertissements.str();
}

void lie_configuration(py::module_& m) {
  py::class_<Configuration>(m, "Configuration")
      .def_static("_read", &lit, py::arg("path"), py::call_guard<py::gil_scoped_release>())
      .def_static("_from_grid", &depuis_grille, py::arg("grid"), py::arg("model"), py::arg("name"))
      .def("_with", &avec, py::arg("overrides"))
      .def_property_readonly("name", [](const Configuration& c) { return c.nom; })
      .def_property_readonly("path", [](const Configuration& c) { return c.chemin; })
      .def_property_readonly("overrides",
                             [](const Configuration& c) {
                               std::vector<std::string> v;
                               for (const auto& s : c.surcharges) v.push_back(s.texte);
                               return v;
                             })
      .def_property_readonly("warnings", [](const Configuration& c) { return c.avertissements; })
      .def_property_readonly("values", &valeurs)
      .def_property_readonly(
          "grid",
          [](const Configuration& c) { return grille_numpy(c.p.grille, c.p.largeur, c.p.hauteur); })
      .def_property_readonly("to_visit", &a_visiter_numpy)
      .def_property_readonly("width", [](const Configuration& c) { return c.p.largeur; })
      .def_property_readonly("height", [](const Configuration& c) { return c.p.hauteur; })
      .def_property_readonly(
          "optimum",
          [](const Configuration& c) { return static_cast<long long>(c.p.nb_essais) * c.p.nb_adj; })
      .def("text", [](const Configuration& c) { return Experience::texte_configuration(c.p); })
      .def("write", &ecrit, py::arg("path"));
  m.def("set_keys", &cles);
}

}  // namespace Liaison
