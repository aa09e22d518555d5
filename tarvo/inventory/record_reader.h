#pragma once
// The reader under the record readers of records.h: walks one JSON text
// byte by byte, reading the members a record asks for and skipping the
// rest, and keeps the first failure with the place it was found. It builds
// no tree and reads only the bytes of the text it is given; nesting deeper
// than 128 levels is refused. A lone escape \udc80 to \udcff is the byte of a
// name that is not UTF-8 (plim/byte_escapes.h) and reads as that byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::inventory {

class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}

  // One member of a record: its key, whether it may be left out, and how its
  // value is read (the reader stands at the value; answers false on failure).
  struct Member {
    std::string_view key;
    bool required;
  };
  using ReadMember = bool (*)(RecordReader& reader, std::size_t index, void* record);

  // An object (members by key) or an array (members by position, at least
  // `fewest` elements). `name` is the record's name in messages ("Request").
  bool record(std::string_view name, std::span<const Member> members, std::size_t fewest, ReadMember read,
              void* into);

  bool boolean(bool& out);
  bool unsigned64(std::uint64_t& out);
  bool text(std::string& out);
  bool texts(std::vector<std::string>& out);

  // Nothing but white space is left.
  bool at_end();

  const std::string& failure() const { return failure_; }

 private:
  bool fail(std::string message);
  void skip_space();
  bool at(char c);
  bool string_body(std::string& out);
  bool hex4(std::uint32_t& out);
  // Reads any value, describing what it was ("string \"a\"", "integer `5`",
  // "map") for the messages of a value of the wrong type.
  bool any_value(std::string& found, int depth);
  bool number(std::string& token, bool& integral);
  bool wrong_type(std::string_view expected);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string failure_;
};

// The "invalid type" description of a number token, as any_value gives it.
std::string described_number(std::string_view token, bool integral);

}  // namespace tarvo::inventory
