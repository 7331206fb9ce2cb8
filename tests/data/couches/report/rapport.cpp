/*
 * Declares one function in namespace Main, after three project includes.
 */
#include "commun/lecture_lot.hpp"
#include "experiment/lot.hpp"
#include "check/verification.hpp"

namespace Main {
void rapport();
}  // namespace Main
