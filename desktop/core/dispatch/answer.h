#pragma once
// What a command answers: a JSON text, raw bytes (file contents, pictures,
// frames; the page receives an ArrayBuffer holding exactly these bytes), or
// a failure text (the rejection of the page's invoke).

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "plim/json_text.h"
#include "plim/result.h"

namespace desktop {

struct Answer {
  enum class Kind { Json, Raw, Failure };
  Kind kind = Kind::Json;
  std::string body = "null";  // JSON text, raw bytes or the failure text
};

inline Answer answer_null() { return {}; }
// A path's bytes that are not UTF-8 go as their escapes (plim/byte_escapes.h),
// so that the page can hand the path back.
inline Answer answer_json(const nlohmann::ordered_json& value) {
  return {Answer::Kind::Json, plim::json_dump(value)};
}
// A JSON text made elsewhere that must reach the page as it stands (member
// order and number forms unchanged).
inline Answer answer_json_text(std::string text) { return {Answer::Kind::Json, std::move(text)}; }
inline Answer answer_raw(std::string bytes) { return {Answer::Kind::Raw, std::move(bytes)}; }
inline Answer answer_failure(std::string text) { return {Answer::Kind::Failure, std::move(text)}; }

// A value or its failure, as an answer.
template <class T, class ToJson>
Answer answer_from(plim::Result<T> result, ToJson to_json) {
  if (!result) return answer_failure(std::move(result.error()));
  return answer_json(to_json(*result));
}
inline Answer answer_from(plim::Result<void> result) {
  if (!result) return answer_failure(std::move(result.error()));
  return answer_null();
}

}  // namespace desktop
