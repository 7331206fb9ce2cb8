// longemur.effort, compare and analyse: the commands of longemur-report and
// longemur-analyse themselves, run in the process on their arguments, whose
// CSV the package reads into DataFrames, so that a table is the tool's.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/commande_analyse.hpp"
#include "python/liaison.hpp"
#include "report/effort.hpp"

namespace Liaison {

namespace {

// The exit status, standard output and standard error of a command.
using Issue = std::tuple<int, std::string, std::string>;

Issue rapport(const std::vector<std::string>& arguments) {
  std::istringstream in;
  std::ostringstream out, err;
  const Rapport::TraceConfig config;
  const int statut = Rapport::commande_rapport(arguments, in, out, err, config);
  return {statut, out.str(), err.str()};
}

Issue analyse(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  const int statut = Analyse::commande_analyse(arguments, out, err);
  return {statut, out.str(), err.str()};
}

}  // namespace

void lie_rapports(py::module_& m) {
  m.def("_report", &rapport, py::arg("arguments"), py::call_guard<py::gil_scoped_release>());
  m.def("_analyse", &analyse, py::arg("arguments"), py::call_guard<py::gil_scoped_release>());
}

}  // namespace Liaison
