// json.hpp - the little JSON the tools write (genv-run's verdicts and step lists,
// genv-grade's results.json) and genv-grade reads back: the pieces of a text, each
// valid JSON whatever bytes it is given, and a value tree with a strict parser.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_JSON_HPP
#define GENV_TOOLS_JSON_HPP

#include <map>        // std::map
#include <memory>     // std::shared_ptr
#include <stdexcept>  // std::runtime_error
#include <string>     // std::string
#include <vector>     // std::vector

namespace genv::tools {

// One JSON value. Members of an object are kept by name (a repeated name: the last).
class json {
public:
    enum kind { null, boolean, number, string, array, object };

    json() = default;

    kind type() const { return kind_; }
    bool is_null() const { return kind_ == null; }

    // The value as that type; a value of another type gives the fallback.
    bool as_bool(bool fallback = false) const { return kind_ == boolean ? bool_ : fallback; }
    double as_number(double fallback = 0) const { return kind_ == number ? number_ : fallback; }
    // A number as a whole number, clamped to [-2^31, 2^31 - 1]; not finite or another
    // type: the fallback.
    long as_long(long fallback = 0) const;
    const std::string& as_string() const { return string_; }
    const std::vector<json>& items() const { return items_; }

    // The member `name` of an object; a null value when absent or not an object.
    const json& operator[](const std::string& name) const;

    // Parses a whole text; throws std::runtime_error naming the byte offset of the first
    // mistake. Nesting deeper than 64 levels is refused.
    static json parse(const std::string& text);

private:
    struct reader;  // the parser (json.cpp)
    kind kind_ = null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<json> items_;
    std::map<std::string, json> members_;
};

// `text` as a JSON string literal, quotes included: json_quote (text.hpp), cleaned, so
// that what the tools write is text every reader takes.
std::string quote(const std::string& text);
// quote(text), or null for "".
std::string quote_or_null(const std::string& text);
// A count or a status as JSON; null when negative (none).
std::string count_or_null(long long n);
// true or false.
const char* boolean(bool b);
// A number with at most `digits` significant digits ("%.6g"); null when not finite.
std::string number(double v, int digits = 6);

}  // namespace genv::tools

#endif
