#pragma once
// The method reference of docs/protocol.md, written from the server's method table: every
// method's positions with names, kinds and directions, its result, who may call it and its
// refusals, the records that travel and the tables the methods answer.

#include <string>
#include <vector>

#include "server/methods/Support.h"

namespace server::methods {

inline constexpr const char* kReferenceBegin = "<!-- methods:begin -->";
inline constexpr const char* kReferenceEnd = "<!-- methods:end -->";

// The reference as Markdown, for the place between the two markers.
std::string methodReference(const std::vector<const Method*>& methods);

// `document` with everything between the markers replaced by `reference`; throws
// std::runtime_error when the markers are missing or out of order.
std::string withReference(const std::string& document, const std::string& reference);

}  // namespace server::methods
