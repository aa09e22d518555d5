// Texts as the log file holds them: one line each, whatever a file's name, a
// failure or a row holds, so that no name can end a line and start one that
// reads as another writer's. The twin of the core's plim/log_text.h, held to
// the same answers by plim/twins/log_text_cases.json.
//
// The forms are those of JSON strings, without the quotation marks and with
// the quotation mark left as it stands: a backslash is "\\"; backspace, tab,
// line feed, form feed and carriage return are "\b" "\t" "\n" "\f" "\r"; the
// other characters below U+0020, DEL, the C1 controls U+0080 to U+009F, the
// separators U+2028 and U+2029 and every lone surrogate are "\u" and four
// lower-case hexadecimal digits. A byte of a name that is not UTF-8 comes
// from the core as a lone surrogate U+DC80 to U+DCFF, so it reads "\udc80" to
// "\udcff" here as it does in the core's lines.

const short = { '\\': '\\\\', '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r' }

// In a u-mode pattern a surrogate pair is one code point, so \p{Cs} finds
// only the lone ones.
const escaped = /[\\\u0000-\u001f\u007f-\u009f\u2028\u2029\p{Cs}]/gu

const escape = (character) => short[character] ?? `\\u${character.charCodeAt(0).toString(16).padStart(4, '0')}`

export function logText(text) {
  return String(text).replace(escaped, escape)
}
