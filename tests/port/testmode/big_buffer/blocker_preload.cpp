// Loaded ahead of a program: takes the low ranges named in ZP2_TEST_BLOCK
// (comma-separated hexadecimal addresses, one page each) before the
// program's own reservation runs.
#include <sys/mman.h>

#include <cstdlib>

__attribute__((constructor)) static void Block() {
    const char* list = std::getenv("ZP2_TEST_BLOCK");
    while (list && *list) {
        char* end = nullptr;
        unsigned long long at = std::strtoull(list, &end, 16);
        if (end == list) break;
        mmap(reinterpret_cast<void*>(at), 4096, PROT_NONE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        list = *end == ',' ? end + 1 : end;
    }
}
