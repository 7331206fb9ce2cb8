// The Python module longemur: what its parts share. The module is a thin
// layer over the programs' libraries: every number it gives comes from the
// same functions the tools call.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "experiment/configuration.hpp"

namespace Liaison {

namespace py = pybind11;

// A configuration as the module holds it: where it comes from (a file, or text
// made in memory), the --set overrides applied in order, and what the reader
// made of them, warnings included.
struct Configuration {
  std::string nom;                     // the path, or a name for text made in memory
  std::optional<std::string> chemin;   // the file it was read from
  std::optional<std::string> contenu;  // the text made in memory, when no file
  std::vector<Experience::Surcharge> surcharges;
  Experience::parametres p;
  std::string avertissements;  // what the reader warned of, one line each
};

// Reads c's source again with c.surcharges, filling c.p and c.avertissements;
// throws the reader's errors.
void relit(Configuration& c);

// The module's parts, each adding its classes and functions to m.
void lie_erreurs(py::module_& m);
void lie_configuration(py::module_& m);
void lie_programmes(py::module_& m);
void lie_lot(py::module_& m);
void lie_rapports(py::module_& m);

}  // namespace Liaison
