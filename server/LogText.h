#pragma once
// Text that came from a peer (a handshake's user name, a method name, a web path, a payment
// callback's fields), made safe for one log line: it can neither end the line nor forge another,
// and what a terminal or log viewer would act on shows as an escape instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Printable ASCII and well-formed UTF-8 stay as they are. A backslash becomes "\\"; CR, LF and
// TAB "\r", "\n", "\t"; other control bytes, DEL and bytes that are not well-formed UTF-8
// "\xNN"; the C1 controls, the line and paragraph separators and the bidirectional overrides
// "\u{XXXX}". At most `maxBytes` bytes of the input are taken (a whole character at the end),
// followed by "..." when there was more.
std::string logText(std::string_view peerText, std::size_t maxBytes = 200);

}  // namespace server
