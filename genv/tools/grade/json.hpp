// json.hpp - the little JSON genv-grade reads (genv-run's verdicts and step lists) and
// writes (its reports): a value tree, a strict parser and string quoting.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRADE_JSON_HPP
#define GENV_GRADE_JSON_HPP

#include <map>        // std::map
#include <memory>     // std::shared_ptr
#include <stdexcept>  // std::runtime_error
#include <string>     // std::string
#include <vector>     // std::vector

namespace genv_grade {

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

// `text` as a JSON string literal, quotes included: genv::tools::json_quote (common/
// text.hpp), so that what genv-grade writes is text every reader takes.
std::string quote(const std::string& text);

}  // namespace genv_grade

#endif
