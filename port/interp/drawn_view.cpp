// The view number the source-matrix identity carries, from the game's word.
#include "port/interp/tags.h"
#include "zp2_data.h"

namespace zp2interp {

int32_t DrawnView() { return D_8017C934; }

}  // namespace zp2interp
