/*
 * Passes the exit code to the page's onGameEnded hook, if it has one.
 */
#include "apps/vorn/WebPage.h"

#include <emscripten.h>

namespace vorn {

void WebRunEnded(int code) {
    EM_ASM(
        {
            if (Module['onGameEnded']) Module['onGameEnded']($0);
        },
        code);
}

} // namespace vorn
