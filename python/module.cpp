// The module _longemur, the compiled part of the package longemur.
#include <pybind11/pybind11.h>

#include "python/liaison.hpp"

PYBIND11_MODULE(_longemur, m) {
  m.doc() = "The compiled part of longemur: configurations, programs, checks and batches";
  m.attr("__version__") = LONGEMUR_VERSION;
  Liaison::lie_erreurs(m);
  Liaison::lie_configuration(m);
  Liaison::lie_programmes(m);
  Liaison::lie_lot(m);
  Liaison::lie_rapports(m);
}
