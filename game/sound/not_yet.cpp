// Until the sound-effect service exists: the build's call to it does nothing.
#include "game/sound/driver.h"

extern "C" {

[[gnu::weak]] void func_8005D178() {}

}  // extern "C"
