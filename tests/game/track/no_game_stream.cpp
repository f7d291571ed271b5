// The compiler's tests feed it bytes themselves: the game's LZ-Huffman
// stream is not linked into them.
#include <cstdint>
#include <cstdlib>

extern "C" {
void func_8005B7D8(uint32_t) { std::abort(); }
uint32_t func_8005B864() { std::abort(); }
}
