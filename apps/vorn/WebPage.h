#pragma once
// What the game tells the web page it runs in (web build only; web/pre.js is the page's side).

namespace vorn {

/// The run has ended (the player quit, or a scripted run finished) with this exit code.
void WebRunEnded(int code);

} // namespace vorn
