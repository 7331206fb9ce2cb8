// Placeholder until the batch is written.
#include "driver/main.hpp"
namespace Main {
void test53(Contexte&) {}
}
