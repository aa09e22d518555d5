#pragma once
// Unicode Normalization Form C through ICU, the same ICU the web view links,
// so that the core and the page's normalize("NFC") compose alike.

#include <string>
#include <string_view>

namespace plim {

// The text's canonical composition, as UTF-8. Ill-formed UTF-8 becomes
// U+FFFD first (the same rule as lossy_utf8).
std::string nfc_text(std::string_view text);

}  // namespace plim
