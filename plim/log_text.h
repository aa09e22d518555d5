#pragma once
// Texts as the log file holds them: one line each, whatever a file's name, a
// failure or a page's row holds, so that no name can end a line and start one
// that reads as another writer's. The page's twin (lib/log_text.js) writes
// the same forms, and plim/twins/log_text_cases.json holds both to them.
//
// The forms are those of the inventory's JSON strings (json_text.h), without
// the quotation marks and with the quotation mark left as it stands: a
// backslash is "\\"; backspace, tab, line feed, form feed and carriage return
// are "\b" "\t" "\n" "\f" "\r"; the other characters below U+0020, DEL, the
// C1 controls U+0080 to U+009F and the line and paragraph separators U+2028
// and U+2029 are "\u" and four lower-case hexadecimal digits; each byte that
// is not part of well-formed UTF-8 is "\udc80" to "\udcff" (byte_escapes.h).
// Everything else, valid UTF-8, stands as it is.
//
// Pure functions; any thread.

#include <string>
#include <string_view>

namespace plim {

// Appends `text` in the forms above.
void append_log_text(std::string& out, std::string_view text);
std::string log_text(std::string_view text);

// Appends lines that the page made in those forms and joined with line feeds:
// each line feed stays and ends a line, a backslash stays as the page wrote
// it, and anything else the forms would escape is escaped, so that no text
// handed down can hold a line break of another kind or a byte that is not
// UTF-8. Idempotent on the page's own lines.
void append_log_lines(std::string& out, std::string_view lines);

}  // namespace plim
