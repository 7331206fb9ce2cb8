#include <vector>

#include "../trees/arbre.hpp"
#include "world/monde.hpp"
