#include <gtest/gtest.h>
#include <trees/arbre.hpp>

#include "genetics/propre.hpp"
#include "platform/sortie.hpp"
#include "world/eval.hpp"
