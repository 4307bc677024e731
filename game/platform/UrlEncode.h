#pragma once

#include <string>
#include <string_view>

// Percent-encodes every byte except the unreserved characters (letters, digits, "-._~"), so
// any text, UTF-8 included, can stand in a URL's query or a mailto field. Spaces become "%20".
std::string urlEncode(std::string_view text);
