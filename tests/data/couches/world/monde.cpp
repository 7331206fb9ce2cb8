#include <vector>

#include "../trees/arbre.hpp"
#include "world/monde.hpp"

namespace Eval {
namespace Genetique {}  // nested: the file-level namespace is Eval's
}  // namespace Eval

namespace Genetique {
int tirage();
}  // namespace Genetique
