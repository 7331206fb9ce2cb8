#include <gtest/gtest.h>
#include <trees/arbre.hpp>

#include "genetics/propre.hpp"
#include "platform/sortie.hpp"
#include "world/eval.hpp"

// namespace Main { in a comment
namespace fs = std::filesystem;
using namespace std::literals;

namespace Genetique::Atelier {
const char* const texte = "namespace Main {";
const char* const brut = R"(namespace Main { })";
}  // namespace Genetique::Atelier

namespace {
int compte = 10'000;
}  // namespace
