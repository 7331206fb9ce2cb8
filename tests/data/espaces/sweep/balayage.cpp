#include "report/effort.hpp"
#include "sweep/balayage.hpp"

namespace Balayage {
int lots();
}  // namespace Balayage

namespace Rapport {
int lots();
}  // namespace Rapport
