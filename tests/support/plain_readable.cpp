// zp2_readable for plain tests, which link no crash report: the same kernel
// copy, so an unmapped address answers false instead of faulting.
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>

extern "C" bool zp2_readable(const void* address, size_t length) {
    unsigned char copy[64];
    const size_t n = length < sizeof copy ? length : sizeof copy;
    iovec local{copy, n}, remote{const_cast<void*>(address), n};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == ssize_t(n);
}
